/*
 * Small helpers shared by the views: a Base background that follows the colour scheme, layout
 * clearing, a spinner, a round button's ring, and a one-pixel divider. Each reads Palette::color
 * when it paints or applies, so a scheme change shows on the next repaint or reapply.
 */
#include "Vemra/Views/Components/ViewSupport.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QLayout>
#include <QPainter>

#include <cmath>

namespace Vemra {

void fillWithBase(QWidget *widget) {
    const auto apply = [widget] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Palette::color(PaletteRole::Base));
        widget->setPalette(palette);
    };
    // Without auto-fill, the Window colour set below would not be painted behind the widget.
    widget->setAutoFillBackground(true);
    apply();
    // With the widget as context object, the connection ends when the widget is destroyed.
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget, apply);
}

void clearLayout(QLayout *layout, int keep) {
    // Items are always taken at index keep, because the later items shift down. With keep 2 and 5
    // items, three are removed and their widgets deleted.
    while (layout->count() > keep) {
        QLayoutItem *item = layout->takeAt(keep);
        delete item->widget();
        delete item;
    }
}

void paintSpinner(QPainter &painter, const QRectF &rect, qreal angle, qreal penWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Palette::color(PaletteRole::Muted), 0.25), penWidth));
    painter.drawEllipse(rect);
    painter.setPen(QPen(Palette::color(PaletteRole::Muted), penWidth, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree. A negative start makes a growing angle move the 100°
    // arc clockwise over the faint full ring.
    painter.drawArc(rect, int(-angle * 16), 100 * 16);
    painter.restore();
}

void paintRoundButton(QPainter &painter, const QRectF &circle) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // On whole pixels, and 1.5 px wide: a thinner ring on a small circle is
    // all antialiased edge and shows at less than its colour's contrast.
    const QRectF snapped(std::round(circle.x()), std::round(circle.y()), std::round(circle.width()),
                         std::round(circle.height()));
    painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1.5));
    painter.setBrush(Palette::color(PaletteRole::Surface));
    // The 0.75 inset is half the pen width, so the 1.5-px ring stays inside the snapped circle.
    painter.drawEllipse(snapped.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.restore();
}

Divider::Divider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent *) {
    // The divider is one pixel high, so filling its rect draws a single Border line.
    QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Border));
}

} // namespace Vemra
