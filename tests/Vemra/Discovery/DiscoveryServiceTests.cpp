// The discovery service against scripted App Store clients and an on-disk
// store, on virtual time.
#include "Vemra/Discovery/DiscoveryService.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "DiscoveryTestSupport.h"
#include "Vemra/Metrics/MetricsService.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>

#include <stdexcept>
#include <utility>

using namespace Vemra;
using KeywordDiscovery::DiscoveryStage;
using Operation = TestSupport::FakeAppStoreSearching::Operation;
using TestSupport::FakeAppStoreSearching;

namespace {

// The listing for app 100; its title words, with "lumo" among them, and its description words feed
// the app discoveries of these tests.
AppStoreClient::AppSummary lumoListing() {
    AppStoreClient::AppSummary a;
    a.id = 100;
    a.name = "Lumo: Budget Planner";
    a.developer = "Nightjar Labs";
    a.descriptionText = "Plan your monthly budget. Budget planner with expense tracking and savings goals.";
    a.genres = {"Finance"};
    return a;
}

// Metrics whose jobs are only recorded.
class RecordingMetrics : public MetricsService {
public:
    using MetricsService::MetricsService;
    // Jobs in the order the metrics queue ran them.
    QList<MetricsJob> jobs;

protected:
    // Records the job and ends at once, without touching either client.
    QCoro::Task<void> run(MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching>,
                          Platform::CancellationToken) override {
        jobs << job;
        co_return;
    }
};

// Answers like the scripted client, except that one autocomplete query never
// answers (it waits until its caller gives up).
class OneHangingQuery : public FakeAppStoreSearching {
public:
    OneHangingQuery(std::shared_ptr<Platform::VirtualClock> clock, QString hanging)
        : FakeAppStoreSearching(clock), m_clock(std::move(clock)), m_hanging(std::move(hanging)) {}

    // The hanging term waits an hour on the caller's token, so it ends only by cancellation, and
    // then it throws before reaching the scripted answer; that is why it never counts as an
    // answered hints call.
    QCoro::Task<QStringList> hints(QString term, Storefront storefront, Platform::CancellationToken token) override {
        if (term == m_hanging)
            co_await m_clock->sleep(3600, token);
        co_return co_await FakeAppStoreSearching::hints(std::move(term), std::move(storefront), std::move(token));
    }

private:
    std::shared_ptr<Platform::VirtualClock> m_clock;
    QString m_hanging;
};

class ServiceTest : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    void SetUp() override {
        DiscoveryStoreFixture::SetUp();
        // Both clients need the listing, because app discoveries use one client and seed searches
        // use the other.
        store->setListing(100, lumoListing());
        interactive->setListing(100, lumoListing());
        // The service is built here rather than in a member initializer, so that the base
        // fixture's context is already set up.
        service = std::make_unique<DiscoveryService>(context(), store, interactive, clock);
        service->setAnalytics(analytics.service.get());
        service->setMetrics(&metrics);
    }
    void TearDown() override {
        // The service goes before the fixture's store, and the preview-host variable is cleared so
        // that it cannot leak into the next test.
        service.reset();
        qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    }
    template <typename T>
    T run(QCoro::Task<T> task) {
        return TestSupport::runVirtual(*clock, std::move(task));
    }
    QCoro::Task<void> enqueue(DiscoveryRequest request) { co_await service->queue().enqueue(std::move(request)); }
    // Forced by default, so the freshness of the stored rows does not skip the request.
    DiscoveryRequest appRequest(const QString &code = "us", bool force = true) {
        return DiscoveryRequest{app.persistentID, code, force, std::nullopt};
    }
    // An outcome of the running request: what the last request left behind.
    std::optional<QString> lastError() const { return service->lastError(); }

    std::shared_ptr<FakeAppStoreSearching> store = std::make_shared<FakeAppStoreSearching>(clock);
    std::shared_ptr<FakeAppStoreSearching> interactive = std::make_shared<FakeAppStoreSearching>(clock);
    DiscoveryTest::AnalyticsProbe analytics;
    // The metrics service shares the context, both clients and the clock with the discovery
    // service it receives from.
    RecordingMetrics metrics{context(), store, interactive, clock};
    std::unique_ptr<DiscoveryService> service;
};

} // namespace

TEST_F(ServiceTest, AStorefrontNeedsDiscoveryWithoutSuggestionsOrAfterSevenDays) {
    EXPECT_TRUE(service->needsDiscovery(app, "us"));
    // The dismissed row is the newest, and it still counts for freshness; the row from nine days
    // ago does not make the storefront stale.
    auto row = addSuggestion("budget", "us", {"title"}, 4, clock->now());
    row.isDismissed = true;
    update(row);
    addSuggestion("older", "us", {"title"}, 4, clock->now().addDays(-9));
    // At exactly seven days the storefront still counts as fresh; one second later it needs
    // discovery.
    clock->advance(604800);
    EXPECT_FALSE(service->needsDiscovery(app, "us"));
    EXPECT_FALSE(service->needsDiscovery(app, "US"));
    clock->advance(1);
    EXPECT_TRUE(service->needsDiscovery(app, "us"));
    EXPECT_TRUE(service->needsDiscovery(app, "de"));
}

TEST_F(ServiceTest, DiscoverIfNeededQueuesOnlyWhenTheStorefrontIsStaleAndNeverInThePreviewHost) {
    // With the preview-host variable set, nothing is queued even though the storefront has no
    // rows.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    run(service->discoverIfNeeded(app, "us"));
    EXPECT_EQ(service->queue().generation(), 0);
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");

    // A row two days old keeps "us" fresh, so again nothing is queued.
    addSuggestion("budget", "us", {"title"}, 4, clock->now().addDays(-2));
    run(service->discoverIfNeeded(app, "us"));
    EXPECT_EQ(service->queue().generation(), 0);
    // Queued directly, unforced: the request ends without touching anything.
    QSignalSpy anything(service.get(), &DiscoveryService::activeAppIDChanged);
    // An unforced request on a fresh storefront still makes a drain, so the generation rises, but
    // the request neither becomes active nor looks anything up.
    run(enqueue(appRequest("us", false)));
    EXPECT_EQ(service->queue().generation(), 1);
    EXPECT_EQ(anything.count(), 0);
    EXPECT_EQ(store->callCount(Operation::lookup), 0);

    run(service->discoverIfNeeded(app, "de"));
    ASSERT_EQ(store->callCount(Operation::lookup), 1);
    EXPECT_EQ(store->calls(Operation::lookup)[0].storefront.code(), "de");
    EXPECT_FALSE(suggestions("de").empty());
}

// "us" already has a row and is not queued; "zz" is not a known storefront and is skipped without
// a lookup.
TEST_F(ServiceTest, MissingMarketsAreDiscoveredOneAfterTheOtherAndUnknownCodesSkipped) {
    app.setMarkets({"us", "de", "zz", "fr"});
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    addSuggestion("budget", "us");
    run(service->discoverMissingMarkets(app));
    QStringList looked;
    for (const auto &call : store->calls(Operation::lookup))
        looked << call.storefront.code();
    EXPECT_EQ(looked, (QStringList{"de", "fr"}));
    // The skipped code still takes a drain of its own, so three requests mean generation 3.
    EXPECT_EQ(service->queue().generation(), 3);   // de, zz (skipped), fr: one drain each
    EXPECT_FALSE(suggestions("de").empty());
    EXPECT_FALSE(suggestions("fr").empty());
}

TEST_F(ServiceTest, ASeedIsNormalisedAndSearchedOnTheInteractiveClient) {
    // A seed made only of spaces is dropped before anything is queued.
    run(service->expand("   ", app, "us"));
    EXPECT_EQ(service->queue().generation(), 0);

    interactive->setHints("photo editor", "us", {"photo editor free", "photo editing"});
    // The seed is trimmed, its inner spaces are collapsed and it is lowercased, and "US" counts as
    // "us"; the 27 hints calls are the seed itself plus one query for each letter a to z.
    run(service->expand("  Photo   Editor ", app, "US"));
    EXPECT_EQ(interactive->callCount(Operation::hints), 27);
    EXPECT_EQ(store->callCount(Operation::hints), 0);
    EXPECT_EQ(interactive->calls(Operation::hints)[0].term, "photo editor");
    const auto found = suggestion("photo editor free");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sourcesRaw, QStringList{"autocomplete"});
    // The last stage stays visible after the request ends, while the active app is cleared.
    EXPECT_EQ(service->stage(), DiscoveryStage::combining());   // kept after the request
    EXPECT_FALSE(service->activeAppID());

    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "discovery_completed");
    EXPECT_EQ(events[0].params["kind"], "search");
    EXPECT_EQ(events[0].params["market"], "us");
    EXPECT_GE(events[0].params["candidates"].toInt(), 1);
}

TEST_F(ServiceTest, ProgressCountersOnlyGrowAndCompletedNeverPassesTotal) {
    // Holding the client keeps the request waiting at its lookup, so the progress can be driven by
    // hand.
    store->hold();
    enqueue(appRequest());
    Platform::VirtualClock::drainEvents();
    ASSERT_TRUE(service->isDiscovering(app.persistentID));
    EXPECT_EQ(service->activeStorefrontCode(), "us");
    // A done count above the planned count is clamped: 12 of 10 reads as 10 of 10.
    service->report(12, 10, DiscoveryStage::asking(), app.persistentID);
    EXPECT_EQ(service->progress(app.persistentID), std::make_pair(10, 10));

    const struct {
        int done, planned, completed, total;
    } steps[] = {{2, 20, 10, 20}, {15, 8, 15, 20}, {25, 25, 25, 25}, {7, 25, 25, 25}};
    for (const auto &s : steps) {
        service->report(s.done, s.planned, DiscoveryStage::expanding("budget"), app.persistentID);
        EXPECT_EQ(service->progress(app.persistentID), std::make_pair(s.completed, s.total)) << s.done << "/" << s.planned;
    }
    EXPECT_EQ(service->fraction(), 1.0);
    EXPECT_EQ(service->stage(), DiscoveryStage::expanding("budget"));
    EXPECT_EQ(service->stage().label(), QString::fromUtf8("Expanding \u2018budget\u2019"));

    // Another app's report changes nothing, not even the time of the last progress.
    const QDateTime before = service->lastProgressAt();
    clock->advance(5);
    // Reports that carry another app's id are ignored entirely.
    service->report(30, 40, DiscoveryStage::mining(), app.persistentID + 1);
    EXPECT_EQ(service->progress(app.persistentID), std::make_pair(25, 25));
    EXPECT_EQ(service->lastProgressAt(), before);
    EXPECT_FALSE(service->progress(app.persistentID + 1));
    // Releasing the held client and running a second request lets the held request finish within
    // the same drain before the test ends.
    store->releaseHeld();
    run(enqueue(appRequest()));
}

TEST_F(ServiceTest, ARequestStallsAfterThreeSecondsWithoutProgress) {
    EXPECT_FALSE(service->isStalled());
    clock->advance(3600);
    EXPECT_FALSE(service->isStalled());   // idle, however old the last progress

    store->hold();
    enqueue(appRequest());
    Platform::VirtualClock::drainEvents();
    // Before any report, reading the app's page counts as one planned step.
    EXPECT_EQ(service->progress(app.persistentID), std::make_pair(0, 1));   // reading the app's page
    service->report(1, 3, DiscoveryStage::asking(), app.persistentID);
    // Exactly three seconds without progress is not a stall; 3.1 seconds is, and the next report
    // clears it.
    clock->advance(3.0);
    EXPECT_FALSE(service->isStalled());
    clock->advance(0.1);
    EXPECT_TRUE(service->isStalled());
    service->report(2, 3, DiscoveryStage::asking(), app.persistentID);
    EXPECT_FALSE(service->isStalled());
    store->releaseHeld();
    run(enqueue(appRequest()));
}

TEST_F(ServiceTest, AnAppDiscoveryAsksMetricsForTheBestUnmeasuredSuggestionsOfItsMarket) {
    // A row of another market, which must not be picked for measuring.
    addSuggestion("old german", "de");
    run(enqueue(appRequest("US")));
    ASSERT_FALSE(suggestions("us").empty());
    Platform::VirtualClock::drainEvents();
    run(metrics.enqueue(MetricsJob::facts(app.persistentID), true));   // waits out the follow-up
    ASSERT_GE(metrics.jobs.size(), 1);
    // The analysis job asks for between one and ten suggestions, all of the discovered market.
    const MetricsJob &analysis = metrics.jobs.front();
    EXPECT_EQ(analysis.kind, MetricsJob::Kind::analyze);
    EXPECT_GE(analysis.suggestionIDs.size(), 1);
    EXPECT_LE(analysis.suggestionIDs.size(), 10);
    for (const PersistentID id : analysis.suggestionIDs)
        EXPECT_EQ(StoreTest::read(context().fetch<KeywordSuggestion>(id))->storefrontCode, "us");

    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params["kind"], "app");
    EXPECT_EQ(events[0].params["market"], "us");
    EXPECT_EQ(events[0].params["candidates"].toInt(), int(suggestions("us").size()));
}

TEST_F(ServiceTest, ASeedSearchThatFindsNothingNewAsksForNoMeasuring) {
    // A nonsense seed finds no hints: the request ends with the "nothing new" sentence and an
    // event with zero candidates, and no metrics job is queued.
    run(service->expand("zzzz", app, "us"));
    EXPECT_EQ(lastError(), "The App Store suggests nothing new around that term. Try a shorter one.");
    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params["candidates"].toInt(), 0);
    Platform::VirtualClock::drainEvents();
    EXPECT_TRUE(metrics.jobs.isEmpty());
}

TEST_F(ServiceTest, ASeedSearchIsCutOffAfterTwentySecondsKeepingWhatItStored) {
    interactive->setHints("budget", "us", {"budget tracker"});
    // Each answer takes 30 seconds, longer than the seed search's 20-second bound, so the search
    // ends at second 20 with the "slow" sentence.
    interactive->setDelay(30);
    run(service->expand("budget", app, "us"));
    EXPECT_EQ(lastError(), "The App Store is slow right now. Vemra kept what arrived.");
    EXPECT_NEAR(clock->uptime(), 20.0, 0.001);
    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params["candidates"].toInt(), 0);
    Platform::VirtualClock::drainEvents();
    EXPECT_TRUE(metrics.jobs.isEmpty());
    EXPECT_FALSE(service->activeAppID());
}

TEST_F(ServiceTest, ACancelledSeedSearchEndsWithoutASentenceOrEvent) {
    interactive->setDelay(30);
    auto search = service->expand("budget", app, "us");
    clock->advance(5);
    // Cancelling at second 5, before the bound, ends the search without a sentence and without an
    // event.
    service->cancel(app.persistentID);
    run(std::move(search));
    EXPECT_EQ(lastError(), std::nullopt);   // not the "slow" sentence: the bound was not reached
    EXPECT_LT(clock->uptime(), 20.0);
    EXPECT_FALSE(service->activeAppID());
    EXPECT_TRUE(analytics.events().isEmpty());
}

TEST_F(ServiceTest, CancellingAnAppStopsOnlyItsOwnRequests) {
    auto other = addApp(200);
    store->setListing(200, lumoListing());
    store->hold();
    // Queued in order: app 100 in "us" (held, so it runs), app 200 in "us", then app 100 in "de".
    enqueue(appRequest("us"));
    bool otherDone = false;
    auto otherCaller = [&]() -> QCoro::Task<void> {
        DiscoveryRequest request{other.persistentID, "us", true, std::nullopt};
        co_await service->queue().enqueue(std::move(request));
        otherDone = true;
    };
    otherCaller();
    enqueue(appRequest("de"));
    Platform::VirtualClock::drainEvents();
    ASSERT_TRUE(service->isDiscovering(app.persistentID));

    // Not the active app: only its waiting requests go.
    service->cancel(other.persistentID + 1000);
    EXPECT_EQ(service->queue().pending().size(), 2);

    // Cancelling app 100 stops its running "us" request and drops its "de" entry, so only app
    // 200's entry remains.
    service->cancel(app.persistentID);
    EXPECT_EQ(service->queue().pending().size(), 1);
    store->releaseHeld();
    // Advances virtual time one second at a time until app 200's request has ended.
    TestSupport::runVirtual(*clock, [&]() -> QCoro::Task<void> {
        const Platform::CancellationToken never;
        while (!otherDone)
            co_await clock->sleep(1, never);
    }());
    EXPECT_TRUE(otherDone);
    EXPECT_FALSE(StoreTest::read(context().suggestions(other.persistentID, "us")).empty());
    EXPECT_TRUE(suggestions("us").empty());
    EXPECT_TRUE(suggestions("de").empty());
    // Only the other app's discovery completed.
    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "discovery_completed");
    Platform::VirtualClock::drainEvents();
    // Every metrics job that was queued belongs to app 200, the only discovery that completed.
    for (const MetricsJob &job : metrics.jobs)
        EXPECT_EQ(job.appID, other.persistentID);
}

TEST_F(ServiceTest, RequestsForAGoneAppOrAnUnknownMarketAreSkipped) {
    auto other = addApp(200);
    store->setListing(200, lumoListing());
    store->hold();
    enqueue(appRequest("us"));
    enqueue(DiscoveryRequest{other.persistentID, "us", true, std::nullopt});
    enqueue(appRequest("zz"));
    enqueue(appRequest("de"));
    Platform::VirtualClock::drainEvents();
    // App 200 is removed while its request waits, so that request is skipped without a lookup, as
    // is the unknown "zz".
    ASSERT_TRUE(StoreTest::removeSaved(context(), other));
    store->releaseHeld();
    run(enqueue(appRequest("fr")));
    QStringList looked;
    for (const auto &call : store->calls(Operation::lookup))
        looked << QString::number(call.id) + call.storefront.code();
    // The lookups keep the queue's order: app 100 in "us", "de" and "fr".
    EXPECT_EQ(looked, (QStringList{"100us", "100de", "100fr"}));
}

TEST_F(ServiceTest, SearchedTermsAreStoredOncePerMarketWithTheirEvent) {
    EXPECT_FALSE(service->addTerm("   ", app, "us"));
    // The term is normalised the same way as a seed, and the market is lowercased.
    auto first = service->addTerm("Budget App", app, "US");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->term, "budget app");
    EXPECT_EQ(first->storefrontCode, "us");
    // The silent variant finds the same row despite the extra spaces, and it sends no event, as
    // the list of events below shows.
    auto again = service->addTermSilently("budget   app", app, "us");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->persistentID, first->persistentID);
    EXPECT_EQ(suggestions("us").size(), 1u);

    service->dismiss(*again);
    EXPECT_TRUE(suggestion("budget app")->isDismissed);
    // Adding a dismissed term again brings it back undismissed and sends a second keyword_checked
    // event.
    EXPECT_TRUE(service->addTerm("budget app", app, "us"));
    EXPECT_FALSE(suggestion("budget app")->isDismissed);

    const auto events = analytics.events();
    QStringList seen;
    for (const auto &e : events)
        seen << e.name + ":" + e.params["market"].toString();
    // The dismissal event carries no market parameter, so its market reads as an empty string.
    EXPECT_EQ(seen, (QStringList{"keyword_checked:us", "suggestion_dismissed:", "keyword_checked:us"}));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ServiceTest, TrackingPromotesSuggestionsAndNothingForAnEmptyList) {
    // An empty selection creates nothing.
    EXPECT_TRUE(service->track({}, app, KeywordsAddedSource::discovery).created.empty());
    const auto yoga = addSuggestion("yoga");
    const auto pilates = addSuggestion("pilates");
    addKeyword(app, "pilates");
    // "pilates" is already a keyword, so only "yoga" becomes a new keyword with a stored id; both
    // suggestions leave the list.
    const auto created = service->track({yoga, pilates}, app, KeywordsAddedSource::discovery).created;
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].term, "yoga");
    EXPECT_NE(created[0].persistentID, 0);
    EXPECT_TRUE(suggestions().empty());
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ServiceTest, AFailedSaveIsReportedAndNothingIsHandedBackAsStored) {
    TestSupport::LogCapture logs;
    const auto yoga = addSuggestion("yoga");
    {
        // While the write lock is held every save fails; clearing the error between the two calls
        // shows that track sets the sentence itself.
        StoreTest::WriteLockHolder lock(context(), path);
        EXPECT_FALSE(service->addTerm("budget", app, "us"));
        EXPECT_EQ(lastError(), "The suggestions could not be saved.");
        service->clearLastError();
        EXPECT_TRUE(service->track({yoga}, app, KeywordsAddedSource::discovery).created.empty());
        EXPECT_EQ(lastError(), "The suggestions could not be saved.");
    }
    // Neither the added term nor the tracked keyword was kept, and no event was sent.
    EXPECT_EQ(terms(), QStringList{"yoga"});
    EXPECT_TRUE(StoreTest::read(context().keywords(app.persistentID)).empty());
    EXPECT_TRUE(logs.texts("discovery").first().startsWith("Suggestions could not be saved: "));
    EXPECT_TRUE(analytics.events().isEmpty());
}

TEST_F(ServiceTest, ATermTypedWhileADiscoveryRunsOutlivesItsFinalList) {
    store->hold();
    enqueue(appRequest("us"));
    Platform::VirtualClock::drainEvents();
    ASSERT_TRUE(service->isDiscovering(app.persistentID));
    // Onboarding's keywords step: the user types a term of their own and picks it.
    ASSERT_TRUE(service->addTermSilently("my own words", app, "us"));
    store->releaseHeld();
    run(enqueue(appRequest("us")));   // joins the running request's drain

    const auto own = suggestion("my own words");
    ASSERT_TRUE(own);
    // The final list marks the typed row stale instead of removing it, and the row is still
    // offered among the open suggestions.
    EXPECT_TRUE(own->isStale);
    EXPECT_EQ(own->sourcesRaw, QStringList{"search"});
    QStringList offered;
    for (const KeywordSuggestion &open : StoreTest::read(app.openSuggestions(context(), "us")))
        offered << open.term;
    EXPECT_TRUE(offered.contains("my own words"));
}

TEST_F(ServiceTest, ADiscoveryWhoseRequestsAllFailedLeavesItsMarketInNeedOfDiscovery) {
    QTemporaryDir folder;
    // Defaults in a temporary file, so the failure mark can be read back by a second service.
    Platform::UserDefaults defaults(folder.filePath("defaults.ini"));
    service->setDefaults(&defaults);
    // Only hints and rankings fail; the lookup still succeeds, so the listing's own words are
    // stored.
    store->fail(Operation::hints, AppStoreClient::AppStoreClientError::httpStatus(503));
    store->fail(Operation::ranking, AppStoreClient::AppStoreClientError::httpStatus(503));
    run(enqueue(appRequest("us")));
    EXPECT_EQ(lastError(), "The App Store did not answer, so there are no suggestions yet. Vemra tries again later.");
    EXPECT_FALSE(suggestions().empty());   // the listing's own words, stored while it ran
    // Rows exist, yet the storefront still needs discovery, and a service built afresh on the same
    // defaults agrees.
    EXPECT_TRUE(service->needsDiscovery(app, "us"));
    {
        // Also after a restart.
        DiscoveryService restarted(context(), store, interactive, clock);
        restarted.setDefaults(&defaults);
        EXPECT_TRUE(restarted.needsDiscovery(app, "us"));
    }

    // The retry the sentence promises comes with the next check.
    store->clearErrors();
    store->clearCalls();
    // The next check, with the errors cleared, looks the app up again and clears the mark for this
    // service and for a fresh one.
    run(service->discoverIfNeeded(app, "us"));
    EXPECT_EQ(store->callCount(Operation::lookup), 1);
    EXPECT_EQ(lastError(), std::nullopt);
    EXPECT_FALSE(service->needsDiscovery(app, "us"));
    DiscoveryService restarted(context(), store, interactive, clock);
    restarted.setDefaults(&defaults);
    EXPECT_FALSE(restarted.needsDiscovery(app, "us"));
}

// Cut off by the 20-second bound, a seed search keeps the answers that came
// (the sentence says so); stopped by the user, it keeps none of them.
TEST_F(ServiceTest, ASeedSearchCutOffByItsBoundKeepsTheAnswersThatArrived) {
    for (const bool byUser : {false, true}) {
        SCOPED_TRACE(byUser ? "cancelled" : "cut off");
        // "budget z" is the one query of the 27 that hangs.
        auto slow = std::make_shared<OneHangingQuery>(clock, "budget z");
        slow->setHints("budget", "us", {"budget tracker"});
        slow->setHints("budget a", "us", {"budget app"});
        DiscoveryService bounded(context(), store, slow, clock);
        const double start = clock->uptime();
        auto search = bounded.expand("budget", app, "us");
        if (byUser) {
            clock->advance(5);
            bounded.cancel(app.persistentID);
        }
        run(std::move(search));
        // The seed and 25 of the 26 letter queries answered; the hanging one never counts.
        EXPECT_EQ(slow->callCount(Operation::hints), 26);   // every query but the hanging one answered
        if (byUser) {
            EXPECT_EQ(bounded.lastError(), std::nullopt);
            // Stopped by the user, nothing of the answers that arrived is kept.
            EXPECT_TRUE(suggestions().empty());
            continue;
        }
        EXPECT_NEAR(clock->uptime() - start, 20.0, 0.001);
        EXPECT_EQ(bounded.lastError(), "The App Store is slow right now. Vemra kept what arrived.");
        QStringList kept = terms();
        kept.sort();
        ASSERT_EQ(kept, (QStringList{"budget app", "budget tracker"}));
        EXPECT_EQ(suggestion("budget app")->sourcesRaw, QStringList{"autocomplete"});
        // Removes the kept rows, so the cancelled pass starts from an empty store.
        for (const KeywordSuggestion &row : suggestions())
            ASSERT_TRUE(StoreTest::removeSaved(context(), row));
    }
}

// A failed read is reported like a failed save, and never taken for "no
// discovery needed" or "nothing new".
TEST_F(ServiceTest, AFailedReadIsReportedAndNeverTakenForNothingToDo) {
    TestSupport::LogCapture logs;
    const auto yoga = addSuggestion("yoga", "us", {"title"}, 4, clock->now());
    struct Case {
        const char *name;
        const char *refusedTable;   // every table when null
        std::function<void()> act;
    };
    const Case cases[] = {
        {"addTerm", nullptr, [&] { EXPECT_FALSE(service->addTerm("budget", app, "us")); }},
        {"track", nullptr,
         [&] { EXPECT_TRUE(service->track({yoga}, app, KeywordsAddedSource::discovery).created.empty()); }},
        {"dismiss", nullptr, [&] { service->dismiss(yoga); }},
        {"needsDiscovery", nullptr, [&] { EXPECT_TRUE(service->needsDiscovery(app, "us")); }},
        {"app discovery", nullptr, [&] { run(enqueue(appRequest("us"))); }},
        {"seed search", "ZKEYWORDSUGGESTION", [&] { run(service->expand("budget", app, "us")); }},
    };
    // Each case starts with no error, so the sentence it expects comes from that case alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->clearLastError();
        {
            // The refusal lasts only for the act; the seed search refuses just the suggestion
            // table.
            StoreTest::RefusedReads refused(context(), c.refusedTable);
            c.act();
        }
        EXPECT_EQ(lastError(), "The suggestions could not be read.");
    }
    // No case changed the stored row: it is neither removed nor dismissed.
    EXPECT_EQ(terms(), QStringList{"yoga"});
    EXPECT_FALSE(suggestion("yoga")->isDismissed);
    EXPECT_TRUE(logs.texts("discovery").first().startsWith("Suggestions could not be read: "));
}

// What a seed search's expansion brings is the App Store's offer, not the
// user's: the next app discovery that no longer finds it retires it like any
// discovered row. The searched term itself stays (stale), and nothing stale is
// sent to be measured.
TEST_F(ServiceTest, ASeedSearchsExpansionRetiresWithTheNextDiscoveryWhileTheSearchedTermStays) {
    // Every query answers: "yoga" offers itself, "yoga a" … "yoga z" one term each.
    interactive->setHintsHandler([](const QString &query, const AppStoreClient::Storefront &) {
        // "yoga" offers itself and every letter query offers one term, for example "yoga a"
        // becomes "yoga air", which makes 27 rows.
        return QStringList{query == "yoga" ? query : query + "ir"};
    });
    run(service->expand("yoga", app, "us"));
    ASSERT_EQ(suggestions().size(), 27u);
    EXPECT_EQ(suggestion("yoga")->sourcesRaw, (QStringList{"autocomplete", "search"}));
    EXPECT_EQ(suggestion("yoga air")->sourcesRaw, QStringList{"autocomplete"});

    Platform::VirtualClock::drainEvents();
    // Clearing the jobs after the seed search's follow-up leaves only those of the app discovery.
    run(metrics.enqueue(MetricsJob::facts(app.persistentID), true));   // waits out the search's follow-up
    metrics.jobs.clear();
    run(enqueue(appRequest()));
    Platform::VirtualClock::drainEvents();
    run(metrics.enqueue(MetricsJob::facts(app.persistentID), true));

    QStringList expansionLeft;
    for (const KeywordSuggestion &row : suggestions())
        if (row.term.startsWith("yoga "))
            expansionLeft << row.term;
    // The app discovery offered none of the expansion's terms, so each of them was retired.
    EXPECT_EQ(expansionLeft, QStringList{});
    const auto searched = suggestion("yoga");
    ASSERT_TRUE(searched);
    EXPECT_TRUE(searched->isStale);

    int measured = 0;
    for (const MetricsJob &job : metrics.jobs)
        for (const PersistentID id : job.suggestionIDs) {
            const auto row = StoreTest::read(context().fetch<KeywordSuggestion>(id));
            ASSERT_TRUE(row);
            // Stale rows are never among the suggestions sent to be measured.
            EXPECT_FALSE(row->isStale) << row->term.toStdString();
            ++measured;
        }
    EXPECT_GE(measured, 1);
}

// Whatever escapes a request (here an observer of its progress that throws),
// the service does not stay busy with it: it is idle again and the next
// request runs.
TEST_F(ServiceTest, ARequestThatThrowsLeavesTheServiceIdleForTheNext) {
    TestSupport::LogCapture logs;
    for (const bool seedSearch : {false, true}) {
        SCOPED_TRACE(seedSearch ? "seed search" : "app discovery");
        bool armed = true;
        // The observer throws on the first stage change only; std::exchange clears the flag as it
        // tests it.
        const auto connection = QObject::connect(service.get(), &DiscoveryService::stageChanged, [&armed] {
            if (std::exchange(armed, false))
                throw std::runtime_error("observer failed");
        });
        const DiscoveryRequest request =
            seedSearch ? DiscoveryRequest{app.persistentID, "us", true, QString("budget")} : appRequest();
        FakeAppStoreSearching &client = seedSearch ? *interactive : *store;
        const Operation first = seedSearch ? Operation::hints : Operation::lookup;
        const int before = client.callCount(first);

        run(enqueue(request));
        EXPECT_FALSE(armed);
        EXPECT_FALSE(service->activeAppID());
        EXPECT_FALSE(service->activeStorefrontCode());
        EXPECT_FALSE(service->activeSeed());
        EXPECT_EQ(service->progress(app.persistentID), std::nullopt);
        // It threw before the first client call: a lookup for an app discovery, a hints query for
        // a seed search.
        EXPECT_EQ(client.callCount(first), before);   // it threw before asking anything

        // The same request runs again and reaches the client, so the service was not left busy.
        run(enqueue(request));
        EXPECT_GT(client.callCount(first), before);
        EXPECT_FALSE(service->activeAppID());
        QObject::disconnect(connection);
    }
    EXPECT_TRUE(logs.texts("discovery").contains("Discovery request failed: observer failed"));
}
// The rows a discovery meets, and a tracking client whose expansion queries for
// the letter a offer "<seed> app" and whose query "expense z" answers only when
// its caller gives up (when `hangs`).
class RetiringTest : public ServiceTest {
protected:
    struct Fate {
        QString term;
        bool kept;
        bool stale;
    };

    void addRows() {
        // Forty unmeasured rows that no discovery finds, so that losing them would show in the
        // count.
        for (int i = 0; i < 40; ++i)
            addSuggestion(QString("old idea %1").arg(i));
        measure(addSuggestion("old measured"));
        auto dismissed = addSuggestion("old dismissed");
        dismissed.isDismissed = true;
        update(dismissed);
        addSuggestion("expense app");             // only the expansion finds it
        measure(addSuggestion("finance app"));    // the same, measured
        addSuggestion("old typed", "us", {"search"});
        addSuggestion("old tracked");
        addKeyword(app, "old tracked");
        addSuggestion("savings");                 // the discoverer finds it
    }
    void measure(KeywordSuggestion row) {
        // A difficulty marks the row as measured.
        row.difficulty = 40;
        update(row);
    }
    std::shared_ptr<OneHangingQuery> client(bool hangs) {
        auto client = std::make_shared<OneHangingQuery>(clock, hangs ? "expense z" : "");
        client->setListing(100, lumoListing());
        client->setHintsHandler([](const QString &query, const AppStoreClient::Storefront &) {
            // Only letter-"a" queries answer, with the query plus "pp": "expense a" becomes
            // "expense app" and "lumo a" becomes "lumo app".
            return query.endsWith(" a") ? QStringList{query + "pp"} : QStringList{};
        });
        return client;
    }
    // The fewest rows of the storefront seen at any progress report of a running request.
    void watchRows(DiscoveryService &discovery) {
        fewest = int(suggestions().size());
        QObject::connect(&discovery, &DiscoveryService::completedRequestsChanged, [this, &discovery] {
            if (discovery.activeAppID())
                fewest = std::min(fewest, int(suggestions().size()));
        });
    }
    int fewest = 0;
};

// A discovery cancelled while it expands has not seen its whole list: it
// retires nothing, the rows never drop below what was there, and the
// storefront still needs a discovery.
TEST_F(RetiringTest, ADiscoveryCancelledDuringItsExpansionRetiresNothing) {
    addRows();
    const QStringList before = terms();
    auto slow = client(true);
    DiscoveryService discovery(context(), slow, interactive, clock);
    watchRows(discovery);
    auto running = discovery.queue().enqueue(appRequest());
    // Waits until the expansion has answered every query except the hanging "expense z".
    ASSERT_TRUE(TestSupport::spinUntil([&] {
        return discovery.stage().kind == DiscoveryStage::Kind::expanding &&
               discovery.completedRequests() == discovery.totalRequests() - 1;   // all but "expense z"
    }));
    EXPECT_EQ(discovery.stage(), DiscoveryStage::expanding("lumo"));
    EXPECT_GE(fewest, int(before.size()));
    // Cancelled before the whole list is known, the run retires nothing, and every earlier row
    // stays and is not stale.
    discovery.cancel(app.persistentID);
    run(std::move(running));

    EXPECT_FALSE(discovery.activeAppID());
    EXPECT_GE(fewest, int(before.size()));
    const QStringList after = terms();
    for (const QString &term : before) {
        SCOPED_TRACE(term.toStdString());
        ASSERT_TRUE(after.contains(term));
        EXPECT_FALSE(suggestion(term)->isStale);
    }
    // An interrupted run leaves the storefront in need of discovery.
    EXPECT_TRUE(discovery.needsDiscovery(app, "us"));
}

// Once the whole list is known (the discoverer's and the expansion's), the
// rows neither holds are retired, exactly as if the discoverer's list had
// retired them before the expansion merged its own; until then no row goes.
TEST_F(RetiringTest, ACompletedDiscoveryRetiresWhatItsWholeListLacks) {
    addRows();
    const int before = int(suggestions().size());
    DiscoveryService discovery(context(), client(false), interactive, clock);
    watchRows(discovery);
    run(discovery.queue().enqueue(appRequest()));
    // Even during the run, the count never fell below the starting rows.
    EXPECT_GE(fewest, before);
    EXPECT_EQ(discovery.lastError(), std::nullopt);
    EXPECT_FALSE(discovery.needsDiscovery(app, "us"));

    // Unmeasured rows that neither list found are deleted; measured ones and the user's own term
    // stay but are marked stale; dismissed rows are untouched.
    const Fate expected[] = {
        {"old idea 0", false, false},   // unmeasured, found by neither
        {"old idea 39", false, false},
        {"old tracked", false, false},  // tracked meanwhile
        {"old measured", true, true},   // measured, found by neither
        {"old typed", true, true},      // the user's own term
        {"old dismissed", true, false}, // dismissed rows are left alone
        {"expense app", true, false},   // the expansion found it
        {"finance app", true, false},
        {"savings", true, false},       // the discoverer found it
        {"lumo app", true, false},      // new from the expansion
    };
    for (const Fate &fate : expected) {
        SCOPED_TRACE(fate.term.toStdString());
        const auto row = suggestion(fate.term);
        ASSERT_EQ(row.has_value(), fate.kept);
        if (row) {
            EXPECT_EQ(row->isStale, fate.stale);
        }
    }
    EXPECT_TRUE(suggestion("old dismissed")->isDismissed);
}
