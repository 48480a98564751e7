/*
 * Builds and draws the popover window. The content sits in a fixed-size layout inset by
 * shadowMargin on every side. popUp() sizes the window to the content and places it under an
 * anchor, clamped to the screen. paintEvent() draws the shadow rings in the margin, then the card
 * over cardRect().
 */
#include "Vemra/Views/Components/Popover.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

Popover::Popover(QWidget *content, PaletteRole fill, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_content(content), m_fill(fill) {
    // The window stays see-through outside the card, so only the painted shadow shows in the
    // margin.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);   // as large as its content, never cut
    // The card's fill comes from paintEvent, so the content must not paint over it.
    content->setAutoFillBackground(false);
    layout->addWidget(content);
    // The fill and border colours are read from the palette at paint time, so a repaint is enough
    // for a new scheme.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

QRect Popover::cardRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void Popover::popUp(QWidget *anchor, int gap) {
    // Sizing comes first, so width() and height() are the content's real size before they are used
    // for clamping.
    adjustSize();
    // Subtracting the margin lines up the card's corner, not the window's, with the anchor's
    // bottom-left plus the gap.
    QPoint corner = anchor->mapToGlobal(QPoint(0, anchor->height() + gap)) - QPoint(shadowMargin, shadowMargin);
    const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The max keeps the left edge on screen when the window is wider than the area. Example:
        // area 0 to 1919, width 300, x 1800 is clamped to 1620.
        corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(corner);
    show();
}

void Popover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    // The shadow: rings that darken towards the card, a little below it.
    painter.setPen(Qt::NoPen);
    for (int grow = shadowMargin; grow > 0; --grow) {
        // nearness runs from 0 at the outermost ring (grow 12) to 11/12 at the innermost (grow 1).
        // Alpha follows its square, and the overlapping rings add up, so the shadow darkens
        // towards the card.
        const qreal nearness = 1.0 - qreal(grow) / shadowMargin;
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.035 * nearness * nearness)));
        const QRectF ring = card.adjusted(-grow, -grow, grow, grow).translated(0, 3);
        painter.drawRoundedRect(ring, cornerRadius + grow, cornerRadius + grow);
    }
    painter.setBrush(Palette::color(m_fill));
    painter.setPen(QPen(Palette::color(PaletteRole::Border), 1));
    // The half-pixel inset puts the 1 px border on pixel centres inside the card, and the radius
    // shrinks to match.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace Vemra
