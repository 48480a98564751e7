/*
 * Checks the async building blocks: a virtual clock whose sleeps advance simulated time,
 * cancellation sources and tokens, an awaitable event, a bounded fan-out over indices and a race
 * between work and a timeout. runVirtual drives a task while moving the virtual clock forward, so
 * long simulated sleeps finish at once.
 */
#include "Platform/Async.h"
#include "Platform/Clock.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::runTask;
using TestSupport::runVirtual;

namespace {

// Turns a CancellationError from the sleep into true and a normal wake into false.
QCoro::Task<bool> sleepReportsCancellation(Clock &clock, double seconds, CancellationToken token) {
    try {
        co_await clock.sleep(seconds, token);
    } catch (const CancellationError &) {
        co_return true;
    }
    co_return false;
}

} // namespace

TEST(Clock, VirtualTimeAdvancesWithoutRealSleeping) {
    VirtualClock clock;
    const QDateTime start = clock.now();
    QElapsedTimer real;
    real.start();
    auto task = [&]() -> QCoro::Task<double> {
        co_await clock.sleep(300);
        co_await clock.sleep(8);
        co_return clock.uptime();
    };
    const double uptime = runVirtual(clock, task());
    EXPECT_DOUBLE_EQ(uptime, 308.0);
    EXPECT_EQ(start.secsTo(clock.now()), 308);
    EXPECT_LT(real.elapsed(), 2000);
    // The clock logs each requested sleep length in order.
    EXPECT_EQ(clock.sleepLog(), (std::vector<double>{300, 8}));
}

TEST(Clock, SleepersWakeInDeadlineOrder) {
    VirtualClock clock;
    std::vector<int> order;
    auto sleeper = [&](int id, double seconds) -> QCoro::Task<void> {
        co_await clock.sleep(seconds);
        order.push_back(id);
    };
    // a and c share the deadline 5 and wake in the order they started sleeping.
    auto a = sleeper(1, 5), b = sleeper(2, 2), c = sleeper(3, 5);
    clock.advance(4);
    EXPECT_EQ(order, (std::vector<int>{2}));
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST(Clock, CancellationEndsVirtualAndRealSleepsPromptly) {
    VirtualClock clock;
    CancellationSource source;
    auto pending = sleepReportsCancellation(clock, 1e6, source.token());
    source.cancel();
    EXPECT_TRUE(runTask(std::move(pending), 2000));
    // A cancelled sleeper is removed from the clock's waiting set.
    EXPECT_EQ(clock.sleeperCount(), 0);

    CancellationSource realSource;
    QElapsedTimer real;
    real.start();
    auto systemSleep = sleepReportsCancellation(*Clock::system(), 60, realSource.token());
    TestSupport::spinFor(20);
    realSource.cancel();
    EXPECT_TRUE(runTask(std::move(systemSleep), 2000));
    EXPECT_LT(real.elapsed(), 1000);

    CancellationSource already;
    already.cancel();
    // A token cancelled beforehand makes even a zero-second sleep throw.
    EXPECT_TRUE(runTask(sleepReportsCancellation(clock, 0, already.token())));
}

TEST(Cancellation, LinkedSourceFollowsParentOnly) {
    CancellationSource parent;
    CancellationSource child(parent.token());
    CancellationSource other(parent.token());
    child.cancel();
    EXPECT_FALSE(parent.isCancelled());
    parent.cancel();
    // Cancelling the parent cancels every linked source, while cancelling a child leaves the
    // parent running.
    EXPECT_TRUE(other.isCancelled());
    int calls = 0;
    auto registration = other.token().onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);   // already cancelled: runs at once
}

TEST(AsyncEvent, WaitersResumeOnNotifyAndCancelledWaiterLeaves) {
    AsyncEvent event;
    CancellationSource source;
    int resumed = 0;
    bool cancelled = false;
    auto waiter = [&](CancellationToken token) -> QCoro::Task<void> {
        try {
            co_await event.wait(token);
            ++resumed;
        } catch (const CancellationError &) {
            cancelled = true;
        }
    };
    auto a = waiter({}), b = waiter(source.token());
    EXPECT_EQ(event.waiterCount(), 2);
    source.cancel();
    TestSupport::spinFor(5);
    // The cancelled waiter leaves at once without a notify; notifyAll later resumes only the one
    // still waiting.
    EXPECT_TRUE(cancelled);
    event.notifyAll();
    TestSupport::spinFor(5);
    EXPECT_EQ(resumed, 1);
}

TEST(FanOut, NeverExceedsLimitAndVisitsEveryItem) {
    VirtualClock clock;
    for (int limit : {1, 4}) {
        int inFlight = 0, peak = 0;
        std::vector<int> seen;
        auto body = [&](int index, CancellationToken token) -> QCoro::Task<void> {
            ++inFlight;
            peak = std::max(peak, inFlight);
            // Sleeps of 1 to 3 seconds keep several bodies in flight, so the peak can reach the
            // limit.
            co_await clock.sleep(1 + index % 3, token);
            seen.push_back(index);
            --inFlight;
        };
        runVirtual(clock, forEachBounded(10, limit, {}, body));
        EXPECT_EQ(peak, limit);
        EXPECT_EQ(seen.size(), 10u);
    }
}

TEST(FanOut, CancellationStopsNewStartsAndErrorsPropagate) {
    VirtualClock clock;
    CancellationSource source;
    int started = 0;
    auto body = [&](int, CancellationToken token) -> QCoro::Task<void> {
        ++started;
        co_await clock.sleep(10, token);
    };
    auto group = forEachBounded(8, 2, source.token(), body);
    TestSupport::spinFor(5);
    source.cancel();
    EXPECT_THROW(runTask(std::move(group), 2000), CancellationError);
    // With limit 2, only the first two bodies start before cancellation, and none start after it.
    EXPECT_EQ(started, 2);

    auto failing = [&](int index, CancellationToken) -> QCoro::Task<void> {
        if (index == 1)
            throw std::runtime_error("boom");
        co_return;
    };
    // An exception from any body ends the whole group with that exception.
    EXPECT_THROW(runTask(forEachBounded(5, 1, {}, failing)), std::runtime_error);
}

TEST(Race, TimeoutReturnsWhatArrivedAtTheDeadline) {
    VirtualClock clock;
    auto arrived = std::make_shared<std::vector<int>>();
    auto work = [&clock, arrived](CancellationToken token) -> QCoro::Task<void> {
        for (int i = 0; i < 10; ++i) {
            co_await clock.sleep(3, token);
            arrived->push_back(i);
        }
    };
    const auto outcome = runVirtual(clock, runWithin(clock, 20, {}, work));
    EXPECT_EQ(outcome, RaceOutcome::timedOut);
    // Work that sleeps 3 seconds per step records six steps by the 20-second deadline, and the
    // clock stops at 20.
    EXPECT_EQ(arrived->size(), 6u);   // 3, 6, ..., 18 s
    EXPECT_DOUBLE_EQ(clock.uptime(), 20.0);

    auto quick = [&clock](CancellationToken token) -> QCoro::Task<void> { co_await clock.sleep(1, token); };
    EXPECT_EQ(runVirtual(clock, runWithin(clock, 20, {}, quick)), RaceOutcome::finished);
}

TEST(Race, CallerIsReleasedEvenWhenWorkIgnoresCancellation) {
    VirtualClock clock;
    auto stubborn = [&clock](CancellationToken) -> QCoro::Task<void> { co_await clock.sleep(1000); };
    // The caller is released at the deadline even though the work's sleep ignores its token.
    EXPECT_EQ(runVirtual(clock, runWithin(clock, 20, {}, stubborn)), RaceOutcome::timedOut);
    EXPECT_DOUBLE_EQ(clock.uptime(), 20.0);
    // Advance past the 1000-second sleep so the work finishes before the clock is destroyed.
    clock.advance(2000);   // let the stubborn work end before the clock goes away
}
