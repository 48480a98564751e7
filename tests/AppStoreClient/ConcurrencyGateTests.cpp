/*
 * Pins down how ConcurrencyGate hands out a fixed number of slots to coroutines. Each test starts
 * take() coroutines that co_await acquire(), calls drain() so they run to their first suspension
 * or to their end, then checks the log and the inUse() and waiterCount() counters. A release()
 * with someone waiting passes the slot straight to the oldest waiter, so inUse() stays level.
 * Cancelling a waiter before its grant removes it without using a slot, cancelling after the grant
 * changes nothing, and destroying the gate ends every remaining waiter with CancellationError.
 */
#include "AppStoreClient/ConcurrencyGate.h"
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using AppStoreClient::ConcurrencyGate;
using Platform::CancellationError;
using Platform::CancellationSource;
using Platform::CancellationToken;

namespace {

// Runs the pending VirtualClock events, so a coroutine resumed by a grant or a cancel has logged
// its line before the next check.
void drain() { Platform::VirtualClock::drainEvents(); }

// Takes a slot and notes the name (or "<name> cancelled") in `log` when acquire() ends.
QCoro::Task<void> take(ConcurrencyGate &gate, std::vector<std::string> &log, std::string name,
                       CancellationToken token = {}) {
    try {
        // A CancellationError from acquire() adds " cancelled" to the name. Nothing here releases
        // the slot, so every plain name in the log holds a slot until the test calls release().
        co_await gate.acquire(token);
        log.push_back(name);
    } catch (const CancellationError &) {
        log.push_back(name + " cancelled");
    }
}

using Log = std::vector<std::string>;

} // namespace

TEST(ConcurrencyGate, HandsFreedSlotsToWaitersWithoutLoweringTheCount) {
    ConcurrencyGate gate(2);
    Log log;
    // With two slots, a and b are granted at once and c queues.
    auto a = take(gate, log, "a"), b = take(gate, log, "b"), c = take(gate, log, "c");
    drain();
    EXPECT_EQ(log, (Log{"a", "b"}));
    EXPECT_EQ(gate.inUse(), 2);
    EXPECT_EQ(gate.waiterCount(), 1);

    // The freed slot goes directly to c, so inUse() stays 2 while waiterCount() drops to 0.
    gate.release();
    drain();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    EXPECT_EQ(gate.inUse(), 2);
    EXPECT_EQ(gate.waiterCount(), 0);

    gate.release();
    gate.release();
    EXPECT_EQ(gate.inUse(), 0);
    // inUse() never goes below 0.
    gate.release();   // more releases than acquisitions
    EXPECT_EQ(gate.inUse(), 0);
}

TEST(ConcurrencyGate, GrantsInArrivalOrderAndNewcomersQueueBehind) {
    ConcurrencyGate gate(1);
    Log log;
    auto holder = take(gate, log, "holder");
    auto a = take(gate, log, "a"), b = take(gate, log, "b"), c = take(gate, log, "c");
    drain();
    ASSERT_EQ(log, (Log{"holder"}));

    // A slot freed just as a newcomer arrives still goes to the oldest waiter.
    gate.release();
    // The grant went to a at release() time, before late queued, so b, c and late remain: three
    // waiters.
    auto late = take(gate, log, "late");
    drain();
    EXPECT_EQ(log, (Log{"holder", "a"}));
    EXPECT_EQ(gate.waiterCount(), 3);

    // Each release hands the slot on in arrival order: b, c, then late. One slot stays in use
    // throughout.
    for (int i = 0; i < 3; ++i) {
        gate.release();
        drain();
    }
    EXPECT_EQ(log, (Log{"holder", "a", "b", "c", "late"}));
    EXPECT_EQ(gate.inUse(), 1);
}

TEST(ConcurrencyGate, CancellationLeavesWithoutTakingASlot) {
    ConcurrencyGate gate(2);
    Log log;
    auto a = take(gate, log, "a"), b = take(gate, log, "b");

    CancellationSource waiting;
    auto c = take(gate, log, "c", waiting.token());
    auto d = take(gate, log, "d");
    drain();
    ASSERT_EQ(gate.waiterCount(), 2);

    // Cancelling removes only c. d keeps waiting and the two held slots are untouched.
    waiting.cancel();
    drain();
    EXPECT_EQ(log, (Log{"a", "b", "c cancelled"}));
    EXPECT_EQ(gate.waiterCount(), 1);
    EXPECT_EQ(gate.inUse(), 2);

    gate.release();   // goes to d, not to the cancelled c
    drain();
    EXPECT_EQ(log.back(), "d");
    gate.release();
    // No one is waiting now, so this release lowers the count from 2 to 1.
    EXPECT_EQ(gate.inUse(), 1);

    // A caller cancelled before it asks is refused even while a slot is free.
    CancellationSource early;
    early.cancel();
    // The token is already cancelled, so acquire() throws even though one of the two slots is
    // free, and inUse() stays 1.
    auto e = take(gate, log, "e", early.token());
    drain();
    EXPECT_EQ(log.back(), "e cancelled");
    EXPECT_EQ(gate.inUse(), 1);
}

TEST(ConcurrencyGate, CancelledAfterTheGrantKeepsTheSlot) {
    ConcurrencyGate gate(1);
    Log log;
    auto holder = take(gate, log, "holder");
    CancellationSource source;
    auto waiter = take(gate, log, "waiter", source.token());
    drain();
    // The grant happens inside release(), so the cancel that follows finds nothing to undo. The
    // waiter logs its plain name and keeps the slot.
    gate.release();    // the slot is handed over …
    source.cancel();   // … before the waiter has resumed
    drain();
    EXPECT_EQ(log, (Log{"holder", "waiter"}));
    EXPECT_EQ(gate.inUse(), 1);
}

TEST(ConcurrencyGate, WaitersEndWhenTheGateGoesAway) {
    Log log;
    std::optional<ConcurrencyGate> gate(std::in_place, 1);
    auto holder = take(*gate, log, "holder");
    auto waiter = take(*gate, log, "waiter");
    drain();
    // Destroying the gate while the waiter is suspended makes it resume with CancellationError at
    // the next drain.
    gate.reset();
    drain();
    EXPECT_EQ(log, (Log{"holder", "waiter cancelled"}));
}
