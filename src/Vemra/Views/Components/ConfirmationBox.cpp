/*
 * Builds the confirmation dialog: wrapped title and sentence labels in a fixed-size column above a
 * right-aligned row of Cancel and the action. Cancel rejects. The action accepts and then emits
 * confirmed(). notice() reuses the constructor and hides Cancel, and setIcon() inserts a picture
 * at the top of the same column. The box deletes itself once closed, so pointers to it or its
 * labels must not be used afterwards.
 */
#include "Vemra/Views/Components/ConfirmationBox.h"

#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace Vemra {

ConfirmationBox::ConfirmationBox(const QString &title, const QString &sentence, const QString &actionText,
                                 Action action, QWidget *parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    fillWithBase(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // The box takes the size of its texts in the column and never another.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Each text label gets the fixed width textWidth and wraps. Long text therefore grows the
    // box's height, never its width.
    const auto text = [](const QString &shown, const QFont &font, const QString &name) {
        auto *label = new TextLabel(shown, font, PaletteRole::Ink);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setFixedWidth(textWidth);
        return label;
    };
    m_title = text(title, TypeScale::headline(), QStringLiteral("confirmation.title"));
    column->addWidget(m_title);
    m_sentence = text(sentence, TypeScale::body(), QStringLiteral("confirmation.sentence"));
    column->addWidget(m_sentence);
    column->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary);
    m_cancel->setObjectName(QStringLiteral("confirmation.cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_action = new StyledButton(actionText, action == Action::destructive ? ButtonStyle::destructive
                                                                          : ButtonStyle::primary);
    m_action->setObjectName(QStringLiteral("confirmation.action"));
    // accept() runs first, so handlers of confirmed() see the box already closed.
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        accept();
        emit confirmed();
    });
    buttons->addWidget(m_action);
    column->addLayout(buttons);

    // Return never removes anything by itself.
    StyledButton *fallback = action == Action::destructive ? m_cancel : m_action;
    // A destructive action makes Cancel the default and focused button, so pressing Return right
    // away cannot remove anything.
    fallback->setDefault(true);
    fallback->setFocus(Qt::OtherFocusReason);
}

ConfirmationBox *ConfirmationBox::notice(const QString &title, const QString &sentence, QWidget *parent) {
    auto *box = new ConfirmationBox(title, sentence, tr("OK"), Action::primary, parent);
    // The hidden Cancel stays connected to reject(), and Escape still closes the box through
    // QDialog.
    box->m_cancel->hide();
    return box;
}

void ConfirmationBox::setCancelText(const QString &text) { m_cancel->setText(text); }

void ConfirmationBox::setIcon(const QPixmap &icon) {
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("confirmation.icon"));
    picture->setPixmap(icon);
    picture->setFixedSize(icon.deviceIndependentSize().toSize());
    // This relies on layout() being the column made in the constructor. Index 0 puts the icon
    // above the title, and the spacing at index 1 separates them.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, picture);
    static_cast<QVBoxLayout *>(layout())->insertSpacing(1, 4);
}

QString ConfirmationBox::title() const { return m_title->text(); }

QString ConfirmationBox::sentence() const { return m_sentence->text(); }

} // namespace Vemra
