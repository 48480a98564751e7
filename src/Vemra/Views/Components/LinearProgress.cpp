/*
 * Paints a clamped fraction as a rounded fill over an outlined track, centred vertically in a
 * fixed-size widget. It repaints on scheme changes and exposes the percentage as its accessible
 * description.
 */
#include "Vemra/Views/Components/LinearProgress.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QPainter>

#include <algorithm>

namespace Vemra {

namespace {
constexpr qreal trackHeight = 6;
} // namespace

LinearProgress::LinearProgress(int width, PaletteRole tint, QWidget *parent)
    : QWidget(parent), m_width(width), m_tint(tint) {
    setFixedSize(sizeHint());
    setAccessibleName(tr("Progress"));
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void LinearProgress::setValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    // Clamping comes first, so an out-of-range repeat such as 1.5 after 1.0 triggers no repaint.
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(QStringLiteral("%1 %").arg(qRound(value * 100)));
    update();
}

void LinearProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - trackHeight) / 2, width(), trackHeight);
    const qreal radius = trackHeight / 2;
    painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
    painter.setBrush(Palette::color(PaletteRole::ControlTrack));
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    if (m_value > 0) {
        // The fill covers the edge along its length.
        QRectF fill = track;
        // The fill is never narrower than the track height, so a small value still draws full
        // round caps: 1% of 200 px gives 6 px, not 2.
        fill.setWidth(std::max(trackHeight, track.width() * m_value));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(m_tint));
        painter.drawRoundedRect(fill, radius, radius);
    }
}

} // namespace Vemra
