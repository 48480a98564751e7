#pragma once
// Small coroutine building blocks on top of QCoro, all on the main thread:
//
//  - AsyncEvent: waiters suspend until notifyAll(); a cancelled waiter leaves at once.
//  - forEachBounded: runs a body for every item with at most N bodies in flight
//    (the structured "task group" of the application); waits for all of them.
//  - runWithin: a time-out race; the caller gets control back at the deadline at
//    the latest, the work is cancelled then and keeps what it stored so far.
//
// QCoro tasks start eagerly and a task that nobody awaits runs to its end on
// its own, which is how the detached pieces below work.
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Platform/Wakeup.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class AsyncEvent {
public:
    AsyncEvent() = default;
    AsyncEvent(const AsyncEvent &) = delete;
    AsyncEvent &operator=(const AsyncEvent &) = delete;
    // Waiters still waiting when the event goes away end with CancellationError.
    ~AsyncEvent();

    // Suspends until the next notifyAll(); throws CancellationError when `token` is cancelled.
    QCoro::Task<void> wait(CancellationToken token = {});
    void notifyAll();
    int waiterCount() const;

private:
    std::vector<std::shared_ptr<Wakeup>> m_waiters;
};

// Runs `body(item, token)` for each item, never more than `limit` at once, in item
// order of starting. Waits until every started body has ended. When `token` is
// cancelled no further body starts, the running ones see their token cancelled,
// and CancellationError is thrown after they end. The first other error a body
// throws stops further starts and is rethrown after the running ones end.
QCoro::Task<void> forEachBounded(int count, int limit, CancellationToken token,
                                 std::function<QCoro::Task<void>(int index, CancellationToken)> body);

template <typename Item>
QCoro::Task<void> forEachBounded(std::vector<Item> items, int limit, CancellationToken token,
                                 std::function<QCoro::Task<void>(const Item &, CancellationToken)> body) {
    auto shared = std::make_shared<std::vector<Item>>(std::move(items));
    co_await forEachBounded(int(shared->size()), limit, token,
                            [shared, body](int index, CancellationToken t) { return body((*shared)[index], t); });
}

enum class RaceOutcome { finished, timedOut };

// Runs `work` with a token cancelled after `seconds` on `clock` (or with `token`).
// Returns `finished` when work ended in time (its error, if any, is rethrown), or
// `timedOut` at the deadline without waiting for the work to wind down: work must
// keep its partial results in state it shares with the caller. Cancelling
// `token` cancels the work and throws CancellationError at once.
// `clock` must outlive the work.
QCoro::Task<RaceOutcome> runWithin(Clock &clock, double seconds, CancellationToken token,
                                   std::function<QCoro::Task<void>(CancellationToken)> work);

} // namespace Platform
