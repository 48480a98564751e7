#pragma once
// Two ready-made small buttons.
//
// CopyButton: a secondary button titled `title` that puts `text` on the
// clipboard (replacing whatever it held) and reads "Copied" for 2 s on the
// continuous clock; every press schedules its own return to the title, so the
// earliest pending press ends the confirmation. Disabled while `text` is empty;
// tooltip "Copy to the clipboard", or "Nothing to copy yet" while empty.
//
// CloseDetailButton: the "xmark" glyph (11 px semibold, Ink, 4 px around it)
// that closes the detail column; tooltip "Close the detail column", accessible
// name "Close detail"; a press calls `action`.
#include "Vemra/Views/Components/StyledButton.h"

#include "Platform/Clock.h"

#include <functional>
#include <memory>

namespace Vemra {

class CopyButton : public StyledButton {
    Q_OBJECT
    Q_PROPERTY(QString copyText READ copyText)
public:
    CopyButton(const QString &text, const QString &title,
               std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    QString copyText() const { return m_text; }
    void setCopyText(const QString &text);
    QString title() const { return m_title; }
    // True while the button shows "Copied".
    bool didCopy() const { return m_didCopy; }

private:
    void copy();
    void setDidCopy(bool didCopy);
    void refresh();

    QString m_text;
    QString m_title;
    std::shared_ptr<Platform::Clock> m_clock;
    bool m_didCopy = false;
};

class CloseDetailButton : public PlainButton {
    Q_OBJECT
public:
    explicit CloseDetailButton(std::function<void()> action, QWidget *parent = nullptr);
};

} // namespace Vemra
