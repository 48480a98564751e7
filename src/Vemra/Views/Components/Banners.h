#pragma once
// The two banner strips.
//
// ErrorBanner: a failure in words that the user can dismiss. The triangle
// symbol in Warning, the message (verbatim) in callout Ink, at least 8 px of
// space, then "Dismiss" (caption, Ink, plain) which calls `dismiss`; padded
// 12 × 8 on Warning at 0.12. Its user inserts and removes it with
// transition() (playInsertion / playRemoval).
//
// WarningBanner: a standing condition, not dismissible. The symbol named by the
// caller in Warning, aligned with the first line of the message (callout, Ink,
// wrapping over as many lines as needed); padded 12 × 8, full width, on
// Warning at 0.14.
#include "Vemra/Views/Look/Motion.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace Vemra {

class TextLabel;

class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    ErrorBanner(const QString &message, std::function<void()> dismiss, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    QAbstractButton *dismissButton() const { return m_dismiss; }
    // Chosen when the banner is built: a fade with reduce motion, else also a
    // scale from 0.98.
    Transition transition() const { return m_transition; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLabel *m_message;
    QAbstractButton *m_dismiss;
    Transition m_transition;
};

class WarningBanner : public QWidget {
    Q_OBJECT
public:
    WarningBanner(const QString &message, const QString &systemImage, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    // The label that shows the message (for its user to name it).
    TextLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLabel *m_message;
};

} // namespace Vemra
