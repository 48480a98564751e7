#include "Vemra/Views/Components/EmptyStateView.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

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

    m_title = new TextLabel(title, TypeScale::italic(TypeScale::display()), PaletteRole::Ink);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    outer->addWidget(m_title, 0, Qt::AlignHCenter);

    m_message = new TextLabel(message, TypeScale::body(), PaletteRole::Muted);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(360);
    outer->addWidget(m_message, 0, Qt::AlignHCenter);

    if (actionTitle && action) {
        outer->addSpacing(8);
        auto *button = new StyledButton(*actionTitle, ButtonStyle::primary);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        m_button = button;
        outer->addWidget(button, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace Vemra
