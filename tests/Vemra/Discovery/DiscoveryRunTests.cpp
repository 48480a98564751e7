// The store side of a discovery request: the pipeline's hooks filled from an
// on-disk store, with a scripted App Store.
#include "Vemra/Discovery/DiscoveryRun.h"

#include "DiscoveryTestSupport.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using KeywordDiscovery::KeywordCandidate;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

KeywordCandidate candidate(const QString &term, double score = 3) {
    return KeywordCandidate::make(term, {CandidateSource::autocomplete}, 1, score);
}

class RunTest : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    DiscoveryRun::Outcome seedSearch(const QString &seed) {
        return TestSupport::runVirtual(*clock, run.runSeed(seed, app.persistentID, us));
    }
    QStringList sourcesOf(const QString &term) { return suggestion(term) ? suggestion(term)->sourcesRaw : QStringList{"-"}; }

    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    DiscoveryRun run{context(), store, DiscoveryService::options(), clock};
    const AppStoreClient::Storefront us = AppStoreClient::Storefronts::unitedStates();
};

} // namespace

TEST_F(RunTest, ASeedSearchReadsAStoredTopAppListHoweverOldInsteadOfAsking) {
    addTopApps("budget", "us", 400 * 86400.0, {"Budget Planner Pro", "Budget Planner & Bills", "Coins"});
    const auto outcome = seedSearch("budget");
    EXPECT_EQ(store->callCount(Operation::ranking), 0);
    EXPECT_EQ(store->callCount(Operation::hints), 27);
    EXPECT_EQ(outcome.fromCompetitors, 3);
    EXPECT_EQ(sourcesOf("budget planner"), QStringList{"competitorTitle"});
    EXPECT_EQ(suggestion("budget planner")->score, 3.25);
    EXPECT_EQ(sourcesOf("planner"), QStringList{"competitorTitle"});
    EXPECT_FALSE(suggestion("bills"));   // one title, no word of the seed
    EXPECT_EQ(outcome.message, std::nullopt);
}

TEST_F(RunTest, ASeedSearchAsksOnceWhenNoUsableListIsStoredAndKeepsTheAnswer) {
    addTopApps("budget", "us", 60, {});   // a row without entries
    QList<AppStoreClient::AppSummary> apps;
    for (const QString &name : QStringList{"Budget Buddy", "Budget Buddy Plus"}) {
        auto listing = TestSupport::FakeAppStoreSearching::listing(apps.size() + 1);
        listing.name = name;
        apps << listing;
    }
    store->setRanking("budget", "us", {1, 2}, 2, apps);
    const auto outcome = seedSearch("budget");
    EXPECT_EQ(store->callCount(Operation::ranking), 1);
    const auto stored = StoreTest::read(context().termTopApps("budget", "us"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->entries.size(), 2u);
    EXPECT_EQ(stored->entries[0].name, "Budget Buddy");
    EXPECT_EQ(outcome.fromCompetitors, 3);   // "budget", "buddy", "budget buddy"
    EXPECT_EQ(sourcesOf("budget buddy"), QStringList{"competitorTitle"});
}

TEST_F(RunTest, ASeedSearchPairsTheSeedWithTheAppsOwnWordsAndTagsEveryStep) {
    app.subtitle = "Expense Tracker";
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    addKeyword(app, "savings goals", "de");
    store->setHints("budget", "us", {"budget app", "budgeting planner", "weather"});
    const auto outcome = seedSearch("budget");
    EXPECT_EQ(outcome.expanded, 2);
    EXPECT_EQ(sourcesOf("budget app"), QStringList{"autocomplete"});
    EXPECT_EQ(sourcesOf("budgeting planner"), QStringList{"autocomplete"});
    EXPECT_FALSE(suggestion("weather"));
    // Partners: the keywords of every market, then the words of name and subtitle ("lumo" is a brand word).
    // Each pair is built both ways; the store keeps one row per canonical form.
    EXPECT_EQ(outcome.fromCombinations, 4);
    for (const QString &term : QStringList{"budget savings", "budget goals", "budget expense", "budget tracker"})
        EXPECT_EQ(sourcesOf(term), QStringList{"combination"}) << term.toStdString();
    EXPECT_FALSE(suggestion("budget lumo"));
    EXPECT_EQ(outcome.candidates, 0);
    EXPECT_EQ(outcome.message, std::nullopt);
}

TEST_F(RunTest, ASeedSearchThatOnlyUpdatesRowsSaysNothingIsNew) {
    addSuggestion("budget app");
    store->setHints("budget", "us", {"budget app"});
    const auto outcome = seedSearch("budget");
    EXPECT_EQ(outcome.total(), 0);
    EXPECT_EQ(outcome.message, "The App Store suggests nothing new around that term. Try a shorter one.");
    EXPECT_EQ(sourcesOf("budget app"), (QStringList{"autocomplete", "title"}));
}

// Only the searched term is the user's; what autocomplete offers around it is
// not. A plural of the seed lands on the seed's own row.
TEST_F(RunTest, OnlyTheSearchedTermItselfIsMarkedAsSearched) {
    store->setHints("budget", "us", {"budgets", "budget", "budget app"});
    const auto outcome = seedSearch("budget");
    EXPECT_EQ(outcome.expanded, 2);
    EXPECT_EQ(sourcesOf("budget"), (QStringList{"autocomplete", "search"}));
    EXPECT_FALSE(suggestion("budgets"));
    EXPECT_EQ(sourcesOf("budget app"), QStringList{"autocomplete"});
}

TEST_F(RunTest, InterimSnapshotsAfterTheFinalListAreDropped) {
    auto hooks = run.appHooks(app.persistentID, "us");
    hooks.interim({candidate("early", 2), candidate("kept", 2)});
    EXPECT_EQ(terms(), (QStringList{"early", "kept"}));
    hooks.discovered({candidate("kept", 7)});
    EXPECT_EQ(terms(), (QStringList{"early", "kept"}));   // nothing retires before the whole list is known
    hooks.completed({candidate("kept", 7)}, {});
    EXPECT_EQ(terms(), QStringList{"kept"});

    // A snapshot that arrives late neither brings back the retired row nor lowers the score.
    hooks.interim({candidate("early", 2), candidate("kept", 2)});
    EXPECT_EQ(terms(), QStringList{"kept"});
    EXPECT_EQ(suggestion("kept")->score, 7);

    // Nor does one of an earlier request while a later one runs.
    auto earlier = run.appHooks(app.persistentID, "us");
    auto later = run.appHooks(app.persistentID, "us");
    earlier.interim({candidate("stray")});
    EXPECT_FALSE(suggestion("stray"));
    later.interim({candidate("current")});
    EXPECT_TRUE(suggestion("current"));
}

TEST_F(RunTest, NothingIsWrittenForAnAppDeletedMeanwhile) {
    auto hooks = run.appHooks(app.persistentID, "us");
    auto seedHooks = run.seedHooks("budget", app.persistentID, "us");
    ASSERT_TRUE(StoreTest::removeSaved(context(), app));
    EXPECT_EQ(hooks.competitors(), std::nullopt);
    hooks.interim({candidate("one")});
    hooks.discovered({candidate("one")});
    EXPECT_EQ(hooks.expanded({candidate("two")}), 0);
    hooks.completed({candidate("one")}, {candidate("two")});
    EXPECT_EQ(seedHooks.expanded({candidate("two")}), 0);
    EXPECT_EQ(seedHooks.storedTopAppTitles("budget"), std::nullopt);
    EXPECT_EQ(seedHooks.mine({"Budget One", "Budget Two"}), 0);
    EXPECT_EQ(seedHooks.combine(), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZKEYWORDSUGGESTION"), 0);

    const auto outcome = TestSupport::runVirtual(*clock, run.runApp(app.persistentID, us, 81));
    EXPECT_EQ(outcome, DiscoveryRun::Outcome{});
    EXPECT_EQ(store->calls().size(), 0);
}

TEST_F(RunTest, ASearchWhoseRowsCouldNotBeSavedSaysSo) {
    TestSupport::LogCapture logs;
    store->setHints("budget", "us", {"budget app"});
    DiscoveryRun::Outcome outcome;
    {
        StoreTest::WriteLockHolder lock(context(), path);
        outcome = seedSearch("budget");
    }
    EXPECT_EQ(outcome.total(), 0);
    EXPECT_EQ(outcome.message, "The suggestions could not be saved.");
    EXPECT_TRUE(suggestions().empty());
    EXPECT_TRUE(logs.texts("discovery").first().startsWith("Suggestions could not be saved: "));
}

// The unfinished mark of a storefront goes only with a run that stored and read
// everything: one failed save or read anywhere leaves the storefront to be
// discovered again, and the next whole run clears it.
TEST_F(RunTest, TheUnfinishedMarkGoesOnlyWithARunWithoutAFailedSaveOrRead) {
    struct Case {
        const char *name;
        const char *code;         // a market of its own
        bool refuseCompetitors;   // their read fails
        bool refuseInterim;       // the interim snapshot's save fails
        bool refuseFinal;         // the final list's save fails
    };
    for (const Case &c : {Case{"the final list's save fails", "us", false, false, true},
                          Case{"an interim save fails", "de", false, true, false},
                          Case{"the competitors' read fails", "fr", true, false, false}}) {
        SCOPED_TRACE(c.name);
        auto unfinished = std::make_shared<UnfinishedDiscoveries>();
        run.setUnfinished(unfinished);
        {
            auto hooks = run.appHooks(app.persistentID, c.code);
            {
                std::optional<StoreTest::RefusedReads> refused;
                if (c.refuseCompetitors)
                    refused.emplace(context(), "ZCOMPETITORAPP");
                hooks.competitors();
            }
            hooks.interim({candidate("kept", 2)});   // stored: the mark is set
            {
                std::optional<StoreTest::WriteLockHolder> lock;
                if (c.refuseInterim)
                    lock.emplace(context(), path);
                hooks.interim({candidate("kept", 2), candidate("interim", 2)});
            }
            {
                std::optional<StoreTest::WriteLockHolder> lock;
                if (c.refuseFinal)
                    lock.emplace(context(), path);
                hooks.discovered({candidate("kept", 7), candidate("final", 5)});
            }
            hooks.completed({candidate("kept", 7), candidate("final", 5)}, {});   // its own save succeeds
            EXPECT_TRUE(unfinished->contains(100, c.code));
        }
        // The next run that stores and reads everything clears it.
        auto hooks = run.appHooks(app.persistentID, c.code);
        hooks.competitors();
        hooks.discovered({candidate("kept", 7), candidate("final", 5)});
        hooks.completed({candidate("kept", 7), candidate("final", 5)}, {});
        EXPECT_FALSE(unfinished->contains(100, c.code));
    }
}
