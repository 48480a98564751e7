#pragma once
// The one confirmation of the application ("Remove this app?", "Delete all
// data?", "Delete ‘term’?", "Analyze 24 keywords?"): a window-modal sheet on
// Base, padded 24, holding
//   - the question as its title (Inter 15 semibold, Ink; also the window's title),
//   - the sentence that says what follows (Inter 13, Ink),
//   - a row, aligned right, of "Cancel" (secondary) and the action: in the
//     destructive look (its label in Danger) for an action that removes what
//     the user stored, else primary.
// No icon. The texts are shown as written (plain text, wrapped in a column
// 360 wide), never taken for HTML.
//
// Escape and "Cancel" close it and do nothing else. Return presses the
// default button: "Cancel" when the action is destructive, the action
// otherwise. The action closes the box, then emits confirmed(). The box
// deletes itself once closed.
//
// The same look tells the user something that needs no choice (About, the
// outcome of an update check): notice() has "OK" alone, setCancelText()
// renames "Cancel" ("Later"), and setIcon() puts a picture (the
// application's icon) above the title.
#include "Vemra/Views/Components/StyledButton.h"

#include <QDialog>

class QLabel;
class QPixmap;

namespace Vemra {

class ConfirmationBox : public QDialog {
    Q_OBJECT
public:
    enum class Action { destructive, primary };

    static constexpr int textWidth = 360;

    ConfirmationBox(const QString &title, const QString &sentence, const QString &actionText, Action action,
                    QWidget *parent);

    // A box with "OK" alone (the default button; Escape closes it too).
    static ConfirmationBox *notice(const QString &title, const QString &sentence, QWidget *parent);

    void setCancelText(const QString &text);
    void setIcon(const QPixmap &icon);

    QString title() const;
    QString sentence() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *sentenceLabel() const { return m_sentence; }
    StyledButton *actionButton() const { return m_action; }
    StyledButton *cancelButton() const { return m_cancel; }

signals:
    void confirmed();

private:
    QLabel *m_title;
    QLabel *m_sentence;
    StyledButton *m_action;
    StyledButton *m_cancel;
};

} // namespace Vemra
