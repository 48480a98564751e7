/*
 * ErrorBanner and WarningBanner are each a padded horizontal row: a Warning-tinted SymbolImage,
 * then a word-wrapping TextLabel that takes the spare width. The only painting of their own is a
 * flat Warning tint at different strengths. ErrorBanner adds a plain "Dismiss" button whose click
 * runs the caller's closure, if one was given. message and setMessage read and write the label
 * directly, and both banners repaint when the colour scheme changes.
 */
#include "Vemra/Views/Components/Banners.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Vemra {

namespace {

// The least space between the message and the button: a flexible space of 8
// with the row's spacing of 8 on both of its sides.
constexpr int errorSpacerWidth = 24;

} // namespace

ErrorBanner::ErrorBanner(const QString &message, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_transition(Transition::banner()) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 12, SymbolWeight::semibold,
                                   PaletteRole::Warning),
                   0, Qt::AlignVCenter);
    m_message = new TextLabel(message, TypeScale::callout(), PaletteRole::Ink);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The message takes the width the row offers; what it leaves is the
    // flexible space before the button, never less than 8 px (the spacer and the
    // row's spacing on both of its sides).
    QSizePolicy messagePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets the row grow by the wrapped lines the message needs at the width it
    // gets.
    messagePolicy.setHeightForWidth(true);
    m_message->setSizePolicy(messagePolicy);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    row->addSpacing(errorSpacerWidth - 8);

    // The button shows its words through a child label. The label ignores the mouse so every click
    // reaches the button, and the button's text and accessible name repeat the label's words.
    auto *button = new PlainButton;
    auto *buttonLayout = new QHBoxLayout(button);
    buttonLayout->setContentsMargins(2, 1, 2, 1);
    auto *title = new TextLabel(tr("Dismiss"), TypeScale::caption(), PaletteRole::Ink);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonLayout->addWidget(title);
    button->setText(title->text());
    button->setAccessibleName(title->text());
    button->setCursor(Qt::PointingHandCursor);
    // The closure is moved into the slot, and an empty std::function is skipped, so a banner built
    // without one has a button that does nothing.
    connect(button, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    m_dismiss = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The width follows the container, while the height is held at the hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With this attribute off, a style sheet does not paint a background under paintEvent's tint.
    setAttribute(Qt::WA_StyledBackground, false);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

QString ErrorBanner::message() const {
    return m_message->text();
}

void ErrorBanner::setMessage(const QString &message) {
    m_message->setText(message);
}

void ErrorBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // A square fill of Warning at 12 %, with no outline.
    painter.fillRect(rect(), withOpacity(Palette::color(PaletteRole::Warning), 0.12));
}

WarningBanner::WarningBanner(const QString &message, const QString &systemImage, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *symbol = new SymbolImage(systemImage, 12, SymbolWeight::semibold, PaletteRole::Warning);
    // The symbol's box matches the message's first line.
    symbol->setFixedSize(symbol->sizeHint().width(), QFontMetrics(TypeScale::callout()).height());
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_message = new TextLabel(message, TypeScale::callout(), PaletteRole::Ink);
    m_message->setWordWrap(true);
    QSizePolicy messagePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    messagePolicy.setHeightForWidth(true);
    m_message->setSizePolicy(messagePolicy);
    row->addWidget(m_message, 1, Qt::AlignTop);
    // Unlike ErrorBanner's fixed height, the preferred vertical policy lets the strip grow with
    // each wrapped line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

QString WarningBanner::message() const {
    return m_message->text();
}

void WarningBanner::setMessage(const QString &message) {
    m_message->setText(message);
}

void WarningBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(Palette::color(PaletteRole::Warning), 0.14));
}

} // namespace Vemra
