/*
 * Draws one named symbol centred in the widget at a fixed square size derived from its point size,
 * in the current colour of a palette role, optionally rotated. Setters store the value and
 * schedule a repaint. paintEvent reads the palette colour at paint time, so the scheme-changed
 * connection is what refreshes the tint.
 */
#include "Vemra/Views/Look/SymbolImage.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QPainter>

namespace Vemra {

SymbolImage::SymbolImage(const QString &name, qreal pointSize, SymbolWeight weight, PaletteRole tint, QWidget *parent)
    : QWidget(parent), m_name(name), m_pointSize(pointSize), m_weight(weight), m_tint(tint) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void SymbolImage::setName(const QString &name) {
    m_name = name;
    update();
}

void SymbolImage::setRotation(qreal degrees) {
    m_rotation = degrees;
    update();
}

QSize SymbolImage::sizeHint() const {
    // pixelSize gives 1.2 times the point size, rounded and at least 1: 13 pt gives 16 px.
    const int side = Symbols::pixelSize(m_pointSize);
    return {side, side};
}

void SymbolImage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = Symbols::pixelSize(m_pointSize);
    QRectF box(0, 0, side, side);
    // Centred so that a layout giving more room than the hint keeps the glyph in the middle.
    box.moveCenter(QRectF(rect()).center());
    if (m_rotation != 0) {
        painter.translate(box.center());
        painter.rotate(m_rotation);
        painter.translate(-box.center());
    }
    Symbols::paint(painter, box, m_name, Palette::color(m_tint), m_weight);
}

} // namespace Vemra
