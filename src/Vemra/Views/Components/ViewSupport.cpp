#include "Vemra/Views/Components/ViewSupport.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QLayout>
#include <QPainter>

namespace Vemra {

void fillWithBase(QWidget *widget) {
    const auto apply = [widget] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Palette::color(PaletteRole::Base));
        widget->setPalette(palette);
    };
    widget->setAutoFillBackground(true);
    apply();
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget, apply);
}

void clearLayout(QLayout *layout, int keep) {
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
    painter.drawArc(rect, int(-angle * 16), 100 * 16);
    painter.restore();
}

Divider::Divider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Border));
}

} // namespace Vemra
