/*
 * A tool button that paints itself. paintEvent lets the style paint only the panel, then draws the
 * title and a chevron at positions computed by chevronRect and titleBaseline. sizeHint uses the
 * same padding constants. Every text width goes through shownText, so mnemonic ampersands take no
 * space.
 */
#include "Vemra/Views/Components/MenuButton.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"

#include <QPainter>
#include <QStyleOptionToolButton>

namespace Vemra {

namespace {

// A button text as shown: "&&" is an ampersand, a single "&" marks a mnemonic.
QString shownText(const QString &text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A trailing lone "&" is kept as text; otherwise the "&" is dropped and the character
        // after it kept, so "R&&D" shows "R&D" and "&More" shows "More".
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

} // namespace

MenuButton::MenuButton(QWidget *parent) : QToolButton(parent) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

QSize MenuButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // With no title, no gap precedes the chevron.
    const int chevron = text().isEmpty() ? chevronSide : chevronGap + chevronSide;
    return {horizontalPadding + metrics.horizontalAdvance(shownText(text())) + chevron + horizontalPadding,
            verticalPadding + std::max(metrics.height(), chevronSide) + verticalPadding};
}

qreal MenuButton::titleBaseline() const {
    const QFontMetricsF metrics(font());
    // Centres the font's line box vertically, then moves down by the ascent to reach the baseline.
    return (height() - metrics.height()) / 2.0 + metrics.ascent();
}

QRectF MenuButton::chevronRect() const {
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(shownText(text()));
    const qreal contentWidth = textWidth + (text().isEmpty() ? 0 : chevronGap) + chevronSide;
    // Title and chevron form one block centred in the button, with the chevron taking the block's
    // last chevronSide pixels. For example, width 60 with text 30 gives a block of 43 and left 8.5
    // + 34 = 42.5.
    const qreal left = (width() - contentWidth) / 2.0 + contentWidth - chevronSide;
    // Centred on the lowercase letters: half the x-height above the baseline.
    const qreal centre = text().isEmpty() ? height() / 2.0 : titleBaseline() - metrics.xHeight() / 2.0;
    return {left, centre - chevronSide / 2.0, qreal(chevronSide), qreal(chevronSide)};
}

void MenuButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The style's panel and focus frame only: no label, no menu arrow.
    QStyleOptionToolButton panel;
    initStyleOption(&panel);
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup |
                        QStyleOptionToolButton::Arrow);
    style()->drawComplexControl(QStyle::CC_ToolButton, &panel, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF chevron = chevronRect();
    if (!text().isEmpty()) {
        const QString title = shownText(text());
        const QFontMetricsF metrics(font());
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteRole::Ink));
        // The title ends chevronGap left of the chevron, so both sit where chevronRect placed the
        // block.
        painter.drawText(QPointF(chevron.left() - chevronGap - metrics.horizontalAdvance(title), titleBaseline()), title);
    }
    Symbols::paint(painter, chevron, QStringLiteral("chevron.down"), Palette::color(PaletteRole::Muted),
                   SymbolWeight::bold);
}

} // namespace Vemra
