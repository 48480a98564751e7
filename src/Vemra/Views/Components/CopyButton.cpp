/*
 * CopyButton puts its text on the clipboard, changes its label to "Copied" and starts a detached
 * coroutine that sets the label back after two seconds. A QPointer lets that coroutine end
 * harmlessly if the button is gone. CloseDetailButton wraps an xmark symbol in a plain button that
 * calls an optional action.
 */
#include "Vemra/Views/Components/CopyButton.h"

#include "Vemra/Views/Look/SymbolImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>

namespace Vemra {

namespace {

// Waits two seconds on the clock, then ends the confirmation of one press. The
// wait is never cancelled; a button gone by then is left alone.
QCoro::Task<void> resetAfterDelay(std::shared_ptr<Platform::Clock> clock, QPointer<QObject> button,
                                  std::function<void()> reset) {
    try {
        co_await clock->sleep(2.0);
    } catch (...) {
        // A cancelled wait ends the confirmation as well.
    }
    // The QPointer is null once the button is destroyed, so `reset`, which captures the button,
    // runs only while it exists.
    if (button)
        reset();
}

} // namespace

CopyButton::CopyButton(const QString &text, const QString &title, std::shared_ptr<Platform::Clock> clock,
                       QWidget *parent)
    : StyledButton(title, ButtonStyle::secondary, parent), m_text(text), m_title(title), m_clock(std::move(clock)) {
    connect(this, &QAbstractButton::clicked, this, &CopyButton::copy);
    refresh();
}

void CopyButton::setCopyText(const QString &text) {
    m_text = text;
    refresh();
}

void CopyButton::refresh() {
    setEnabled(!m_text.isEmpty());
    setToolTip(m_text.isEmpty() ? tr("Nothing to copy yet") : tr("Copy to the clipboard"));
    setAccessibleName(m_title);
}

void CopyButton::copy() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_text);
    setDidCopy(true);
    // The task returned here is not kept; each press runs its own wait, independent of any earlier
    // one.
    resetAfterDelay(m_clock, QPointer<QObject>(this), [this] { setDidCopy(false); });
}

void CopyButton::setDidCopy(bool didCopy) {
    m_didCopy = didCopy;
    // Leaving "Copied" restores m_title, so setCopyText() never changes the label.
    setTextAnimated(didCopy ? tr("Copied") : m_title);
}

CloseDetailButton::CloseDetailButton(std::function<void()> action, QWidget *parent) : PlainButton(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new SymbolImage(QStringLiteral("xmark"), 11, SymbolWeight::semibold, PaletteRole::Ink));
    setToolTip(tr("Close the detail column"));
    setAccessibleName(tr("Close detail"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // An empty `action` is accepted; a press then does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

} // namespace Vemra
