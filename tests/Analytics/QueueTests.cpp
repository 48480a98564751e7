/*
 * Tests for AnalyticsQueue driven entirely by a VirtualClock and a RecordingSink. Tracked events
 * are buffered, then sent when any of these comes first: the interval timer after the first
 * buffered event, the batch size, flush(), or a session start. The sink records each send's
 * virtual time and the "i" ids, so tests can check order, chunks of 25, the 200-event cap, the
 * single retry, opt-out discarding, and how overlapping sends and session starts are ordered.
 * settle() drains pending events so coroutines started without awaiting get to run.
 */
#include "Analytics/AnalyticsQueue.h"

#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Analytics;
using Platform::VirtualClock;
using TestSupport::LogCapture;

namespace {

// Records every send (its time on the virtual clock and the events' "i"
// parameters) and every session start, in one shared log.
struct RecordingSink final : AnalyticsSink {
    explicit RecordingSink(std::shared_ptr<VirtualClock> clock) : clock(std::move(clock)) {}

    struct Send {
        double at;
        std::vector<qint64> ids;
    };
    std::shared_ptr<VirtualClock> clock;
    // Together with latency, this flag lets a test keep a send in flight and decide whether it
    // fails.
    double latency = 0;     // virtual seconds a send takes
    bool failing = false;
    std::vector<Send> sends;
    QStringList log;        // "send 3", "session"

    QCoro::Task<void> send(QList<AnalyticsEvent> events) override {
        // The record is taken before any latency sleep, so `at` is when the send started.
        Send record{clock->uptime(), {}};
        for (const auto &event : events)
            record.ids.push_back(event.params.value("i").intValue());
        sends.push_back(record);
        log << QStringLiteral("send %1").arg(events.size());
        const bool fails = failing;   // decided when the send starts
        // A non-zero latency keeps the send in flight, so tests can track events or opt out while
        // it runs.
        if (latency > 0)
            co_await clock->sleep(latency);
        if (fails)
            throw AnalyticsError::httpStatus(500);
    }
    QCoro::Task<void> startSession() override {
        log << QStringLiteral("session");
        co_return;
    }

    // Failed sends are recorded too, so these are the ids of every attempt in order, not only
    // successful ones.
    std::vector<qint64> delivered() const {
        std::vector<qint64> all;
        for (const auto &s : sends)
            all.insert(all.end(), s.ids.begin(), s.ids.end());
        return all;
    }
};

std::vector<qint64> range(qint64 from, qint64 to) {
    std::vector<qint64> ids;
    for (qint64 i = from; i < to; ++i)
        ids.push_back(i);
    return ids;
}

class QueueTest : public ::testing::Test {
protected:
    std::shared_ptr<AnalyticsQueue> makeQueue(double interval = 10.0, int batch = 20) {
        // The lambda reads `enabled` at each call, so a test can flip consent between calls on the
        // same queue.
        return AnalyticsQueue::create(sink, [this] { return enabled; }, interval, batch, clock);
    }
    void track(AnalyticsQueue &queue, qint64 id) { queue.track("e", {{"i", id}}); }
    void settle() { VirtualClock::drainEvents(); }

    void TearDown() override {
        // Let cancelled timers and chained flushes end before the next test.
        clock->advance(3600);
        settle();
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(clock);
    bool enabled = true;
    LogCapture logs;
};

} // namespace

// Events arrive every 0.5 s starting at t = 0, so the timer fires at t = 10 with 19 events, one
// short of the batch. A sleeper count of 0 shows no timer is left.
TEST_F(QueueTest, QuietEventsLeaveTogetherTenSecondsAfterTheFirst) {
    auto queue = makeQueue();
    for (int i = 0; i < 19; ++i) {
        track(*queue, i);
        clock->advance(0.5);
    }
    EXPECT_TRUE(sink->sends.empty());
    EXPECT_EQ(queue->bufferedCount(), 19);
    clock->advance(0.5);   // t = 10
    ASSERT_EQ(sink->sends.size(), 1u);
    EXPECT_DOUBLE_EQ(sink->sends[0].at, 10.0);
    EXPECT_EQ(sink->sends[0].ids, range(0, 19));
    EXPECT_EQ(queue->bufferedCount(), 0);
    EXPECT_EQ(clock->sleeperCount(), 0);
}

// The 20th event, at t = 8.55, sends all 20 before the timer. Advancing 60 s shows the timer was
// cancelled.
TEST_F(QueueTest, TheTwentiethEventSendsAllAtOnceAndCancelsTheTimer) {
    auto queue = makeQueue();
    for (int i = 0; i < 20; ++i) {
        track(*queue, i);
        clock->advance(0.45);
    }
    ASSERT_EQ(sink->sends.size(), 1u);
    EXPECT_NEAR(sink->sends[0].at, 19 * 0.45, 1e-9);
    EXPECT_EQ(sink->sends[0].ids, range(0, 20));
    clock->advance(60);
    EXPECT_EQ(sink->sends.size(), 1u);
}

// With a batch of 1, each track sends at once, both at virtual time 0.
TEST_F(QueueTest, ABatchSizeBelowOneActsAsOne) {
    for (int batch : {0, -5}) {
        sink->sends.clear();
        auto queue = makeQueue(10.0, batch);
        EXPECT_EQ(queue->maxBatch(), 1);
        track(*queue, 1);
        track(*queue, 2);
        settle();
        ASSERT_EQ(sink->sends.size(), 2u) << batch;
        EXPECT_DOUBLE_EQ(sink->sends[1].at, 0.0);
    }
}

// Event 3, tracked while opted out, never enters the buffer. Whatever starts the next send, the
// two buffered events are cleared without a send or a log line.
TEST_F(QueueTest, OptedOutEventsAreDroppedAndBufferedOnesClearedAtTheNextSend) {
    // Each way a send can start: the timer, flush() and a session start.
    enum class Trigger { timer, flush, session };
    for (Trigger trigger : {Trigger::timer, Trigger::flush, Trigger::session}) {
        sink->sends.clear();
        sink->log.clear();
        enabled = true;
        auto queue = makeQueue();
        track(*queue, 1);
        track(*queue, 2);
        enabled = false;
        track(*queue, 3);
        EXPECT_EQ(queue->bufferedCount(), 2);
        switch (trigger) {
        case Trigger::timer: clock->advance(10); break;
        case Trigger::flush: TestSupport::runVirtual(*clock, queue->flush()); break;
        case Trigger::session: queue->startSession(); settle(); break;
        }
        EXPECT_EQ(queue->bufferedCount(), 0);
        EXPECT_TRUE(sink->sends.empty()) << int(trigger);
    }
    EXPECT_EQ(logs.count("analytics"), 0);
}

// Chunk 0-24 is in flight, slow and failing, when the user opts out. Its failure must not keep it
// for a retry, and chunk 25-29 must not be sent. Only event 100, tracked after opting back in,
// remains.
TEST_F(QueueTest, ABatchOutWhenTheUserOptsOutIsDroppedEvenIfItsSendFails) {
    auto queue = makeQueue(10.0, 100);
    sink->failing = true;
    sink->latency = 1;
    for (int i = 0; i < 30; ++i)   // two chunks: 25 out now, 5 waiting
        track(*queue, i);
    auto flushing = queue->flush();
    settle();
    ASSERT_EQ(sink->sends.size(), 1u);

    // Out, and back in before the send fails.
    enabled = false;
    queue->discardBuffered();
    enabled = true;
    track(*queue, 100);
    clock->advance(1);
    ASSERT_TRUE(flushing.isReady());
    EXPECT_EQ(sink->sends.size(), 1u);   // the waiting chunk is not sent either
    EXPECT_EQ(queue->bufferedCount(), 1);

    sink->failing = false;
    sink->latency = 0;
    sink->sends.clear();
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(sink->delivered(), (std::vector<qint64>{100}));
}

// The 201st event evicts the oldest with one critical log line. After 251 events, ids 0-50 are
// gone and the flush delivers 51-250.
TEST_F(QueueTest, BufferKeepsTheNewestTwoHundred) {
    auto queue = makeQueue(10.0, 1000);
    for (int i = 0; i < 200; ++i)
        track(*queue, i);
    EXPECT_EQ(logs.count("analytics"), 0);
    track(*queue, 200);
    EXPECT_EQ(queue->bufferedCount(), 200);
    EXPECT_EQ(logs.texts("analytics"), QStringList{"Analytics buffer full, dropped 1 of the oldest events."});
    EXPECT_EQ(logs.lines("analytics")[0].level, QtCriticalMsg);
    for (int i = 201; i < 251; ++i) {
        track(*queue, i);
        ASSERT_LE(queue->bufferedCount(), 200);
    }
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(sink->delivered(), range(51, 251));
}

// The first failure keeps all 5 for their one retry. The second failure keeps none, and the
// message counts kept against attempted events.
TEST_F(QueueTest, AFailedEventIsRetriedOnceThenDropped) {
    sink->failing = true;
    auto queue = makeQueue();
    for (int i = 0; i < 5; ++i)
        track(*queue, i);
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(queue->bufferedCount(), 5);
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(queue->bufferedCount(), 0);
    EXPECT_EQ(logs.texts("analytics"), (QStringList{
                                           "Analytics flush failed, keeping 5 of 5 events for one retry.",
                                           "Analytics flush failed, keeping 0 of 5 events for one retry.",
                                       }));
    EXPECT_EQ(logs.lines("analytics")[0].level, QtCriticalMsg);
    // No timer is armed for the kept events: nothing more happens on its own.
    clock->advance(60);
    EXPECT_EQ(sink->sends.size(), 2u);
}

// The failing send holds 0-2, which were already retried, and the new 10 and 11, so 2 of 5 are
// kept. They go back ahead of 20, which was tracked during the send.
TEST_F(QueueTest, AFailingMixedBatchKeepsOnlyNewEventsAheadOfThoseTrackedDuringTheSend) {
    auto queue = makeQueue(10.0, 100);
    sink->failing = true;
    for (int i = 0; i < 3; ++i)
        track(*queue, i);
    TestSupport::runVirtual(*clock, queue->flush());   // 0-2 have had their retry now
    track(*queue, 10);
    track(*queue, 11);
    sink->latency = 1;
    auto flushing = queue->flush();
    settle();
    track(*queue, 20);   // arrives while the send is in flight
    clock->advance(1);
    ASSERT_TRUE(flushing.isReady());
    EXPECT_EQ(logs.texts("analytics").last(), "Analytics flush failed, keeping 2 of 5 events for one retry.");

    sink->failing = false;
    sink->latency = 0;
    sink->sends.clear();
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(sink->delivered(), (std::vector<qint64>{10, 11, 20}));
}

TEST_F(QueueTest, LargeBatchesGoOutInChunksRetriedOnTheirOwn) {
    // The second send fails: the first chunk is delivered once, the third waits untried.
    struct FailSecond final : AnalyticsSink {
        std::shared_ptr<RecordingSink> inner;
        int calls = 0;
        QCoro::Task<void> send(QList<AnalyticsEvent> events) override {
            co_await inner->send(events);
            if (++calls == 2)
                throw AnalyticsError::network("offline");
        }
    };
    auto failSecond = std::make_shared<FailSecond>();
    failSecond->inner = sink;
    // With a batch of 1000, tracking alone never sends, so only flush moves events here.
    auto queue = AnalyticsQueue::create(failSecond, [] { return true; }, 10.0, 1000, clock);
    for (int i = 0; i < 60; ++i)
        track(*queue, i);
    TestSupport::runVirtual(*clock, queue->flush());
    // The flush stops at the failed second chunk: chunk 0-24 was delivered, 25-49 is kept and
    // 50-59 was never tried, leaving 35 buffered.
    ASSERT_EQ(sink->sends.size(), 2u);
    EXPECT_EQ(sink->sends[0].ids, range(0, 25));
    EXPECT_EQ(sink->sends[1].ids, range(25, 50));
    EXPECT_EQ(logs.texts("analytics"), QStringList{"Analytics flush failed, keeping 25 of 25 events for one retry."});
    EXPECT_EQ(queue->bufferedCount(), 35);

    sink->sends.clear();
    TestSupport::runVirtual(*clock, queue->flush());
    ASSERT_EQ(sink->sends.size(), 2u);
    EXPECT_EQ(sink->sends[0].ids, range(25, 50));
    EXPECT_EQ(sink->sends[1].ids, range(50, 60));
    EXPECT_EQ(queue->bufferedCount(), 0);
}

// With an empty buffer, a session start reaches the sink directly. With two buffered events, they
// are sent first. Event 3 is tracked after the call, so it stays buffered.
TEST_F(QueueTest, SessionStartsFollowWhatWasBufferedBeforeThem) {
    auto queue = makeQueue();
    queue->startSession();
    settle();
    EXPECT_EQ(sink->log, QStringList{"session"});

    track(*queue, 1);
    track(*queue, 2);
    queue->startSession();
    track(*queue, 3);
    settle();
    EXPECT_EQ(sink->log, (QStringList{"session", "send 2", "session"}));
    EXPECT_EQ(queue->bufferedCount(), 1);
    // The session start cancelled the timer armed by the first event; the
    // third event armed a new one.
    clock->advance(10);
    EXPECT_EQ(sink->log.last(), "send 1");
}

// With a batch of 2, the second track starts a send lasting 1 s. The flush waits for it and then
// sends event 3 at t = 1.
TEST_F(QueueTest, FlushWaitsForTheRunningChainedFlushThenSendsWhatIsLeft) {
    sink->latency = 1;
    auto queue = makeQueue(10.0, 2);
    track(*queue, 1);
    track(*queue, 2);   // a chained flush of 1-2 is in flight until t = 1
    settle();
    track(*queue, 3);
    auto flushing = queue->flush();
    settle();
    EXPECT_EQ(sink->sends.size(), 1u);
    EXPECT_FALSE(flushing.isReady());
    TestSupport::runVirtual(*clock, std::move(flushing));
    ASSERT_EQ(sink->sends.size(), 2u);
    EXPECT_EQ(sink->sends[0].ids, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(sink->sends[1].ids, (std::vector<qint64>{3}));
    EXPECT_DOUBLE_EQ(sink->sends[1].at, 1.0);
}

// An invalid name is rejected at track time with a debug line, never a critical one.
TEST_F(QueueTest, InvalidNamesAreLoggedAtDebugLevelAndNeverBuffered) {
    auto queue = makeQueue();
    queue->track("App_open", {});
    EXPECT_EQ(queue->bufferedCount(), 0);
    ASSERT_EQ(logs.count("analytics"), 1);
    EXPECT_EQ(logs.lines("analytics")[0].level, QtDebugMsg);
    EXPECT_EQ(logs.texts("analytics")[0], "Dropped an analytics event with an invalid name.");
}

// The null sink's sends succeed, so both flush and the interval timer leave the buffer empty.
TEST_F(QueueTest, TheNullSinkEmptiesTheBuffer) {
    auto queue = AnalyticsQueue::create(std::make_shared<NoAnalyticsSink>(), [] { return true; }, 10.0, 20, clock);
    queue->track("app_open", {});
    queue->track("app_added", {{"market", "us"}});
    TestSupport::runVirtual(*clock, queue->flush());
    EXPECT_EQ(queue->bufferedCount(), 0);
    queue->track("app_open", {});
    clock->advance(10);
    EXPECT_EQ(queue->bufferedCount(), 0);
}

// The queue is released while a send is in flight and a session start is pending. The session
// start still reaches the sink, after that send ends at t = 1.
TEST_F(QueueTest, AReleasedQueueStillStartsTheSessionItScheduled) {
    sink->latency = 1;
    auto queue = makeQueue(10.0, 1);
    track(*queue, 1);   // a send in flight
    settle();
    queue->startSession();
    queue.reset();
    clock->advance(5);
    EXPECT_EQ(sink->log, (QStringList{"send 1", "session"}));
}
