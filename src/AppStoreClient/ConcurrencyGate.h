#pragma once
// An asynchronous counting semaphore with first-come, first-served waiting.
//
// acquire() returns once the caller holds one of `limit` slots; every
// successful acquire() is matched by exactly one release(). A freed slot goes
// straight to the oldest waiter (the count of slots in use never drops while
// anyone waits), so a newcomer can never overtake a registered waiter. A
// waiter whose token is cancelled leaves the queue at once with
// Platform::CancellationError and takes no slot; one that was already handed a
// slot keeps it and must release it.
//
// Lives on the main thread, like every coroutine of the application.
#include "Platform/Cancellation.h"
#include "Platform/Wakeup.h"

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace AppStoreClient {

class ConcurrencyGate {
public:
    // `limit` is stored as given; owners pass at least 1.
    explicit ConcurrencyGate(qint64 limit);
    // Callers still waiting end with CancellationError.
    ~ConcurrencyGate();
    ConcurrencyGate(const ConcurrencyGate &) = delete;
    ConcurrencyGate &operator=(const ConcurrencyGate &) = delete;

    QCoro::Task<void> acquire(Platform::CancellationToken token = {});
    void release();

    qint64 limit() const { return m_state->limit; }
    qint64 inUse() const { return m_state->inUse; }
    int waiterCount() const { return int(m_state->waiters.size()); }

private:
    struct Waiter {
        quint64 id;
        std::shared_ptr<Platform::Wakeup> wakeup;
    };
    // Shared with the waiting coroutines and their cancellation callbacks, so
    // that neither outlives what it touches.
    struct State {
        qint64 limit = 1;
        qint64 inUse = 0;
        std::deque<Waiter> waiters;
        quint64 nextId = 1;
        void cancel(quint64 id);
    };
    std::shared_ptr<State> m_state;
};

} // namespace AppStoreClient
