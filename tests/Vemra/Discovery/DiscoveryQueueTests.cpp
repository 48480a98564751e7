// The discovery queue with a stand-in action: each request takes one second of
// virtual time (or ends at once when its token is cancelled).
#include "Vemra/Discovery/DiscoveryQueue.h"

#include "Platform/Clock.h"

#include <gtest/gtest.h>

using namespace Vemra;
using Platform::CancellationToken;

namespace {

// Defaults: market "us", unforced, no seed.
DiscoveryRequest request(PersistentID app, const QString &code = "us", bool force = false,
                         std::optional<QString> seed = std::nullopt) {
    return DiscoveryRequest{app, code, force, std::move(seed)};
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue = std::make_unique<DiscoveryQueue>();
        queue->setPerform([this](DiscoveryRequest r, CancellationToken t) { return perform(std::move(r), t); });
        // Lets the queue recognise work equal to the request now running, so such work is not
        // queued again (see the "again" caller below).
        queue->setIsRunning([this](const DiscoveryRequest &r) { return running && running->sameWork(r); });
    }

    QCoro::Task<void> perform(DiscoveryRequest r, CancellationToken token) {
        running = r;
        performed << r;
        try {
            co_await clock.sleep(1, token);
        } catch (const Platform::CancellationError &) {
            cancelled << r;
        }
        running.reset();
    }
    // A caller that notes the second at which its wait ended.
    QCoro::Task<void> caller(DiscoveryRequest r, QString name) {
        // The wait ends only when the whole drain the request joined has ended, not when its own
        // request is done.
        co_await queue->enqueue(std::move(r));
        // Records the name and the uptime at resumption, for example "a@2".
        resumed << QStringLiteral("%1@%2").arg(name).arg(clock.uptime());
    }
    void advance(double seconds) {
        clock.advance(seconds);
        // Events are drained after each clock move so that woken coroutines run before the next
        // assertion.
        Platform::VirtualClock::drainEvents();
    }
    QList<PersistentID> performedApps() const {
        QList<PersistentID> out;
        for (const auto &r : performed)
            out << r.appID;
        return out;
    }

    Platform::VirtualClock clock;
    std::unique_ptr<DiscoveryQueue> queue;
    std::optional<DiscoveryRequest> running;
    QList<DiscoveryRequest> performed;
    QList<DiscoveryRequest> cancelled;
    QStringList resumed;
};

} // namespace

TEST_F(QueueTest, CallersResumeWhenTheDrainTheyJoinedHasEnded) {
    // The first caller starts a drain, so the generation becomes 1.
    caller(request(1), "a");
    EXPECT_EQ(queue->generation(), 1);
    EXPECT_TRUE(queue->isDraining());
    advance(0.5);
    caller(request(2), "b");   // joins the running drain
    advance(0.5);
    EXPECT_TRUE(resumed.isEmpty());   // a's request is done, b's runs
    advance(1);
    // Both callers resume at second 2, when b's request ends the drain, although a's request was
    // already done at second 1.
    EXPECT_EQ(resumed, (QStringList{"a@2", "b@2"}));
    EXPECT_EQ(performedApps(), (QList<PersistentID>{1, 2}));
    EXPECT_FALSE(queue->isDraining());

    // At second 2 the queue is idle, so c starts drain 2; it ends at second 3, before d arrives,
    // and d starts drain 3, which ends at second 4.
    caller(request(3), "c");
    EXPECT_EQ(queue->generation(), 2);
    advance(1);
    caller(request(4), "d");
    advance(1);
    EXPECT_EQ(queue->generation(), 3);
    EXPECT_EQ(resumed.mid(2), (QStringList{"c@3", "d@4"}));
}

TEST_F(QueueTest, TheSameWorkIsQueuedOnceAndAForcedRequestMakesItForced) {
    caller(request(1), "running");
    caller(request(2, "us", false), "b1");
    // Market codes compare without regard to case, so b2 merges into b1's entry.
    caller(request(2, "US", false), "b2");   // 'US' and 'us' are one market
    ASSERT_EQ(queue->pending().size(), 1);
    EXPECT_FALSE(queue->pending()[0].force);
    // Merging a forced request into an unforced entry upgrades the entry.
    caller(request(2, "us", true), "b3");
    EXPECT_TRUE(queue->pending()[0].force);
    caller(request(2, "us", false), "b4");   // a forced entry stays forced
    EXPECT_TRUE(queue->pending()[0].force);

    // Only the seed differs: three entries.
    caller(request(5, "us", true), "none");
    caller(request(5, "us", true, "fitness"), "fitness");
    caller(request(5, "us", true, "yoga"), "yoga");
    EXPECT_EQ(queue->pending().size(), 4);

    // The same work as the running request is not queued again.
    caller(request(1, "US", true), "again");
    EXPECT_EQ(queue->pending().size(), 4);

    // One running request plus four pending ones, one second each, fills all five seconds; every
    // caller, merged or not, resumes at the end of the single drain.
    advance(5);
    EXPECT_EQ(performed.size(), 5);
    EXPECT_TRUE(performed[1].force);
    EXPECT_EQ(resumed.size(), 9);
    for (const QString &r : resumed)
        EXPECT_TRUE(r.endsWith("@5")) << r.toStdString();
}

TEST_F(QueueTest, RemovingAnAppWithoutCancellingKeepsItsRunningRequest) {
    caller(request(1), "a");
    caller(request(2), "b");
    caller(request(1, "de"), "a-de");
    caller(request(1, "us", true, "seed"), "a-seed");
    // Removes every pending entry of app 1 whatever its market or seed; with false, the running
    // request is left to finish.
    queue->remove(1, false);
    EXPECT_EQ(queue->pending(), (QList<DiscoveryRequest>{request(2)}));
    advance(2);
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_EQ(performedApps(), (QList<PersistentID>{1, 2}));
    // Callers whose entries were removed still resume, at the end of the drain.
    EXPECT_EQ(resumed.size(), 4);
}

TEST_F(QueueTest, CancellingOneAppLeavesTheOtherAppsRequestsToRun) {
    caller(request(1), "a");
    caller(request(2), "b");
    caller(request(1, "de"), "a-de");
    advance(0.25);
    // At 0.25 seconds this cancels app 1's running request and drops its "de" entry; b starts at
    // once and runs until 1.25.
    queue->remove(1, true);
    // Enqueued while the cancel settles: it runs too.
    caller(request(3), "c");
    Platform::VirtualClock::drainEvents();
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_EQ(cancelled[0], request(1));
    EXPECT_TRUE(resumed.isEmpty());

    advance(1);   // b's request runs to its end; c's starts
    EXPECT_EQ(performedApps(), (QList<PersistentID>{1, 2, 3}));
    EXPECT_TRUE(resumed.isEmpty());
    advance(1);
    EXPECT_EQ(performedApps(), (QList<PersistentID>{1, 2, 3}));
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(resumed.size(), 4);
    EXPECT_FALSE(queue->isDraining());
    // The whole sequence, the cancelled request included, stayed within one drain.
    EXPECT_EQ(queue->generation(), 1);

    // Cancelling an app whose request does not run cancels nothing.
    caller(request(4), "d");
    // App 5 has no request, so nothing is cancelled, and d's request runs to its end.
    queue->remove(5, true);
    advance(1);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(performedApps().last(), 4);
}

TEST_F(QueueTest, WaitersResumeWhenTheQueueGoesAway) {
    caller(request(1), "a");
    caller(request(2), "b");
    // Destroying the queue cancels the running request and resumes both waiters; b's pending
    // request never starts.
    queue.reset();
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(resumed.size(), 2);
    EXPECT_EQ(cancelled.size(), 1);
    advance(2);
    EXPECT_EQ(performed.size(), 1);
}
