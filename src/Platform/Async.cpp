/*
 * Builds the event, the bounded fan-out and the time-out race on Wakeup objects, each of which
 * suspends one coroutine until it is fired or cancelled. forEachBounded and runWithin start their
 * children without awaiting them. They meet those children again through state held in
 * shared_ptrs, which the detached coroutines keep alive themselves.
 */
#include "Platform/Async.h"

#include <optional>

namespace Platform {

// ---- AsyncEvent ----------------------------------------------------------

AsyncEvent::~AsyncEvent() {
    // Firing with true wakes each remaining waiter as cancelled, so its wait throws instead of
    // hanging on an event that no longer exists.
    for (auto &waiter : m_waiters)
        waiter->fire(true);
}

QCoro::Task<void> AsyncEvent::wait(CancellationToken token) {
    // An already cancelled token throws before the waiter is added, so it never enters the list.
    token.throwIfCancelled();
    auto wakeup = Wakeup::make();
    // The registration lives in this frame until the wait ends, so the token's callback is removed
    // once the waiter leaves.
    auto registration = wakeup->cancelWith(token);
    m_waiters.push_back(wakeup);
    co_await *wakeup;
}

void AsyncEvent::notifyAll() {
    // The list is moved out before firing, so a wait() that starts while these fire goes into a
    // fresh list and waits for the next notifyAll.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto &waiter : waiters)
        waiter->fire();
}

int AsyncEvent::waiterCount() const {
    int count = 0;
    for (const auto &waiter : m_waiters)
        count += waiter->hasFired() ? 0 : 1;
    return count;
}

// ---- forEachBounded ------------------------------------------------------

namespace {

struct GroupState {
    int inFlight = 0;
    std::exception_ptr error;
    AsyncEvent changed;
};

QCoro::Task<void> runChild(QCoro::Task<void> child, std::shared_ptr<GroupState> state,
                           std::shared_ptr<CancellationSource> group) {
    try {
        // A child's cancellation is swallowed here; forEachBounded reports the group's
        // cancellation through the outer token.
        co_await std::move(child);
    } catch (const CancellationError &) {
    } catch (...) {
        // Only the first error is kept. Cancelling the group shows the siblings a cancelled token
        // and stops further starts.
        if (!state->error)
            state->error = std::current_exception();
        group->cancel();
    }
    --state->inFlight;
    state->changed.notifyAll();
}

} // namespace

QCoro::Task<void> forEachBounded(int count, int limit, CancellationToken token,
                                 std::function<QCoro::Task<void>(int, CancellationToken)> body) {
    limit = std::max(1, limit);
    auto state = std::make_shared<GroupState>();
    auto group = std::make_shared<CancellationSource>(token);
    for (int index = 0; index < count; ++index) {
        // Once limit children are running, the next one waits for one of them to end: with limit 3
        // and 10 items, item 3 starts after one of items 0 to 2 ends.
        while (state->inFlight >= limit)
            co_await state->changed.wait();
        if (group->isCancelled() || state->error)
            break;
        ++state->inFlight;
        // This task is not awaited; it starts eagerly and runChild reports back through state.
        runChild(body(index, group->token()), state, group);
    }
    while (state->inFlight > 0)
        co_await state->changed.wait();
    if (state->error)
        std::rethrow_exception(state->error);
    // Reached only when no child failed; an outer cancellation that stopped the loop surfaces
    // here.
    token.throwIfCancelled();
}

// ---- runWithin -----------------------------------------------------------

namespace {

struct RaceState {
    bool workDone = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::shared_ptr<Wakeup> settled = Wakeup::make();
    // The work's callable lives here: a lambda coroutine reads its captures
    // through the callable, which must outlive the caller's return on time-out.
    std::function<QCoro::Task<void>(CancellationToken)> work;
};

QCoro::Task<void> raceWork(std::shared_ptr<RaceState> state, CancellationToken token) {
    try {
        co_await state->work(token);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->workDone = true;
    state->settled->fire();
}

QCoro::Task<void> raceTimer(Clock &clock, double seconds, CancellationToken timerToken,
                            std::shared_ptr<RaceState> state) {
    try {
        co_await clock.sleep(seconds, timerToken);
    } catch (const CancellationError &) {
        co_return;
    }
    if (!state->workDone) {
        state->timedOut = true;
        state->settled->fire();
    }
}

} // namespace

QCoro::Task<RaceOutcome> runWithin(Clock &clock, double seconds, CancellationToken token,
                                   std::function<QCoro::Task<void>(CancellationToken)> work) {
    token.throwIfCancelled();
    auto state = std::make_shared<RaceState>();
    CancellationSource workSource(token);
    CancellationSource timerSource;
    // The timer has its own source, not linked to token, so only the explicit cancels below stop
    // it.
    raceTimer(clock, seconds, timerSource.token(), state);
    state->work = std::move(work);
    raceWork(state, workSource.token());
    {
        auto registration = state->settled->cancelWith(token);
        try {
            // Resumes when whichever side fires settled first, the work ending or the timer
            // expiring; cancelling the outer token throws here.
            co_await *state->settled;
        } catch (const CancellationError &) {
            timerSource.cancel();
            workSource.cancel();
            throw;
        }
    }
    timerSource.cancel();
    // The timer fires only if the work has not ended, so work that ends first always counts as
    // finished.
    if (state->workDone) {
        if (state->error)
            std::rethrow_exception(state->error);
        co_return RaceOutcome::finished;
    }
    // On time-out the work is only told to stop and is not awaited; its coroutine keeps state
    // alive until it ends.
    workSource.cancel();
    co_return RaceOutcome::timedOut;
}

} // namespace Platform
