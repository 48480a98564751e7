// Analysis of suggestions and the popularity job against the scripted App Store
// and an on-disk store.
#include "Vemra/Metrics/AnalysisRunner.h"
#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Tracking/RankingCache.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

using namespace Vemra;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Each test gets one tracked app with id 999, the id that scriptRanking places second.
class Analysis : public StoreTest::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        app = addApp(999);
    }
    // Inserts and saves a us suggestion with a "title" source, popularity 50 unless the test
    // overrides it, and score 4.
    KeywordSuggestion addSuggestion(const QString &term, std::optional<qint64> popularity = 50, double score = 4) {
        KeywordSuggestion suggestion(term, "us", {"title"}, std::nullopt, score, StoreTest::at(0), false, false);
        suggestion.appID = app.persistentID;
        suggestion.popularity = popularity;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }
    // Both reload overloads read the saved row back from the store, so assertions see what was
    // actually written.
    KeywordSuggestion reload(const KeywordSuggestion &s) { return *StoreTest::stored(context(), s); }
    Keyword reload(const Keyword &k) { return *StoreTest::stored(context(), k); }
    // A ranking of `term` with three listings that name it and the app at position 2.
    void scriptRanking(const QString &term) {
        // Ranks 11, 999, 12, with each listing's name prefixed by the term and 1000 ratings each.
        // These are the inputs the analysis reads for position and difficulty.
        QList<AppStoreClient::AppSummary> apps;
        for (qint64 id : {11, 999, 12}) {
            auto listing = TestSupport::FakeAppStoreSearching::listing(id);
            listing.name = term + " " + listing.name;
            listing.ratingCount = 1000;
            apps << listing;
        }
        store->setRanking(term, "us", {11, 999, 12}, 500, apps);
    }
    // The cached ranking holds only 999, so a position read from it is 1, which tells it apart
    // from a fresh scriptRanking list where 999 is second.
    AppStoreClient::SearchRanking cachedRanking(const QString &term, qint64 secondsAgo) {
        AppStoreClient::SearchRanking ranking;
        ranking.term = term;
        ranking.storefront = AppStoreClient::Storefronts::unitedStates();
        ranking.fetchedAt = clock->now().addSecs(-secondsAgo);
        ranking.appIDs = {999};
        ranking.totalCount = 1;
        return ranking;
    }

    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    RankingCache rankingCache;
    TrackedApp app;
};

// Answers rankings only after 30 s of the clock, whatever a cancellation says:
// a job cut off at its deadline winds down long after it.
class StubbornAppStore : public TestSupport::FakeAppStoreSearching {
public:
    explicit StubbornAppStore(std::shared_ptr<Platform::VirtualClock> clock)
        : FakeAppStoreSearching(clock), m_clock(std::move(clock)) {}
    // The cancellation token is ignored. The method always sleeps 30 s of virtual time and then
    // asks the base fake with an empty token, so nothing can cut the answer short.
    QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront, Platform::CancellationToken) override {
        co_await m_clock->sleep(30);
        SearchRanking answer = co_await FakeAppStoreSearching::ranking(term, storefront, {});
        co_return answer;
    }

private:
    // A separate copy of the clock is kept because the override sleeps on it directly.
    std::shared_ptr<Platform::VirtualClock> m_clock;
};

} // namespace

// Ten terms, each with a scripted ranking and a suggestion whose popularity is already known.
TEST_F(Analysis, AtMostFourSearchesInFlightAndEveryResultWritten) {
    QList<PersistentID> ids;
    for (int i = 0; i < 10; ++i) {
        scriptRanking(QStringLiteral("term %1").arg(i));
        ids << addSuggestion(QStringLiteral("term %1").arg(i)).persistentID;
    }
    // A delay of 2 keeps the calls overlapping long enough for the concurrency cap to show in
    // maxActiveCalls.
    store->setDelay(2);
    AnalysisRunner runner(context(), store, &rankingCache, nullptr, clock);
    QList<PersistentID> reported;
    // The callback records every finished id and requires that none reported a failure.
    TestSupport::runVirtual(*clock, runner.run(ids, app.persistentID, app.adamID,
                                               [&](PersistentID id, const std::optional<QString> &failure) {
                                                   EXPECT_EQ(failure, std::nullopt);
                                                   reported << id;
                                               }));
    EXPECT_EQ(store->maxActiveCalls(), 4);
    EXPECT_EQ(store->callCount(Operation::ranking), 10);
    // No hint calls are made because every suggestion already has popularity 50.
    EXPECT_EQ(store->callCount(Operation::hints), 0);   // popularity already known
    EXPECT_EQ(reported.size(), 10);
    // Each of the ten fetched rankings lands in the ranking cache.
    EXPECT_EQ(rankingCache.count(), 10);
    const auto top = StoreTest::read(context().termTopApps("term 0", "us"));
    ASSERT_TRUE(top);   // the top apps of every ranking are kept
    EXPECT_EQ(top->rankedIDs(), (QList<qint64>{11, 999, 12}));
    const KeywordSuggestion first = *StoreTest::read(context().fetch<KeywordSuggestion>(ids.front()));
    // Position 2 is 999's place in the scripted list of 11, 999, 12.
    EXPECT_EQ(first.position, 2);
    EXPECT_TRUE(first.positionCheckedAt);
    EXPECT_EQ(first.difficultyParts.size(), 4);
    EXPECT_TRUE(first.difficulty);
    EXPECT_EQ(first.popularity, 50);   // not rewritten
    // The runner leaves no unsaved changes on the context.
    EXPECT_FALSE(context().hasChanges());
}

// 899 s is still fresh, but exactly 900 s is not: the cutoff excludes the boundary.
TEST_F(Analysis, ARankingYoungerThan900SecondsIsReusedAndAnOlderOneDropped) {
    const auto fresh = addSuggestion("fresh"), stale = addSuggestion("stale");
    rankingCache.store(cachedRanking("fresh", 899));
    rankingCache.store(cachedRanking("stale", 900));
    scriptRanking("stale");
    AnalysisRunner runner(context(), store, &rankingCache, nullptr, clock);
    TestSupport::runVirtual(*clock, runner.run({fresh.persistentID, stale.persistentID}, app.persistentID, app.adamID, {}));

    // Only the stale term reaches the store.
    ASSERT_EQ(store->callCount(Operation::ranking), 1);
    EXPECT_EQ(store->calls(Operation::ranking).front().term, "stale");
    EXPECT_EQ(reload(fresh).position, 1);   // from the cached list
    EXPECT_EQ(reload(stale).position, 2);   // from the new one, now cached in its place
    // The new answer replaced the old cache entry, stamped with the current time.
    EXPECT_EQ(rankingCache.freshRanking("stale", "us", clock->now())->fetchedAt, clock->now());
}

TEST_F(Analysis, AFailedSearchReportsItsTermAndStillWritesPopularity) {
    Keyword keyword = addKeyword(app, "photo editor");
    Keyword other = addKeyword(app, "video");
    const auto failing = addSuggestion("photo editor", std::nullopt);
    const auto good = addSuggestion("video");
    // Only the ranking for "photo editor" fails, with HTTP 503. "video" is ranked normally.
    store->fail(Operation::ranking, AppStoreClient::AppStoreClientError::httpStatus(503), QString("photo editor"));
    // Hints for the prefix "photo" are scripted so that popularity can still be measured for the
    // failing term.
    store->setHints("photo", "us", {"photo", "photo editor"});
    scriptRanking("video");
    // Moving the clock 42 s lets the timestamp checks below tell "written now" apart from the
    // fixture's start time.
    clock->advance(42);

    AnalysisRunner runner(context(), store, &rankingCache, nullptr, clock);
    QHash<PersistentID, std::optional<QString>> texts;
    TestSupport::runVirtual(*clock, runner.run({failing.persistentID, good.persistentID}, app.persistentID, app.adamID,
                                               [&](PersistentID id, const std::optional<QString> &failure) {
                                                   texts.insert(id, failure);
                                               }));
    // The failure text names the term in curly quotes.
    EXPECT_EQ(texts.value(failing.persistentID),
              QString::fromUtf8("The App Store did not answer for \u2018photo editor\u2019. Vemra tries again later."));
    EXPECT_EQ(texts.value(good.persistentID), std::nullopt);
    // A failed ranking leaves positionCheckedAt unset, while the popularity from hints is still
    // written below.
    EXPECT_EQ(reload(failing).positionCheckedAt, std::nullopt);
    EXPECT_EQ(reload(failing).popularity, 92);
    // The tracked keyword with the same term receives the same popularity and a fresh
    // popularityUpdatedAt.
    EXPECT_EQ(reload(keyword).popularity, 92);
    EXPECT_EQ(reload(keyword).popularityUpdatedAt, clock->now());

    // The tracked keyword of the analysed term gets the same difficulty, same time.
    const KeywordSuggestion analysed = reload(good);
    ASSERT_TRUE(analysed.difficulty);
    EXPECT_EQ(reload(other).difficulty, analysed.difficulty);
    EXPECT_EQ(reload(other).difficultyUpdatedAt, analysed.difficultyUpdatedAt);
    EXPECT_EQ(analysed.positionCheckedAt, clock->now());
}

TEST_F(Analysis, ABackgroundPopularityJobLandsInTheStoreThroughThePersistentHintCache) {
    Keyword editor = addKeyword(app, "photo editor");
    Keyword filter = addKeyword(app, "photo filter");
    const auto suggestion = addSuggestion("photo editor", std::nullopt);
    store->setHints("photo", "us", {"photo editor"});
    store->setHints("photo fi", "us", {"photo filter"});
    // The hint cache is built on the same context, so the answers it stores persist in the store.
    auto hintCache = std::make_shared<HintCacheStore>(context(), clock);
    MetricsService service(context(), store, nullptr, clock);
    service.setHintCache(hintCache);
    service.setRankingCache(&rankingCache);

    TestSupport::LogCapture log;
    TestSupport::runVirtual(*clock, service.enqueue(MetricsJob::popularity(app.persistentID,
                                                                           QStringList{"photo editor", "photo filter"}),
                                                    true));
    // Both the keyword and the suggestion of "photo editor" get the measured value.
    EXPECT_EQ(reload(editor).popularity, 100);
    EXPECT_EQ(reload(suggestion).popularity, 100);
    EXPECT_EQ(reload(filter).popularity, 60);
    // Three hint requests serve the two terms.
    EXPECT_EQ(store->callCount(Operation::hints), 3);
    // The answer for "photo" is now cached and still a hit at the current time.
    EXPECT_EQ(hintCache->hints("photo", "us", clock->now()), QStringList{"photo editor"});
    EXPECT_TRUE(log.texts("metrics").contains("Popularity refreshed for 2 terms."));

    // Fresh now: a second job finds nothing stale and asks nothing.
    TestSupport::runVirtual(*clock, service.enqueue(MetricsJob::popularity(app.persistentID), true));
    // The count stays at 3 because the second job made no further hint requests.
    EXPECT_EQ(store->callCount(Operation::hints), 3);
}

TEST_F(Analysis, StaleTermsAreGroupedByStorefront) {
    // 604'800 s is seven days, so popularity measured before this moment counts as stale.
    const QDateTime cutoff = clock->now().addSecs(-604'800);
    Keyword measured = addKeyword(app, "photo editor");
    measured.popularity = 40;
    // Measured three days ago, this keyword would be fresh on its own; the popularity-less
    // suggestion of the same term below makes the term stale anyway.
    measured.popularityUpdatedAt = clock->now().addSecs(-3 * 86'400);
    ASSERT_TRUE(StoreTest::updateSaved(context(), measured));
    addSuggestion("photo editor", std::nullopt);                 // makes the term stale
    Keyword noDate = addKeyword(app, "collage");
    noDate.popularity = 30;                                         // a popularity without a date is stale
    ASSERT_TRUE(StoreTest::updateSaved(context(), noDate));
    Keyword paused = addKeyword(app, "filters", "de");
    paused.isPaused = true;
    // A paused keyword in de is still reported, under its own storefront.
    ASSERT_TRUE(StoreTest::updateSaved(context(), paused));
    KeywordSuggestion dismissed = addSuggestion("dismissed", std::nullopt);
    dismissed.isDismissed = true;
    // A dismissed suggestion is left out of the result.
    ASSERT_TRUE(StoreTest::updateSaved(context(), dismissed));
    // addSuggestion sets no popularityUpdatedAt, so even popularity 50 counts as stale.
    addSuggestion("fresh", 50);                                     // popularity without a date: stale

    // A nullopt filter means every term. An empty set means none. A set restricts the result, and
    // "collage" with "Collage" yields it only once.
    const auto groups = StoreTest::read(staleTermsByStorefront(context(), app, std::nullopt, cutoff));
    EXPECT_EQ(groups.value("us"), (QSet<QString>{"photo editor", "collage", "fresh"}));
    EXPECT_EQ(groups.value("de"), QSet<QString>{"filters"});
    EXPECT_EQ(groups.size(), 2);
    EXPECT_TRUE(StoreTest::read(staleTermsByStorefront(context(), app, QSet<QString>{}, cutoff)).isEmpty());
    EXPECT_EQ(StoreTest::read(staleTermsByStorefront(context(), app, QSet<QString>{"collage", "Collage"}, cutoff)),
              (QHash<QString, QSet<QString>>{{"us", {"collage"}}}));
}

// A user analysis cut off at 20 s that winds down later releases only its own
// hold on a suggestion: the next analysis of it is still shown as measuring.
TEST_F(Analysis, ACutOffAnalysisLeavesTheNextOnesSuggestionsMeasuring) {
    const auto suggestion = addSuggestion("photo");
    // The stubborn store is the second store handed to the service, and its answer for "photo"
    // arrives only after 30 s.
    auto stubborn = std::make_shared<StubbornAppStore>(clock);
    stubborn->setRanking("photo", "us", {999});
    MetricsService service(context(), store, stubborn, clock);
    const PersistentID id = suggestion.persistentID;

    // Each analysis in flight sleeps twice on the clock: its 20-s limit and its search.
    auto first = service.measure({id}, app.persistentID);
    // The wait ends once the first analysis is running with both of its sleeps registered on the
    // clock.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return service.isRunning() && clock->sleeperCount() >= 2; }));
    auto second = service.measure({id}, app.persistentID);   // the same work again, behind it
    clock->advance(20);   // the first is cut off (its search still sleeps); the second starts
    // A third sleeper shows the second analysis has started.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return clock->sleeperCount() >= 3; }));
    // The id is still listed as measuring while the first analysis is cut off but not yet wound
    // down.
    EXPECT_TRUE(service.measuringIDs().contains(id));
    clock->advance(10);   // the first's answer arrives and it winds down
    TestSupport::drainEvents();
    // The first analysis has wound down and released its hold, but the second one's hold keeps the
    // id listed.
    EXPECT_TRUE(service.measuringIDs().contains(id));

    TestSupport::runVirtual(*clock, std::move(first));
    clock->advance(30);   // the second winds down too
    // Only after the second analysis winds down is the measuring set empty.
    EXPECT_TRUE(TestSupport::spinUntil([&] { return service.measuringIDs().isEmpty(); }));
    TestSupport::runVirtual(*clock, std::move(second));
}

// What the analysis catches is logged: a popularity that could not be measured,
// and a failure that stops the batch.
TEST_F(Analysis, WhatTheAnalysisCatchesIsLogged) {
    const auto unmeasured = addSuggestion("photo editor", std::nullopt);
    scriptRanking("photo editor");
    // Every hint request fails, so popularity cannot be measured, but the ranking is still fetched
    // and written.
    store->fail(Operation::hints, AppStoreClient::AppStoreClientError::httpStatus(503));
    AnalysisRunner runner(context(), store, &rankingCache, nullptr, clock);
    TestSupport::LogCapture log;
    TestSupport::runVirtual(*clock, runner.run({unmeasured.persistentID}, app.persistentID, app.adamID, {}));
    // The log line names the term and its storefront and is followed by the error text.
    EXPECT_TRUE(log.texts("metrics").join('\n').contains("Popularity of ‘photo editor’ (us) could not be measured: "));
    EXPECT_EQ(reload(unmeasured).popularity, std::nullopt);
    EXPECT_TRUE(reload(unmeasured).positionCheckedAt);   // the ranking was still written

    log.clear();
    // A callback that throws stops the batch. The exception text is logged at critical level.
    AnalysisRunner::JobFinished failing = [](PersistentID, const std::optional<QString> &) {
        throw std::runtime_error("the caller failed");
    };
    TestSupport::runVirtual(*clock, runner.run({unmeasured.persistentID}, app.persistentID, app.adamID, failing));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Analysis stopped: the caller failed"));
}
