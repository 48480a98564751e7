/*
 * Paints a one-pixel rule in the palette's Border colour and repaints whenever the shared
 * Appearance switches scheme, so the colour follows the scheme.
 */
#include "Vemra/Shell/Hairline.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QPainter>

namespace Vemra {

Hairline::Hairline(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void Hairline::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Border));
}

} // namespace Vemra
