// The insights tab without widgets: its market, its rebuilds, and the listing
// texts it keeps (created, edited, saved after a pause, at the end and at
// quit, failures reported).
#include "Vemra/Views/Insights/InsightsTabModel.h"

#include "Vemra/Views/Components/PerAppPreferences.h"

#include "InsightsWorld.h"

#include <QSignalSpy>

#include <functional>

using namespace Vemra;
using Field = InsightsTabModel::Field;

namespace {

// Each test gets a fresh World, so the store, preferences and virtual clock start empty.
class InsightsTabModelTest : public ::testing::Test {
protected:
    // Every call builds a new model that reads the preferences as they are now. Models made after
    // setInsightsMarket therefore see the newly remembered market, while the column market passed
    // here outranks it.
    std::unique_ptr<InsightsTabModel> makeModel(const TrackedApp &app,
                                                std::optional<QString> columnMarket = std::nullopt) {
        return std::make_unique<InsightsTabModel>(world.context(), world.runner.get(), nullptr, app.persistentID,
                                                  columnMarket, world.defaults, world.clock);
    }
    // Fails the listing's writes while it lives.
    struct RefusedListingWrites {
        // The temporary trigger aborts every UPDATE on ZAPPLISTING, so saving an existing listing
        // fails. Inserting a new listing row is not refused, because the trigger fires only on
        // UPDATE.
        explicit RefusedListingWrites(ModelContext &context) : context(context) {
            EXPECT_TRUE(context.database().exec(
                "CREATE TEMP TRIGGER refuse_listing BEFORE UPDATE ON ZAPPLISTING BEGIN SELECT RAISE(ABORT, 'disk "
                "says no'); END"));
        }
        // Dropping the trigger when the guard leaves scope lets later saves succeed. The result of
        // this exec is not checked.
        ~RefusedListingWrites() { context.database().exec("DROP TRIGGER refuse_listing"); }
        // Held by reference, so the guard must not outlive the world's context.
        ModelContext &context;
    };

    InsightsTest::World world;
};

} // namespace

// The precedence is column market, then remembered market, then the app's first market. Here that
// gives "us" with neither set, "fr" once "fr" is remembered, and "de" when the column says "de"
// even though "fr" is remembered.
TEST_F(InsightsTabModelTest, OpensOnTheColumnsMarketElseTheRememberedOneElseTheFirst) {
    const TrackedApp app = world.addApp(100, "Tally", {"us", "de", "fr"});
    EXPECT_EQ(makeModel(app)->market(), "us");
    PerAppPreferences(world.defaults).setInsightsMarket("fr", 100);
    EXPECT_EQ(makeModel(app)->market(), "fr");
    EXPECT_EQ(makeModel(app, QString("de"))->market(), "de");
    // A remembered market the app no longer has: kept as chosen, the app's first is worked on.
    PerAppPreferences(world.defaults).setInsightsMarket("jp", 100);
    // market() keeps the stale "jp" as chosen, while activeMarketCode() falls back to the first
    // market, "us".
    auto model = makeModel(app);
    EXPECT_EQ(model->market(), "jp");
    EXPECT_EQ(model->activeMarketCode(), "us");
}

// Nothing is stored until shown() runs the first refresh, which inserts the "us" listing from the
// app's name and subtitle, with an empty keyword field and the clock's current time.
TEST_F(InsightsTabModelTest, FirstRefreshCreatesAndSavesTheListingOfTheMarket) {
    const TrackedApp app = world.addApp(100, "Tally \u2013 Habits", {"us", "de"}, QString("Daily goals"));
    auto model = makeModel(app);
    EXPECT_FALSE(model->listing());   // nothing before the tab is shown
    EXPECT_FALSE(model->hasRefreshed());
    model->shown();
    ASSERT_TRUE(model->listing());
    const auto stored = world.listings(app);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].storefrontCode, "us");
    EXPECT_EQ(stored[0].name, "Tally \u2013 Habits");
    EXPECT_EQ(stored[0].subtitle, "Daily goals");
    EXPECT_EQ(stored[0].keywordField, "");
    EXPECT_EQ(stored[0].updatedAt, world.clock->now());
    // For the name "Tally – Habits", brand() gives "Tally", the text before the en dash.
    EXPECT_EQ(model->brand(), "Tally");
    // The key begins with the app's id 100 and the active market "us".
    EXPECT_EQ(model->refreshKey(), "100|us|0|0|0");

    // Shown again: the listing exists, nothing new is stored.
    model->shown();
    EXPECT_EQ(world.listings(app).size(), 1u);
}

// Timeline from the time t at shown(): keywords are edited at t+5, subtitle at t+5.6 (restarting
// the one-second pause), nothing is saved at t+6.2, and both edits are saved at t+6.6.
TEST_F(InsightsTabModelTest, EditsAreSavedOneSecondAfterTheLastAndSurviveARestart) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto model = makeModel(app);
    model->shown();
    const QDateTime editedAt = world.clock->now().addSecs(5);
    world.clock->advance(5);
    model->editListing(Field::keywords, "habit,streak");
    world.clock->advance(0.6);
    model->editListing(Field::subtitle, "Build habits");   // restarts the pause
    world.clock->advance(0.6);
    EXPECT_EQ(world.listings(app)[0].keywordField, "");   // not yet
    EXPECT_TRUE(model->hasUnsavedEdits());
    world.clock->advance(0.4);
    // The save timer is due, but its event is delivered only when drained.
    Platform::VirtualClock::drainEvents();
    EXPECT_FALSE(model->hasUnsavedEdits());
    auto stored = world.listings(app)[0];
    EXPECT_EQ(stored.keywordField, "habit,streak");
    EXPECT_EQ(stored.subtitle, "Build habits");
    // The stamp is t+5.6, the time of the last edit, not t+6.6 when the save ran.
    EXPECT_EQ(stored.updatedAt, editedAt.addMSecs(600));

    // The model is destroyed before the world reopens its store. The new model has a listing right
    // after construction, without shown(), because a listing that already exists is read when the
    // model is built.
    model.reset();
    world.reopen();
    auto again = makeModel(app);
    ASSERT_TRUE(again->listing());
    EXPECT_EQ(again->listing()->keywordField, "habit,streak");
    EXPECT_EQ(again->listing()->subtitle, "Build habits");
}

TEST_F(InsightsTabModelTest, UnsavedEditsAreWrittenWhenTheTabGoesAndWhenTheApplicationQuits) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto model = makeModel(app);
    model->shown();
    model->editListing(Field::name, "Tally: Habit Tracker");
    // Emitting aboutToQuit directly runs the model's quit handling synchronously without ending
    // the test process.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(world.listings(app)[0].name, "Tally: Habit Tracker");
    EXPECT_FALSE(model->hasUnsavedEdits());

    // Not saved by any timer or quit signal: destroying the model alone writes this pending edit.
    model->editListing(Field::keywords, "pasted,words");
    model.reset();
    EXPECT_EQ(world.listings(app)[0].keywordField, "pasted,words");
}

TEST_F(InsightsTabModelTest, AFailedSaveIsReportedAndKeepsTheEditsForTheNextTry) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto model = makeModel(app);
    model->shown();
    {
        RefusedListingWrites refused(world.context());
        model->editListing(Field::keywords, "habit,streak");
        // saveListing reports failure with false. The edit stays in memory and stays marked
        // unsaved, the stored row keeps "", and the runner gets a non-empty error message.
        EXPECT_FALSE(model->saveListing());
        EXPECT_TRUE(model->hasUnsavedEdits());
        EXPECT_EQ(model->listing()->keywordField, "habit,streak");
        EXPECT_EQ(world.listings(app)[0].keywordField, "");
        ASSERT_TRUE(world.runner->lastErrorMessage());
        EXPECT_FALSE(world.runner->lastErrorMessage()->isEmpty());
    }
    // With the trigger dropped, a new edit plus a one-second pause stores the current value, which
    // contains both edits.
    model->editListing(Field::keywords, "habit,streak,goal");
    world.clock->advance(1);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(world.listings(app)[0].keywordField, "habit,streak,goal");
}

TEST_F(InsightsTabModelTest, EditsOfAListingDeletedMeanwhileAreDropped) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto model = makeModel(app);
    model->shown();
    model->editListing(Field::name, "Renamed");
    // Removing the app also removes its listing rows, as the row count of 0 below shows.
    ASSERT_TRUE(StoreTest::removeSaved(world.context(), app));
    // Saving into a vanished listing counts as success: the edit is discarded, nothing is marked
    // unsaved, and listing() becomes empty.
    EXPECT_TRUE(model->saveListing());
    EXPECT_FALSE(model->hasUnsavedEdits());
    EXPECT_FALSE(model->listing());
    EXPECT_EQ(StoreTest::rows(world.context(), "ZAPPLISTING"), 0);
}

TEST_F(InsightsTabModelTest, RebuildsOnlyWhenTheRefreshKeyChanges) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    Keyword habit = world.addKeyword(app, "habit tracker", "us", 60, 30);
    auto model = makeModel(app);
    QSignalSpy refreshed(model.get(), &InsightsTabModel::refreshed);
    // This keyword arrives before the tab is shown, so no refresh happens, but the first shown()
    // reads it along with "habit tracker", giving two keywords.
    world.addKeyword(app, "not yet shown", "us");
    EXPECT_EQ(refreshed.count(), 0);   // nothing happens before the tab is shown
    model->shown();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(model->currentFacts().keywords.size(), 2);

    habit.difficulty = 90;   // new metrics of an existing keyword: same key
    ASSERT_TRUE(StoreTest::updateSaved(world.context(), habit));
    // A changed difficulty and a new snapshot leave the refresh key unchanged, so draining events
    // does not rebuild.
    world.addSnapshot(habit, 0, 4);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(refreshed.count(), 1);
    // A new suggestion changes the key. The rebuild it causes also picks up the difficulty of 90
    // stored earlier.
    world.addSuggestion(app, "streaks", "us");   // one more suggestion: new key
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_EQ(model->currentFacts().keywords[0].difficulty, 90);
    EXPECT_EQ(model->currentFacts().suggestions.size(), 1);
}

TEST_F(InsightsTabModelTest, TheSwitcherWritesTheColumnAndRemembersTheMarket) {
    const TrackedApp app = world.addApp(100, "Tally", {"us", "de"});
    auto model = makeModel(app);
    model->shown();
    QSignalSpy written(model.get(), &InsightsTabModel::marketCodeWritten);
    // The pending "us" edit is written before the switch, so stored[0], the "us" listing, holds
    // "habit".
    model->editListing(Field::keywords, "habit");   // saved before the market changes
    // One call emits marketCodeWritten once with "de", remembers "de" for app 100, makes it
    // active, and rebuilds, which inserts the German listing.
    model->selectMarket("de");
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][0].toString(), "de");
    EXPECT_EQ(PerAppPreferences(world.defaults).insightsMarket(100), "de");
    EXPECT_EQ(model->activeMarketCode(), "de");
    const auto stored = world.listings(app);
    ASSERT_EQ(stored.size(), 2u);   // the German listing came with the rebuild
    EXPECT_EQ(stored[0].keywordField, "habit");
    EXPECT_EQ(model->listing()->storefrontCode, "de");

    // The column's market: another of the app's markets switches; none or a foreign one does not.
    model->setColumnMarket(std::nullopt);
    // Clearing the column market changes nothing. "fr" is not one of the app's markets, so "de"
    // stays.
    model->setColumnMarket(QString("fr"));
    EXPECT_EQ(model->market(), "de");
    // "us" is one of the app's markets, so it switches and is also remembered.
    model->setColumnMarket(QString("us"));
    EXPECT_EQ(model->market(), "us");
    EXPECT_EQ(PerAppPreferences(world.defaults).insightsMarket(100), "us");
}

TEST_F(InsightsTabModelTest, CompetitorGapsComeFromTheStoredListsOfTheMarket) {
    TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto model = makeModel(app);
    EXPECT_TRUE(model->competitorGaps().isEmpty());
    // Both markets get a "focus timer" list whose top results are 5, 6 and 7.
    for (const char *code : {"us", "de"}) {
        TermTopApps list("focus timer", code, world.clock->now(), {}, packResultIDs({5, 6, 7}));
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), list));
    }
    EXPECT_TRUE(model->competitorGaps().isEmpty());   // no competitors chosen
    // With competitors 5 and 6, which appear in those results, "focus timer" becomes a gap, and it
    // appears once although lists exist in two markets.
    app.competitorIDs = {5, 6};
    ASSERT_TRUE(StoreTest::updateSaved(world.context(), app));
    EXPECT_EQ(model->competitorGaps(), QStringList{"focus timer"});

    // A list stored later reaches the gaps, and the view is told; one stored again without a change is not news.
    Platform::VirtualClock::drainEvents();
    QSignalSpy told(model.get(), &InsightsTabModel::storeChanged);
    // Results 6, 9 and 5 contain both competitors, so "deep work" joins the gaps, listed before
    // "focus timer".
    TermTopApps later("deep work", "us", world.clock->now(), {}, packResultIDs({6, 9, 5}));
    ASSERT_TRUE(StoreTest::insertSaved(world.context(), later));
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(model->competitorGaps(), (QStringList{"deep work", "focus timer"}));
    EXPECT_EQ(told.count(), 1);
    // Only fetchedAt changes, so the gaps stay the same and storeChanged is not emitted again.
    later.fetchedAt = world.clock->now().addSecs(60);
    ASSERT_TRUE(StoreTest::updateSaved(world.context(), later));
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(told.count(), 1);
}

TEST_F(InsightsTabModelTest, ACheckedTermIsAddedInTheActiveMarket) {
    const TrackedApp app = world.addApp(100, "Tally", {"us", "de"});
    auto model = makeModel(app, QString("de"));
    QStringList calls;
    // The stub records each call as term|code, checks the app id, and returns no id. It reaches
    // the model without shown().
    model->setAddTerm([&](const QString &term, PersistentID appID, const QString &code) -> std::optional<PersistentID> {
        calls << term + "|" + code;
        EXPECT_EQ(appID, app.persistentID);
        return std::nullopt;   // as for a term that normalises to nothing
    });
    // The column market "de" is active, so the term is added there.
    model->check("Pomodoro");
    EXPECT_EQ(calls, QStringList{"Pomodoro|de"});
}

TEST_F(InsightsTabModelTest, AnEditWhoseSaveFailsSurvivesAChangeOfMarket) {
    const TrackedApp app = world.addApp(100, "Tally", {"us", "de"});
    auto model = makeModel(app);
    model->shown();
    model->editListing(Field::keywords, "habit,streak");
    {
        RefusedListingWrites refused(world.context());
        // The switch still happens, but the failed update leaves the "us" edit pending. The German
        // listing can still be inserted, because the trigger blocks only updates.
        model->selectMarket("de");
        EXPECT_EQ(model->activeMarketCode(), "de");
        EXPECT_EQ(world.listings(app)[0].keywordField, "");   // not stored
        EXPECT_TRUE(model->hasUnsavedEdits());
        // Back in its market (the store still refusing) the edit is there.
        model->selectMarket("us");
        ASSERT_TRUE(model->listing());
        EXPECT_EQ(model->listing()->keywordField, "habit,streak");
    }
    // With the trigger gone, the one-second save stores the carried edit.
    world.clock->advance(1);   // and the next save stores it
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(world.listings(app)[0].keywordField, "habit,streak");
    EXPECT_FALSE(model->hasUnsavedEdits());

    // Left behind in the other market, it goes in with the next save there.
    model->editListing(Field::name, "Tally: Habits");
    {
        RefusedListingWrites refused(world.context());
        model->selectMarket("de");
    }
    model->editListing(Field::subtitle, "Streaks");
    // One explicit save writes both the "us" name (stored[0]) and the "de" subtitle (stored[1]).
    EXPECT_TRUE(model->saveListing());
    const auto stored = world.listings(app);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Tally: Habits");
    EXPECT_EQ(stored[1].subtitle, "Streaks");
    EXPECT_FALSE(model->hasUnsavedEdits());
}

TEST_F(InsightsTabModelTest, AMarketSwitchWhoseReadFailsLeavesNoEditPointedAtTheOtherMarket) {
    const TrackedApp app = world.addApp(100, "Tally", {"us", "de"});
    auto model = makeModel(app);
    model->shown();
    // Switching there and back leaves one stored listing per market.
    model->selectMarket("de");   // both listings stored
    model->selectMarket("us");
    const auto stored = world.listings(app);
    ASSERT_EQ(stored.size(), 2u);
    {
        // Reads fail while this guard lives, so the switch to "de" cannot load its listing.
        StoreTest::RefusedReads refused(world.context());
        model->selectMarket("de");
    }
    // Under the German switcher no listing is shown, the failure is, and typing goes nowhere.
    EXPECT_FALSE(model->listing());
    ASSERT_TRUE(world.runner->lastErrorMessage());
    // With no listing loaded, this edit is dropped: neither stored keyword field changes and
    // nothing is marked unsaved.
    model->editListing(Field::keywords, "typed,while,unreadable");
    world.clock->advance(1);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(world.listings(app)[0].keywordField, stored[0].keywordField);
    EXPECT_EQ(world.listings(app)[1].keywordField, stored[1].keywordField);
    EXPECT_FALSE(model->hasUnsavedEdits());

    // The next save reads again: the German listing comes back and takes the edits.
    world.addKeyword(app, "gewohnheit", "de");
    Platform::VirtualClock::drainEvents();
    ASSERT_TRUE(model->listing());
    EXPECT_EQ(model->listing()->storefrontCode, "de");
    model->editListing(Field::keywords, "gewohnheit,ziele");
    world.clock->advance(1);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(world.listings(app)[0].keywordField, stored[0].keywordField);
    EXPECT_EQ(world.listings(app)[1].keywordField, "gewohnheit,ziele");
}

// A rebuild that cannot read is reported, and the next save reads everything
// again, also one that alone would not rebuild.
TEST_F(InsightsTabModelTest, AFailedRebuildIsReportedAndTheNextSaveReadsEverythingAgain) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    Keyword habit = world.addKeyword(app, "habit tracker", "us", 60, 30);
    auto model = makeModel(app);
    model->shown();
    // Each case triggers a rebuild in a different way: the tab's own refresh(), or the runner's
    // lastRefreshAtChanged signal.
    struct Case {
        const char *name;
        std::function<void()> rebuild;
    };
    const Case cases[] = {
        {"the tab's refresh", [&] { model->refresh(); }},
        {"the key check of a tracking run", [&] { emit world.runner->lastRefreshAtChanged(); }},
    };
    // The counter gives difficulty 31 in the first case and 32 in the second, so each case writes
    // a value not seen before.
    qint64 difficulty = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        habit.difficulty = ++difficulty;   // the key stays: not rebuilt
        ASSERT_TRUE(StoreTest::updateSaved(world.context(), habit));
        Platform::VirtualClock::drainEvents();
        // Clearing the error lets the check below see only the failure from this case.
        world.runner->setLastErrorMessage(std::nullopt);
        {
            StoreTest::RefusedReads refused(world.context());
            c.rebuild();
        }
        EXPECT_TRUE(world.runner->lastErrorMessage());
        // The failed read leaves the earlier facts in place, so the new difficulty is absent.
        EXPECT_NE(model->currentFacts().keywords[0].difficulty, difficulty);

        // The key is still unchanged, yet after a failure the next rebuild reads everything. In
        // the first case it shows difficulty 31 and popularity 91.
        habit.popularity = 60 + difficulty;   // again the same key, yet everything is read
        ASSERT_TRUE(StoreTest::updateSaved(world.context(), habit));
        Platform::VirtualClock::drainEvents();
        EXPECT_EQ(model->currentFacts().keywords[0].difficulty, difficulty);
        EXPECT_EQ(model->currentFacts().keywords[0].popularity, 60 + difficulty);
    }
}
