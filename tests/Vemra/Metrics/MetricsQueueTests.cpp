// The measurement queue with scripted jobs: order, merging, waiting, the time
// bound of user jobs and cancellation. The jobs' own work is tested elsewhere.
#include "Vemra/Metrics/MetricsService.h"

#include "Vemra/Store/StoreTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>

using namespace Vemra;
using Platform::CancellationToken;

namespace {

struct Ran {
    MetricsJob job;
    bool interactive;
    bool cancelled;   // the job saw its token cancelled
};

// Each job sleeps `seconds` of virtual time (honouring cancellation unless
// `ignoresCancellation`) and records itself.
class ScriptedService : public MetricsService {
public:
    ScriptedService(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> tracking,
                    std::shared_ptr<AppStoreClient::AppStoreSearching> interactive,
                    std::shared_ptr<Platform::VirtualClock> clock)
        : MetricsService(context, tracking, interactive, clock), trackingClient(tracking), virtualClock(clock) {}

    double seconds = 10;
    bool ignoresCancellation = false;
    std::optional<MetricsJob> throwsFor;   // this job fails with an exception
    std::vector<Ran> ran;
    std::vector<MetricsJob> started;
    std::shared_ptr<AppStoreClient::AppStoreSearching> trackingClient;
    std::shared_ptr<Platform::VirtualClock> virtualClock;

    using MetricsService::setCompleted;
    using MetricsService::setTotal;

private:
    void record(const MetricsJob &job, bool interactive, bool cancelled) {
        Ran r;
        r.job = job;
        r.interactive = interactive;
        r.cancelled = cancelled;
        ran.push_back(r);
    }

protected:
    QCoro::Task<void> run(MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                          CancellationToken token) override {
        started.push_back(job);
        if (throwsFor == job)
            throw std::runtime_error("scripted failure");
        bool cancelled = false;
        // (No conditional expression inside co_await: GCC 12 mishandles its temporary.)
        CancellationToken sleepToken;
        if (!ignoresCancellation)
            sleepToken = token;
        try {
            co_await virtualClock->sleep(seconds, sleepToken);
        } catch (const Platform::CancellationError &) {
            cancelled = true;
        }
        record(job, client != trackingClient, cancelled || token.isCancelled());
    }
};

class MetricsQueue : public StoreTest::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        service = std::make_unique<ScriptedService>(context(), tracking, interactive, clock);
    }

    // Starts an enqueue and records when its caller got control back.
    QCoro::Task<void> enqueue(MetricsJob job, bool inBackground, std::vector<QString> &returns, QString name) {
        co_await service->enqueue(job, inBackground);
        returns.push_back(name);
    }
    void settle() { TestSupport::drainEvents(); }

    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<TestSupport::FakeAppStoreSearching> tracking = std::make_shared<TestSupport::FakeAppStoreSearching>();
    std::shared_ptr<TestSupport::FakeAppStoreSearching> interactive = std::make_shared<TestSupport::FakeAppStoreSearching>();
    std::unique_ptr<ScriptedService> service;
};

std::vector<MetricsJob> jobsOf(const std::vector<Ran> &ran) {
    std::vector<MetricsJob> jobs;
    for (const Ran &r : ran)
        jobs.push_back(r.job);
    return jobs;
}

} // namespace

TEST_F(MetricsQueue, UserJobsFirstLatestFirstThenBackgroundInArrivalOrder) {
    std::vector<QString> returns;
    const auto b1 = MetricsJob::popularity(1), b2 = MetricsJob::facts(2), b3 = MetricsJob::facts(3);
    const auto u1 = MetricsJob::analyze(1, {10}), u2 = MetricsJob::analyze(1, {11});
    auto t1 = enqueue(b1, true, returns, "b1");
    settle();
    auto t2 = enqueue(b2, true, returns, "b2");
    auto t3 = enqueue(u1, false, returns, "u1");
    auto t4 = enqueue(u2, false, returns, "u2");
    auto t5 = enqueue(b3, true, returns, "b3");
    EXPECT_EQ(service->queuedCount(), 4);
    EXPECT_TRUE(service->isRunning());
    EXPECT_TRUE(service->isMeasuring(1));

    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(t5); }());
    EXPECT_EQ(jobsOf(service->ran), (std::vector<MetricsJob>{b1, u2, u1, b2, b3}));
    EXPECT_EQ(service->ran[0].interactive, false);
    EXPECT_EQ(service->ran[1].interactive, true);
    EXPECT_EQ(service->ran[2].interactive, true);
    EXPECT_EQ(service->ran[3].interactive, false);
    // Every caller waited for the whole drain.
    settle();
    EXPECT_EQ(returns.size(), 5u);
    EXPECT_EQ(clock->uptime(), 50.0);
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(service->hasRun());
    EXPECT_EQ(service->queuedCount(), 0);
}

TEST_F(MetricsQueue, EqualWaitingJobsMergeButTheRunningJobIsQueuedAgain) {
    std::vector<QString> returns;
    const auto running = MetricsJob::popularity(1, QStringList{"a", "b"});
    const auto waiting = MetricsJob::facts(2);
    auto t1 = enqueue(running, true, returns, "running");
    settle();
    auto t2 = enqueue(waiting, true, returns, "waiting");
    auto t3 = enqueue(waiting, false, returns, "waiting again");   // merged: stays a background job
    auto t4 = enqueue(running, true, returns, "running again");
    // Other term orders, and no list versus an empty list, are other jobs.
    auto t5 = enqueue(MetricsJob::popularity(1, QStringList{"b", "a"}), true, returns, "ba");
    auto t6 = enqueue(MetricsJob::popularity(1, QStringList{}), true, returns, "empty");
    auto t7 = enqueue(MetricsJob::popularity(1), true, returns, "nil");
    EXPECT_EQ(service->queuedCount(), 5);
    // The merged caller does not return before the run ends.
    clock->advance(10);
    settle();
    EXPECT_TRUE(returns.empty());

    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(t7); }());
    settle();
    ASSERT_EQ(service->ran.size(), 6u);
    EXPECT_EQ(service->ran[1].job, waiting);
    EXPECT_FALSE(service->ran[1].interactive);
    EXPECT_EQ(service->ran[2].job, running);
    EXPECT_EQ(returns.size(), 7u);
}

TEST_F(MetricsQueue, AUserJobIsCutOffAfterTwentySecondsAndTheNextJobStarts) {
    // Even a job that ignores its cancellation cannot hold the caller longer.
    service->seconds = 100;
    service->ignoresCancellation = true;
    std::vector<QString> returns;
    auto slow = enqueue(MetricsJob::analyze(1, {10}), false, returns, "slow");
    settle();
    clock->advance(19.9);
    settle();
    EXPECT_FALSE(service->lastError().has_value());
    clock->advance(0.1);
    settle();
    EXPECT_EQ(service->lastError(), MetricsService::slowAppStoreText());
    EXPECT_EQ(service->lastError(), "The App Store is slow right now. Vemra kept what arrived.");
    EXPECT_EQ(returns, std::vector<QString>{"slow"});
    EXPECT_FALSE(service->isRunning());
    // A view that has shown the problem dismisses it.
    QSignalSpy changed(service.get(), &MetricsService::lastErrorChanged);
    service->clearLastError();
    EXPECT_FALSE(service->lastError());
    EXPECT_EQ(changed.count(), 1);

    // The next job starts normally; background jobs have no bound.
    auto next = enqueue(MetricsJob::facts(2), true, returns, "next");
    settle();
    EXPECT_TRUE(service->isMeasuring(2));
    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(next); }());
    EXPECT_EQ(returns.back(), "next");
    clock->advance(200);   // let the cut-off job wind down
    settle();
}

TEST_F(MetricsQueue, AServiceWithOneClientStillBoundsUserJobs) {
    auto single = std::make_unique<ScriptedService>(context(), tracking, nullptr, clock);
    single->seconds = 30;
    auto task = single->enqueue(MetricsJob::analyze(1, {1}), false);
    TestSupport::runVirtual(*clock, std::move(task));
    EXPECT_EQ(single->lastError(), MetricsService::slowAppStoreText());
    ASSERT_EQ(single->ran.size(), 1u);
    EXPECT_FALSE(single->ran[0].interactive);   // the one client
    EXPECT_TRUE(single->ran[0].cancelled);
}

TEST_F(MetricsQueue, CancelAllDropsWaitingJobsButAJobEnqueuedAfterwardsRuns) {
    std::vector<QString> returns;
    const auto running = MetricsJob::popularity(1), dropped = MetricsJob::facts(2), late = MetricsJob::facts(3);
    auto t1 = enqueue(running, true, returns, "running");
    settle();
    auto t2 = enqueue(dropped, true, returns, "dropped");
    EXPECT_EQ(service->queuedCount(), 1);

    service->cancelAll();
    EXPECT_EQ(service->queuedCount(), 0);
    EXPECT_TRUE(service->hasRun());   // the cancelled run has not ended yet
    auto t3 = enqueue(late, true, returns, "late");

    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(t3); }());
    settle();
    ASSERT_EQ(service->ran.size(), 2u);
    EXPECT_EQ(service->ran[0].job, running);
    EXPECT_TRUE(service->ran[0].cancelled);
    EXPECT_EQ(service->ran[1].job, late);
    EXPECT_FALSE(service->ran[1].cancelled);
    EXPECT_EQ(returns.size(), 3u);
    EXPECT_FALSE(service->hasRun());
    EXPECT_EQ(clock->uptime(), 10.0);   // the cancelled job ended at once
}

// A user job dropped by cancelAll() is forgotten as one: the same work asked
// for later in the background runs as background work.
TEST_F(MetricsQueue, CancelAllForgetsTheUserJobsItDrops) {
    std::vector<QString> returns;
    auto running = enqueue(MetricsJob::popularity(1), true, returns, "running");
    settle();
    const auto user = MetricsJob::analyze(1, {10});
    auto dropped = enqueue(user, false, returns, "dropped");
    service->cancelAll();
    auto later = enqueue(user, true, returns, "later");
    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(later); }());
    settle();
    ASSERT_EQ(service->ran.size(), 2u);
    EXPECT_EQ(service->ran[1].job, user);
    EXPECT_FALSE(service->ran[1].interactive);
    EXPECT_EQ(returns.size(), 3u);
}

// A job that fails with an exception is logged, and the queue goes on.
TEST_F(MetricsQueue, AFailingJobIsLoggedAndTheQueueGoesOn) {
    for (const bool inBackground : {true, false}) {
        SCOPED_TRACE(inBackground);
        TestSupport::LogCapture log;
        service->ran.clear();
        service->throwsFor = MetricsJob::facts(1);
        std::vector<QString> returns;
        auto failing = enqueue(MetricsJob::facts(1), inBackground, returns, "failing");
        auto next = enqueue(MetricsJob::facts(2), true, returns, "next");
        TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> { co_await std::move(next); }());
        settle();
        EXPECT_TRUE(log.contains(QtCriticalMsg, "Metrics job failed: scripted failure"));
        ASSERT_EQ(service->ran.size(), 1u);
        EXPECT_EQ(service->ran[0].job, MetricsJob::facts(2));
        EXPECT_EQ(returns.size(), 2u);
    }
}

TEST_F(MetricsQueue, ProgressOnlyForTheActiveAppOnceCounted) {
    auto task = service->enqueue(MetricsJob::popularity(7), true);
    settle();
    EXPECT_EQ(service->progress(7), std::nullopt);   // total still 0
    service->setTotal(8);
    service->setCompleted(3);
    EXPECT_EQ(service->progress(7), std::make_pair(3, 8));
    EXPECT_EQ(service->progress(8), std::nullopt);
    TestSupport::runVirtual(*clock, std::move(task));
    EXPECT_EQ(service->progress(7), std::nullopt);
    EXPECT_EQ(service->total(), 0);
}

TEST_F(MetricsQueue, AnalyzeUnmeasuredQueuesTheBestTenNeverAnalysed) {
    TrackedApp app = addApp(500);
    QList<PersistentID> expected;
    for (int i = 0; i < 25; ++i) {
        // Scores 0..12 twice over (ties keep the relation's order), plus rows never eligible.
        KeywordSuggestion s(QStringLiteral("term %1").arg(i), i % 5 == 0 ? "de" : "us", {"title"}, std::nullopt,
                            double(i / 2), StoreTest::at(0), false, false);
        s.appID = app.persistentID;
        if (i == 24)
            s.isDismissed = true;
        if (i == 23)
            s.positionCheckedAt = StoreTest::at(1);
        ASSERT_TRUE(StoreTest::insertSaved(context(), s));
    }
    // A stale suggestion (no longer found by discovery) is never worth a request, whatever its score.
    KeywordSuggestion stale("stale best", "us", {"autocomplete"}, std::nullopt, 99, StoreTest::at(0), false, false);
    stale.appID = app.persistentID;
    stale.isStale = true;
    ASSERT_TRUE(StoreTest::insertSaved(context(), stale));
    service->seconds = 0;

    TestSupport::runVirtual(*clock, service->analyzeUnmeasured(app.persistentID, AppStoreClient::Storefronts::unitedStates(), 10, true));
    ASSERT_EQ(service->ran.size(), 1u);
    QStringList terms;
    for (PersistentID id : service->ran[0].job.suggestionIDs)
        terms << StoreTest::read(context().fetch<KeywordSuggestion>(id))->term;
    // us only (every fifth is de), 24 dismissed, 23 analysed, none stale; score i / 2, ties in relation order.
    EXPECT_EQ(terms, (QStringList{"term 22", "term 21", "term 18", "term 19", "term 16", "term 17", "term 14",
                                  "term 12", "term 13", "term 11"}));
    EXPECT_FALSE(service->ran[0].interactive);

    // Nothing unmeasured, or an empty measure: no job at all.
    service->ran.clear();
    TestSupport::runVirtual(*clock, service->analyzeUnmeasured(app.persistentID, AppStoreClient::Storefront("xx", "", "en-xx"), 10, false));
    TestSupport::runVirtual(*clock, service->measure({}, app.persistentID));
    EXPECT_TRUE(service->ran.empty());
}

TEST_F(MetricsQueue, FactsAreQueuedOnlyWhenMissingAndOlderThanThirtyDays) {
    TrackedApp complete = addApp(600);
    complete.subtitle = "Edit fast";
    complete.genres = {"Utilities"};
    ASSERT_TRUE(StoreTest::updateSaved(context(), complete));
    TrackedApp bare = addApp(601);
    TrackedApp checked = addApp(602);
    checked.factsCheckedAt = clock->now().addSecs(-2'592'000);   // exactly 30 days: not yet
    ASSERT_TRUE(StoreTest::updateSaved(context(), checked));
    service->seconds = 0;

    for (const TrackedApp &app : {complete, bare, checked})
        TestSupport::runVirtual(*clock, service->refreshFactsIfNeeded(app.persistentID));
    ASSERT_EQ(service->ran.size(), 1u);
    EXPECT_EQ(service->ran[0].job, MetricsJob::facts(bare.persistentID));

    clock->advance(1);
    TestSupport::runVirtual(*clock, service->refreshFactsIfNeeded(checked.persistentID));
    EXPECT_EQ(service->ran.size(), 2u);
}
