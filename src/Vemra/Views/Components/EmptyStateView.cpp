#include "Vemra/Views/Components/EmptyStateView.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

EmptyStateView::EmptyStateView(const QString &title, const QString &message, const QString &systemImage,
                               std::optional<QString> actionTitle, std::function<void()> action, QWidget *parent)
    : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(16);
    outer->addStretch(1);
    outer->addWidget(new SymbolImage(systemImage, 36, SymbolWeight::light, PaletteRole::Muted), 0, Qt::AlignHCenter);

    // Wrapping texts take the width offered (the message at most 360), centred.
    const auto centred = [outer](TextLabel *label) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        // The label outweighs the space on its sides, so it grows first (up to
        // its maximum width) and the rest is shared equally around it.
        auto *line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(label, 1000);
        line->addStretch(1);
        outer->addLayout(line);
    };
    m_title = new TextLabel(title, TypeScale::italic(TypeScale::display()), PaletteRole::Ink);
    centred(m_title);
    m_message = new TextLabel(message, TypeScale::body(), PaletteRole::Muted);
    m_message->setMaximumWidth(360);
    centred(m_message);

    if (actionTitle && action) {
        outer->addSpacing(8);
        auto *button = new StyledButton(MenuText::escaped(*actionTitle), ButtonStyle::primary);   // a term may hold "&"
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        m_button = button;
        outer->addWidget(button, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace Vemra
