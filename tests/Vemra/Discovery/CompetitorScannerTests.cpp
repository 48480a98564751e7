// The competitor listing terms, and the competitor scan against a scripted
// App Store and an on-disk store.
#include "Vemra/Discovery/CompetitorScanner.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "DiscoveryTestSupport.h"
#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Tracking/RankingCache.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>

using namespace Vemra;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Builds a summary with only name, developer and optional subtitle set, the only fields these
// tests fill in.
AppStoreClient::AppSummary listing(const QString &name, const QString &developer,
                                   std::optional<QString> subtitle = std::nullopt) {
    AppStoreClient::AppSummary a;
    a.name = name;
    a.developer = developer;
    a.subtitle = std::move(subtitle);
    return a;
}

// Adds a scanner wired to a scripted App Store, a ranking cache and an analytics probe on top of
// the discovery store fixture.
class ScannerTest : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    void SetUp() override {
        DiscoveryStoreFixture::SetUp();
        // Analytics and cache are attached before any scan, so completion events and fetched
        // rankings can be observed.
        scanner.setAnalytics(analytics.service.get());
        scanner.setRankingCache(&rankingCache);
        // Every ranking request succeeds with apps 11, 12 and 13, their names prefixed by the
        // term, 5000 ratings each and a total of 300, stamped with the virtual clock's time.
        store->setRankingHandler([this](const QString &term, const AppStoreClient::Storefront &storefront) {
            AppStoreClient::SearchRanking ranking;
            ranking.term = term;
            ranking.storefront = storefront;
            ranking.fetchedAt = clock->now();
            for (qint64 id : {11, 12, 13}) {
                auto listing = TestSupport::FakeAppStoreSearching::listing(id);
                listing.name = term + " " + listing.name;
                listing.ratingCount = 5000;
                ranking.appIDs << id;
                ranking.apps.insert(id, listing);
            }
            ranking.totalCount = 300;
            return ranking;
        });
    }
    // Saves the competitor row under the app, then appends its id to the app's competitorIDs and
    // saves the app too; a failing ASSERT here leaves only this helper, not the test.
    void addCompetitor(qint64 id, const QString &name, const QString &developer = "Maker",
                       std::optional<QString> subtitle = std::nullopt) {
        CompetitorApp row(id, name, developer, std::move(subtitle), std::nullopt, clock->now());
        row.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), row));
        app.competitorIDs << id;
        ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    }
    // Runs the scan request to completion on the virtual clock, so store delays pass without real
    // waiting.
    void scan(const AppStoreClient::Storefront &market = AppStoreClient::Storefronts::unitedStates()) {
        TestSupport::runVirtual(*clock, scanner.requestScan(app.persistentID, market));
    }
    // The terms sent to the ranking endpoint, in the order they were asked.
    QStringList asked() const {
        QStringList out;
        for (const auto &call : store->calls(Operation::ranking))
            out << call.term;
        return out;
    }
    // A us ranking fetched secondsAgo before now that lists only app 77, used to seed the cache.
    AppStoreClient::SearchRanking cachedRanking(const QString &term, double secondsAgo) {
        AppStoreClient::SearchRanking ranking;
        ranking.term = term;
        ranking.storefront = AppStoreClient::Storefronts::unitedStates();
        // Seconds become negative milliseconds: 899 gives −899000.
        ranking.fetchedAt = clock->now().addMSecs(qint64(-secondsAgo * 1000));
        ranking.appIDs = {77};
        auto listing = TestSupport::FakeAppStoreSearching::listing(77);
        ranking.apps.insert(77, listing);
        ranking.totalCount = 1;
        return ranking;
    }

    // Members are built in declaration order, so the store exists before the scanner that takes
    // it; it shares the fixture clock so its delays advance virtual time.
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    RankingCache rankingCache;
    DiscoveryTest::AnalyticsProbe analytics;
    CompetitorScanner scanner{context(), store, clock};
};

} // namespace

TEST(CompetitorTerms, CountEachCompetitorOnceAndDropBrandWordsOfEveryone) {
    // Without competitors there is nothing to count, whatever the app's own listing.
    EXPECT_TRUE(CompetitorScanner::competitorTerms({}, listing("Photo Editor", "Me")).isEmpty());

    // The developer word "acme" is dropped along with every pair holding it; the remaining single
    // words and adjacent pairs come back alphabetically.
    EXPECT_EQ(CompetitorScanner::competitorTerms({listing("Acme Photo Editor", "Acme Inc")}, std::nullopt),
              (QStringList{"editor", "photo", "photo editor"}));

    const QList<AppStoreClient::AppSummary> three{listing("Photo Editor Studio", "Alpha"), listing("Best Photo Editor", "Beta"),
                                  listing("Collage Maker", "Gamma", "Collage photo")};
    // Ordered by how many competitors use a term, then alphabetically: photo in all three (the
    // third through its subtitle), editor and photo editor in two, the rest in one; no three-word
    // phrase appears.
    EXPECT_EQ(CompetitorScanner::competitorTerms(three, std::nullopt),
              (QStringList{"photo", "editor", "photo editor", "collage", "collage maker", "collage photo",
                           "editor studio", "maker", "studio"}));

    // A phrase in the name and the subtitle of one competitor counts once.
    EXPECT_EQ(CompetitorScanner::competitorTerms({listing("Yoga Flow", "One", "Yoga flow daily"),
                                                  listing("Daily Yoga", "Two")},
                                                 std::nullopt),
              (QStringList{"daily", "yoga", "daily yoga", "flow", "flow daily", "yoga flow"}));

    // One competitor's developer removes its words from every competitor; so do the user's own brand words.
    const QList<AppStoreClient::AppSummary> lumen{listing("Lumen Notes", "Lumen Labs"), listing("Notes Lumen Sync", "Other Co")};
    // "lumen" is the first developer's word and "sync" a word of the user's own name, so every
    // phrase holding either is dropped and only "notes" remains.
    EXPECT_EQ(CompetitorScanner::competitorTerms(lumen, listing("Quick: Sync", "Me")), (QStringList{"notes"}));
    // A name of brand words only, without subtitle, adds nothing.
    EXPECT_TRUE(CompetitorScanner::competitorTerms({listing("Acme", "Acme Inc")}, std::nullopt).isEmpty());

    // Only whole words match: "acmes" is not "acme", and an empty phrase holds no word.
    EXPECT_TRUE(CompetitorScanner::containsBrandToken("photo acme", {"acme"}));
    EXPECT_FALSE(CompetitorScanner::containsBrandToken("photo acmes", {"acme"}));
    EXPECT_FALSE(CompetitorScanner::containsBrandToken("", {"acme"}));
}

// The only suggestion is dismissed and there are no keywords or competitors, so the scan stops
// before any request, progress signal or event and names the storefront's country in English.
TEST_F(ScannerTest, NothingToCheckSaysSoWithTheCountrysEnglishName) {
    QSignalSpy progress(&scanner, &CompetitorScanner::totalChanged);
    auto dismissed = addSuggestion("dismissed");
    dismissed.isDismissed = true;
    update(dismissed);
    scan();
    EXPECT_EQ(scanner.lastError(),
              "Nothing left to check in United States. Pick more competitors or research more keywords first.");
    // A code with no known country name is shown upper-cased.
    scan(AppStoreClient::Storefront("xx", "", "en-xx"));
    EXPECT_EQ(scanner.lastError(), "Nothing left to check in XX. Pick more competitors or research more keywords first.");
    EXPECT_EQ(store->calls().size(), 0);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_TRUE(analytics.events().isEmpty());
    EXPECT_FALSE(scanner.isBusy());
}

TEST_F(ScannerTest, TakesTwentyListingTermsThenTrackedThenResearchedUpToThirty) {
    // Five competitors of five phrases each: 25 listing terms.
    const QStringList words{"alpha bravo charlie", "delta echo foxtrot", "golf hotel india", "juliet kilo lima",
                            "mike november oscar"};
    // Each competitor name has three words, giving three words and two pairs: 25 terms.
    for (int i = 0; i < words.size(); ++i)
        addCompetitor(500 + i, words[i]);
    // The expected listing order comes from competitorTerms over the stored competitors, with the
    // app's own summary as the brand words to drop.
    const QStringList listing = CompetitorScanner::competitorTerms(StoreTest::read(app.competitorSummaries(context())),
                                                                   app.summary());
    ASSERT_EQ(listing.size(), 25);
    for (const QString &term : QStringList{"tracked one", "tracked two", "tracked three", "tracked four", "tracked five"})
        addKeyword(app, term);
    // A de keyword is not part of a us scan.
    addKeyword(app, "elsewhere", "de");
    for (int i = 0; i < 10; ++i)
        addSuggestion(QStringLiteral("researched %1").arg(QChar(u'a' + i)), "us", {"title"}, 10 - i);
    // Despite the top score this brand-like suggestion is not picked, nor is the German one for a
    // us scan.
    auto brand = addSuggestion("brand thing", "us", {"title"}, 99);
    brand.isBrandLike = true;
    update(brand);
    addSuggestion("german idea", "de", {"title"}, 99);

    // The upper-case market code is accepted; the first 20 of the 25 listing terms come first,
    // then all five tracked terms, then the five best researched ones, reaching the cap of 30.
    const QStringList jobs = scanner.jobs(app, "US");
    ASSERT_EQ(jobs.size(), 30);
    EXPECT_EQ(jobs.mid(0, 20), listing.mid(0, 20));
    EXPECT_EQ(jobs.mid(20, 5),
              (QStringList{"tracked one", "tracked two", "tracked three", "tracked four", "tracked five"}));
    EXPECT_EQ(jobs.mid(25), (QStringList{"researched a", "researched b", "researched c", "researched d", "researched e"}));
}

TEST_F(ScannerTest, ATermIsScannedOnceAtItsFirstPlaceAndFreshListsAreLeftOut) {
    // The competitor gives editor, photo and photo editor; "photo editor" is also tracked and
    // suggested but scanned once, at its listing place.
    addCompetitor(500, "Photo Editor", "Acme");
    addKeyword(app, "photo editor");
    addSuggestion("photo editor", "us", {"title"}, 9);
    addKeyword(app, "six days");
    addKeyword(app, "eight days");
    addKeyword(app, "no results");
    // The lists are stored this many seconds old: the six-day list keeps its term out of the scan,
    // the eight-day list does not.
    addTopApps("six days", "us", 6 * 86400.0);
    addTopApps("eight days", "us", 8 * 86400.0);
    // Only sixty seconds old, yet the list stored with the trailing false does not keep "no
    // results" out.
    addTopApps("no results", "us", 60, {"Only Entry"}, false);
    addTopApps("editor", "de", 60);   // another market's list does not count
    EXPECT_EQ(scanner.jobs(app, "us"), (QStringList{"editor", "photo", "photo editor", "eight days", "no results"}));
}

TEST_F(ScannerTest, FourRequestsAtMostAndEachResultWrittenBeforeTheNextStarts) {
    QStringList terms;
    for (int i = 0; i < 10; ++i) {
        terms << QStringLiteral("term %1").arg(QChar(u'a' + i));
        addKeyword(app, terms.last());
    }
    // The suggestion shares its term with a keyword, so that term's answer must reach it too.
    const auto suggestion = addSuggestion("term a");
    // Each request takes two virtual seconds.
    store->setDelay(2);
    QList<int> completed;
    QList<int> inFlightAtStart;
    // Records completed after every change, including the reset when the scan ends.
    QObject::connect(&scanner, &CompetitorScanner::completedChanged, [&] { completed << scanner.completed(); });
    scan();
    EXPECT_EQ(store->maxActiveCalls(), 4);
    EXPECT_EQ(asked(), terms);
    // Three rounds of four, three… two seconds each: a request starts only when one was written.
    EXPECT_NEAR(clock->uptime(), 6.0, 0.001);
    // completed counts up from 1 to 10 and drops to 0 when the scan finishes, as activeAppID and
    // fraction do.
    EXPECT_EQ(completed, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    EXPECT_FALSE(scanner.activeAppID());
    EXPECT_EQ(scanner.fraction(), 0.0);
    EXPECT_EQ(scanner.lastError(), std::nullopt);

    // Every answer: its top apps, the difficulty of the rows with the term, the shared cache.
    const auto top = StoreTest::read(context().termTopApps("term a", "us"));
    ASSERT_TRUE(top);
    // The stored top apps keep the scripted order 11, 12, 13.
    EXPECT_EQ(top->rankedIDs(), (QList<qint64>{11, 12, 13}));
    const auto measured = *StoreTest::stored(context(), suggestion);
    EXPECT_TRUE(measured.difficulty);
    // The scan ends at second six, so now − 4 is second two, when the first four answers arrived.
    EXPECT_EQ(measured.difficultyUpdatedAt, clock->now().addSecs(-4));   // written with the first round
    EXPECT_EQ(measured.position, std::nullopt);   // the scan writes no position
    for (const auto &keyword : StoreTest::read(context().keywords(app.persistentID)))
        EXPECT_TRUE(keyword.difficulty) << keyword.term.toStdString();
    // One cached ranking per scanned term.
    EXPECT_EQ(rankingCache.count(), 10);

    const auto events = analytics.events();
    // A single completion event carries the term count and the lower-case market code.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "competitor_scan_completed");
    EXPECT_EQ(events[0].params["terms"].toInt(), 10);
    EXPECT_EQ(events[0].params["market"], "us");
}

// A cached ranking is reused when it is under 900 seconds old: 899 is taken from the cache, 900 is
// fetched again.
TEST_F(ScannerTest, ARankingCachedLessThan900SecondsAgoIsReused) {
    addKeyword(app, "fresh");
    addKeyword(app, "stale");
    rankingCache.store(cachedRanking("fresh", 899));
    rankingCache.store(cachedRanking("stale", 900));
    scan();
    EXPECT_EQ(asked(), QStringList{"stale"});
    // The reused ranking still writes top apps, listing the cached app 77.
    const auto fresh = StoreTest::read(context().termTopApps("fresh", "us"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->rankedIDs(), QList<qint64>{77});
    // The refetched ranking replaces the cache entry and is stamped now.
    EXPECT_EQ(rankingCache.freshRanking("stale", "us", clock->now())->fetchedAt, clock->now());
}

TEST_F(ScannerTest, AnUnansweredTermIsReportedAndTheOthersWritten) {
    for (int i = 0; i < 10; ++i)
        addKeyword(app, QStringLiteral("term %1").arg(i));
    // Only "term 3" gets a 503, so the other nine answers are each written as one top-apps row.
    store->fail(Operation::ranking, AppStoreClient::AppStoreClientError::httpStatus(503), QString("term 3"));
    scan();
    EXPECT_EQ(scanner.lastError(), "The App Store did not answer for every term. Vemra kept what arrived.");
    EXPECT_FALSE(StoreTest::read(context().termTopApps("term 3", "us")));
    EXPECT_EQ(StoreTest::rows(context(), "ZTERMTOPAPPS"), 9);
    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    // The event still counts all ten terms.
    EXPECT_EQ(events[0].params["terms"].toInt(), 10);
}

TEST_F(ScannerTest, ACancelledScanStartsNothingNewWritesWhatRunsAndSendsNoEvent) {
    for (int i = 0; i < 10; ++i)
        addKeyword(app, QStringLiteral("term %1").arg(i));
    store->setDelay(2);
    // Cancels as soon as two results are written.
    QObject::connect(&scanner, &CompetitorScanner::completedChanged, [&] {
        if (scanner.completed() == 2)
            scanner.cancelScan();
    });
    scan();
    EXPECT_EQ(store->callCount(Operation::ranking), 5);   // four, then one more after the first result
    // Two rows exist after the cancel, though five requests were started.
    EXPECT_EQ(StoreTest::rows(context(), "ZTERMTOPAPPS"), 2);
    // A cancelled scan reports the same message as missing answers, resets its progress and sends
    // no completion event.
    EXPECT_EQ(scanner.lastError(), "The App Store did not answer for every term. Vemra kept what arrived.");
    EXPECT_FALSE(scanner.activeAppID());
    EXPECT_EQ(scanner.total(), 0);
    EXPECT_FALSE(scanner.isBusy());
    EXPECT_TRUE(analytics.events().isEmpty());
}

TEST_F(ScannerTest, ScansAskedForTogetherRunOneAfterTheOther) {
    addKeyword(app, "yoga");
    addKeyword(app, "yoga", "de");
    store->setDelay(1);
    QStringList order;
    // Logs the virtual time each scan starts, skipping the signal that resets total to 0.
    QObject::connect(&scanner, &CompetitorScanner::totalChanged, [&] {
        if (scanner.total() > 0)
            order << QStringLiteral("start@%1").arg(clock->uptime());
    });
    // The us scan is started but not awaited, so the scanner is busy when the de scan is asked
    // for.
    scanner.requestScan(app.persistentID, AppStoreClient::Storefronts::unitedStates());
    EXPECT_TRUE(scanner.isBusy());
    TestSupport::runVirtual(*clock, scanner.requestScan(app.persistentID, AppStoreClient::Storefronts::germany()));
    // With a one-second delay and one term each, the de scan starts only when the us scan ends at
    // second one.
    EXPECT_EQ(order, (QStringList{"start@0", "start@1"}));
    EXPECT_FALSE(scanner.isBusy());
}

TEST_F(ScannerTest, ResearchKeepsACompetitorTermAsASuggestion) {
    addKeyword(app, "photo editor");
    // Blank input, a tracked term in other case with an upper-case market, and the plural of a
    // tracked term are refused, and none of them creates a suggestion.
    EXPECT_FALSE(scanner.research("   ", app, "us"));
    EXPECT_FALSE(scanner.research("Photo Editor", app, "US"));
    EXPECT_FALSE(scanner.research("photo editors", app, "us"));   // the plural of a tracked term
    EXPECT_TRUE(suggestions().empty());

    // Marked as sent to research, which later discoveries keep; shown as a
    // competitor term.
    EXPECT_TRUE(scanner.research("Collage Maker", app, "US"));
    // The new suggestion is lower-cased and keeps both source names in sourcesRaw, while sources()
    // reports only competitorTitle; its score starts at 0.
    const auto created = *suggestion("collage maker");
    EXPECT_EQ(created.sourcesRaw, (QStringList{"competitorTitle", "research"}));
    EXPECT_EQ(created.sources(), KeywordDiscovery::CandidateSources{KeywordDiscovery::CandidateSource::competitorTitle});
    EXPECT_EQ(created.score, 0.0);

    addSuggestion("retouch", "us", {"autocomplete"}, 2.5);
    // Research of an existing suggestion returns false but appends both sources after its own and
    // keeps its score; everything is saved, leaving no pending changes.
    EXPECT_FALSE(scanner.research("retouch", app, "us"));
    EXPECT_EQ(suggestion("retouch")->sourcesRaw, (QStringList{"autocomplete", "competitorTitle", "research"}));
    EXPECT_EQ(suggestion("retouch")->score, 2.5);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ScannerTest, TrackTurnsTheExactTermIntoAKeyword) {
    addSuggestion("photo editor", "us");
    addSuggestion("photo editor", "de");
    addSuggestion("photo editors", "us");
    // Matching uses the lower-cased exact term in the given market: the us "photo editor"
    // suggestion becomes an unpaused keyword and is removed, while the plural and the de one stay.
    const auto created = scanner.track("Photo Editor", app, "US").created;
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].term, "photo editor");
    EXPECT_EQ(created[0].storefrontCode, "us");
    EXPECT_FALSE(created[0].isPaused);
    EXPECT_EQ(terms("us"), QStringList{"photo editors"});
    EXPECT_EQ(terms("de"), QStringList{"photo editor"});

    // An already tracked term creates nothing.
    EXPECT_TRUE(scanner.track("photo editor", app, "us").created.empty());   // already tracked
    EXPECT_TRUE(scanner.track("  ", app, "us").created.empty());
    EXPECT_EQ(StoreTest::read(context().keywords(app.persistentID)).size(), 1u);
}

TEST_F(ScannerTest, AFailedSaveAfterResearchOrTrackIsReported) {
    TestSupport::LogCapture logs;
    {
        // The lock holder blocks writes inside this block; both calls must report the failed save
        // and leave nothing stored.
        StoreTest::WriteLockHolder lock(context(), path);
        EXPECT_FALSE(scanner.research("collage", app, "us"));
        EXPECT_EQ(scanner.lastError(), "The result could not be saved.");
        // Cleared so the second message can only come from track.
        scanner.clearLastError();
        EXPECT_TRUE(scanner.track("collage", app, "us").created.empty());
        EXPECT_EQ(scanner.lastError(), "The result could not be saved.");
    }
    EXPECT_TRUE(suggestions().empty());
    EXPECT_TRUE(StoreTest::read(context().keywords(app.persistentID)).empty());
    // The failed save is also logged under the competitors category.
    EXPECT_TRUE(logs.texts("competitors").first().startsWith("Competitor scan could not be saved: "));
}

// Stored data that cannot be read is reported, never taken for "nothing to
// check" or silently skipped.
TEST_F(ScannerTest, AFailedReadIsReported) {
    TestSupport::LogCapture logs;
    addKeyword(app, "yoga");
    // A case names the table whose reads are refused, the action to run and whether a ranking
    // request is still expected.
    struct Case {
        const char *name;
        const char *refusedTable;   // every table when null
        std::function<void()> act;
        bool scanned;
    };
    const Case cases[] = {
        {"scan of an unreadable app", nullptr, [&] { scan(); }, false},
        {"scan without the tracked terms", "ZKEYWORD", [&] { scan(); }, false},
        {"scan without the stored lists", "ZTERMTOPAPPS", [&] { scan(); }, true},
        {"research", nullptr, [&] { EXPECT_FALSE(scanner.research("collage", app, "us")); }, false},
        {"track", nullptr, [&] { EXPECT_TRUE(scanner.track("collage", app, "us").created.empty()); }, false},
    };
    // Each case starts from a cleared error and call log, and the refusal lasts only for the inner
    // block.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scanner.clearLastError();
        store->clearCalls();
        {
            StoreTest::RefusedReads refused(context(), c.refusedTable);
            c.act();
        }
        EXPECT_EQ(scanner.lastError(), "The stored terms could not be read.");
        // Only refusing the stored lists still lets the scan ask for "yoga"; every other case
        // stops before any request.
        EXPECT_EQ(asked(), c.scanned ? QStringList{"yoga"} : QStringList{});
    }
    // No case created anything: no suggestion, and only the original keyword.
    EXPECT_TRUE(suggestions().empty());
    EXPECT_EQ(StoreTest::read(context().keywords(app.persistentID)).size(), 1u);
    EXPECT_TRUE(logs.texts("competitors").first().startsWith("Competitor terms could not be read: "));
}
