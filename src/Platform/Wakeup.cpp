/*
 * Resumes coroutines waiting on a Wakeup through the Qt event loop, and ties a Wakeup to a
 * cancellation token.
 */
#include "Platform/Wakeup.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Platform {

void resumeFromEventLoop(std::coroutine_handle<> handle) {
    if (auto *app = QCoreApplication::instance()) {
        // Queued, so the code that fired finishes before the coroutine runs.
        QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        handle.resume();
    }
}

void Wakeup::fire(bool cancelled) {
    if (m_fired)
        return;
    m_fired = true;
    m_cancelled = cancelled;
    // When nobody awaits yet, the handle is empty and a later await sees m_fired in await_ready
    // and does not suspend.
    if (auto handle = std::exchange(m_handle, {}))
        resumeFromEventLoop(handle);
}

CancellationRegistration Wakeup::cancelWith(const CancellationToken &token) {
    // Weak capture: the registration does not keep the Wakeup alive, and a cancel after it is gone
    // does nothing.
    std::weak_ptr<Wakeup> weak = weak_from_this();
    return token.onCancel([weak] {
        if (auto self = weak.lock())
            self->fire(true);
    });
}

} // namespace Platform
