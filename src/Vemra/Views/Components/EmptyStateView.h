#pragma once
// The centred placeholder of a pane with nothing to show yet: a symbol (36 px
// light, Muted), the title (Fraunces 26 medium italic, Ink), the message
// (Inter 13, Muted, centred lines at most 360 wide) and, only when both an
// action title and an action are given, a primary button 8 px further down;
// 16 px between the parts, 32 px around them, centred in all the space offered.
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace Vemra {

class TextLabel;

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString &title, const QString &message, const QString &systemImage,
                   std::optional<QString> actionTitle = std::nullopt, std::function<void()> action = {},
                   QWidget *parent = nullptr);

    TextLabel *titleLabel() const { return m_title; }
    TextLabel *messageLabel() const { return m_message; }
    // The action button; null when there is none.
    QAbstractButton *actionButton() const { return m_button; }

private:
    TextLabel *m_title;
    TextLabel *m_message;
    QAbstractButton *m_button = nullptr;
};

} // namespace Vemra
