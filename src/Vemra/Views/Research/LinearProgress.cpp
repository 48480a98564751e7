/*
 * Draws a fixed-size determinate bar. setValue clamps and stores a fraction, updates the spoken
 * percentage and schedules a repaint. paintEvent draws a vertically centred 4-px rounded track
 * with a fill proportional to that fraction. A scheme change repaints with the palette's current
 * colours.
 */
#include "Vemra/Views/Research/LinearProgress.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QPainter>

#include <algorithm>

namespace Vemra {

LinearProgress::LinearProgress(int width, QWidget *parent) : QWidget(parent), m_width(width) {
    setFixedSize(sizeHint());
    setAccessibleName(tr("Progress"));
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void LinearProgress::setValue(double value) {
    // Clamping before the equality test means 1.7 and 1.0 compare equal, so an out-of-range repeat
    // skips the update.
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(QStringLiteral("%1 %").arg(qRound(value * 100)));
    update();
}

void LinearProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, (height() - 4) / 2.0, width(), 4);
    painter.setBrush(Palette::color(PaletteRole::ControlTrack));
    painter.drawRoundedRect(track, 2, 2);
    if (m_value > 0) {
        QRectF fill = track;
        // The fill never narrows below 4 px, so its rounded ends stay a capsule: width 200 at 0.01
        // gives 2, drawn as 4.
        fill.setWidth(std::max(4.0, track.width() * m_value));
        painter.setBrush(Palette::color(PaletteRole::ButtonPrimaryFill));
        painter.drawRoundedRect(fill, 2, 2);
    }
}

} // namespace Vemra
