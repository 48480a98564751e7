/*
 * Draws the labelled push buttons and the chromeless plain buttons by hand rather than through the
 * widget style. A StyledButton keeps two eased values: the fill opacity, driven by its own pressed
 * and released signals, and the text progress, driven by setTextAnimated, which cross-fades from
 * the previous label and keeps the button wide enough for both until the fade ends. Both button
 * kinds record whether focus arrived from the keyboard, so the focus ring is drawn only then, and
 * both repaint when the appearance scheme changes.
 */
#include "Vemra/Views/Components/StyledButton.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QAbstractAnimation>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace Vemra {

namespace {

constexpr qreal cornerRadius = 8;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 8;
constexpr int iconSpacing = 6;

} // namespace

// Tab, Backtab and shortcut focus count as keyboard focus; mouse, popup, window activation and
// every other reason do not.
bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

StyledButton::StyledButton(const QString &text, ButtonStyle style, QWidget *parent)
    : QPushButton(text, parent), m_style(style) {
    setFont(TypeScale::bodyEmphasis());
    // With TabFocus only tabbing gives the button focus; a click does not.
    setFocusPolicy(Qt::TabFocus);
    // A fixed policy makes the layout use sizeHint as is, so the width follows the label,
    // including during a cross-fade.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // paintEvent reads no hover state, so hover events are not asked for.
    setAttribute(Qt::WA_Hover, false);
    // The release eases back to 1 from wherever the press left the fill, because animateFill
    // starts each animation from the current m_fillOpacity.
    connect(this, &QAbstractButton::pressed, this, [this] { animateFill(pressedFillOpacity(m_style)); });
    connect(this, &QAbstractButton::released, this, [this] { animateFill(1.0); });
    // Colours are looked up from Palette at each paint, so a repaint is all a scheme change needs.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

// Primary and destructive return inside the switch; secondary, and any value outside the enum,
// reach the Ink return after it.
PaletteRole StyledButton::labelRole(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::primary: return PaletteRole::ButtonPrimaryLabel;
    case ButtonStyle::destructive: return PaletteRole::Danger;
    case ButtonStyle::secondary: break;
    }
    return PaletteRole::Ink;
}

qreal StyledButton::pressedFillOpacity(ButtonStyle style) {
    return style == ButtonStyle::primary ? 0.85 : 0.7;
}

// Stopping the running animation first keeps two animations from writing m_fillOpacity at once.
// m_fillAnimation is a QPointer, so a deleted animation reads as null rather than dangling.
void StyledButton::animateFill(qreal to) {
    if (m_fillAnimation)
        m_fillAnimation->stop();
    m_fillAnimation = animate(this, m_fillOpacity, to, Motion::easeOut(250), [this](qreal value) {
        m_fillOpacity = value;
        update();
    });
}

// An unchanged label returns here, so the fade does not restart and m_previousText keeps its last
// value.
void StyledButton::setTextAnimated(const QString &text) {
    if (text == this->text())
        return;
    // The old label is saved before setText replaces it, so paintEvent has both texts to fade
    // between.
    m_previousText = this->text();
    setText(text);
    if (m_textAnimation)
        m_textAnimation->stop();
    // Progress starts at 0: the new label is invisible and the old one fully drawn, since
    // paintEvent draws them at progress and 1 − progress.
    m_textProgress = 0;
    m_textAnimation = animate(this, 0.0, 1.0, Motion::easeOut(250), [this](qreal value) {
        m_textProgress = value;
        // Once progress reaches 1, sizeHint stops counting the old label, so the layout is asked
        // to measure again.
        if (value >= 1)
            updateGeometry();   // the previous label no longer takes room
        update();
    });
}

// Width is the shown label's advance plus icon and spacing plus 16 px padding on each side; height
// is the font height plus 8 px top and bottom. A 60-px label without an icon gives 92 px wide.
QSize StyledButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(MenuText::shown(text()));
    // While fading, the wider of the two labels sets the width, so the button does not shrink and
    // clip the outgoing text.
    if (!m_previousText.isEmpty() && m_textProgress < 1)
        width = std::max(width, metrics.horizontalAdvance(MenuText::shown(m_previousText)));
    if (!icon().isNull())
        width += iconSize().width() + (text().isEmpty() ? 0 : iconSpacing);
    return {width + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void StyledButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half opacity applies to everything drawn after it: fill, outline, ring, icon and label.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const bool primary = m_style == ButtonStyle::primary;
    const QRectF shape = QRectF(rect());

    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path, withOpacity(Palette::color(primary ? PaletteRole::ButtonPrimaryFill : PaletteRole::Surface),
                                       m_fillOpacity));
    if (!primary) {
        painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
        painter.setBrush(Qt::NoBrush);
        // The outline is inset half a pixel so the 1-px pen lands on whole pixels inside the edge;
        // the radius shrinks by the same amount to stay concentric.
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    }
    const QColor label = Palette::color(labelRole(m_style));
    // The ring needs both the keyboard reason and current focus.
    if (m_keyboardFocus && hasFocus()) {
        painter.setPen(QPen(withOpacity(label, 0.6), 1.5));
        // Inset 2.5 px with a 1.5-px pen, the ring sits just inside the outline without touching
        // it.
        painter.drawRoundedRect(shape.adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2, cornerRadius - 2);
    }

    // Label: icon and text centred.
    const QFontMetrics metrics(font());
    const QRect content = rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    int textLeft = content.left();
    int contentWidth = metrics.horizontalAdvance(MenuText::shown(text()));
    if (!icon().isNull()) {
        contentWidth += iconSize().width() + (text().isEmpty() ? 0 : iconSpacing);
        // With an icon, the icon and text are centred as one group. For a 120-px button, a 16-px
        // icon, 6-px spacing and 40-px text, the group is 62 px and starts at 59 − 31 = 28.
        textLeft = rect().center().x() - contentWidth / 2;
        // The +1 moves the icon one pixel down from exact centre.
        const QRect iconRect(textLeft, rect().center().y() - iconSize().height() / 2 + 1, iconSize().width(),
                             iconSize().height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        textLeft += iconSize().width() + iconSpacing;
    }
    painter.setFont(font());
    // The label as a push button shows it: "&&" is one "&" (see MenuText).
    const auto drawText = [&](const QString &marked, qreal opacity) {
        const QString value = MenuText::shown(marked);
        // A fully faded or empty label is not drawn, so at rest only the current text is painted.
        if (opacity <= 0 || value.isEmpty())
            return;
        painter.setPen(withOpacity(label, opacity));
        // Without an icon the text is centred in the whole button; with one it is left-aligned
        // from textLeft, after the icon.
        if (icon().isNull())
            painter.drawText(rect(), Qt::AlignCenter, value);
        else
            painter.drawText(QRect(textLeft, content.top(), rect().right() - textLeft, content.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, value);
    };
    // At rest progress is 1, so only the current text is drawn and the second call is skipped.
    drawText(text(), m_textProgress);
    if (m_textProgress < 1)
        drawText(m_previousText, 1 - m_textProgress);
}

void StyledButton::focusInEvent(QFocusEvent *event) {
    // The reason is recorded before the base handler runs.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QPushButton::focusInEvent(event);
}

void StyledButton::focusOutEvent(QFocusEvent *event) {
    // Cleared on leaving, so a later focus change for another reason does not inherit the flag.
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
}

PlainButton::PlainButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

QSize PlainButton::sizeHint() const {
    // The look is the child layout, so its total hint is the size; without a layout the button
    // asks for 16 × 16.
    return layout() ? layout()->totalSizeHint() : QSize(16, 16);
}

void PlainButton::paintEvent(QPaintEvent *) {
    // Nothing is painted except the focus ring; the children draw everything else.
    if (!(m_keyboardFocus && hasFocus()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
    // The half-pixel inset puts the 1-px ring on whole pixels inside the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void PlainButton::focusInEvent(QFocusEvent *event) {
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
    // paintEvent depends on m_keyboardFocus, so the ring is repainted explicitly after each
    // change.
    update();
}

void PlainButton::focusOutEvent(QFocusEvent *event) {
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace Vemra
