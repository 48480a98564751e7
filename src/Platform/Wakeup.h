#pragma once
// The one suspension primitive of the kit: a coroutine awaits a Wakeup and is
// resumed, through the event loop, when somebody fires it. Firing with
// `cancelled` makes the await throw CancellationError. A Wakeup fires once;
// later fires are ignored. Owners keep it in a shared_ptr so that timers,
// cancellation callbacks and queues can all hold it safely.
#include "Platform/Cancellation.h"

#include <coroutine>
#include <memory>

namespace Platform {

// Resumes a suspended coroutine from the event loop (at once when there is no
// application object).
void resumeFromEventLoop(std::coroutine_handle<> handle);

class Wakeup : public std::enable_shared_from_this<Wakeup> {
public:
    static std::shared_ptr<Wakeup> make() { return std::make_shared<Wakeup>(); }

    void fire(bool cancelled = false);
    bool hasFired() const { return m_fired; }

    // Fires this Wakeup as cancelled when `token` is cancelled, while the
    // returned registration lives.
    [[nodiscard]] CancellationRegistration cancelWith(const CancellationToken &token);

    struct Awaiter {
        std::shared_ptr<Wakeup> wakeup;
        bool await_ready() const noexcept { return wakeup->m_fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wakeup->m_handle = handle; }
        void await_resume() const {
            if (wakeup->m_cancelled)
                throw CancellationError();
        }
    };
    Awaiter operator co_await() { return Awaiter{shared_from_this()}; }

private:
    std::coroutine_handle<> m_handle;
    bool m_fired = false;
    bool m_cancelled = false;
};

} // namespace Platform
