// The competitor picker's rules against an on-disk store and a scripted App
// Store: the debounced search, the five-competitor limit, and saving.
#include "Vemra/Views/Competitors/CompetitorPickerModel.h"

#include "CompetitorsFixture.h"

#include "AppStoreClient/AppStoreClientError.h"

using namespace Vemra;
using AppStoreClient::AppSummary;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// The ids of the summaries in their order, for comparing result and pick lists.
QList<qint64> ids(const QList<AppSummary> &summaries) {
    QList<qint64> out;
    for (const auto &s : summaries)
        out << s.id;
    return out;
}

} // namespace

class CompetitorPickerModelTest : public CompetitorsTest::CompetitorsFixture {
protected:
    // Advances the virtual clock, one second by default, past the search delay and then runs the
    // queued events.
    void settle(double seconds = 1) {
        clock->advance(seconds);
        Platform::VirtualClock::drainEvents();
    }
};

TEST_F(CompetitorPickerModelTest, SearchesOnceAfterTheQueryRestsInThePrimaryMarket) {
    // The app's market list starts with gb, so gb is the market searched.
    TrackedApp app = addApp(1, "Mine", {"gb", "us"});
    appStore->setSearchResults("abc", {listing(7, "Seven"), listing(8, "Eight")});
    CompetitorPickerModel model(services(), app.persistentID);
    model.appear();

    model.setQuery("ab");
    // The second keystroke comes 0.2 s after the first and restarts the wait, so "ab" is never
    // searched.
    clock->advance(0.2);
    model.setQuery("abc");
    clock->advance(0.2);
    Platform::VirtualClock::drainEvents();
    // 0.2 s after the last keystroke the delay has not passed yet and nothing has been asked.
    EXPECT_EQ(appStore->callCount(Operation::searchApps), 0);
    settle();
    const auto calls = appStore->calls(Operation::searchApps);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].term, "abc");
    EXPECT_EQ(calls[0].storefront.code(), "gb");
    // One search, for the last query, in gb, asking for at most 12 results.
    EXPECT_EQ(calls[0].limit, 12);
    EXPECT_EQ(ids(model.results()), (QList<qint64>{7, 8}));
    EXPECT_FALSE(model.isLoading());

    // One character, or blanks only, clears the results and asks nothing.
    for (const QString &query : {QString("a"), QString("    "), QString(" x ")}) {
        // " x " trims to one character; each of these queries clears the results without an error
        // message and without a call.
        model.setQuery(query);
        settle();
        EXPECT_TRUE(model.results().isEmpty()) << query.toStdString();
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
    // The three short queries added no call to the single search made above.
    EXPECT_EQ(appStore->callCount(Operation::searchApps), 1);
}

TEST_F(CompetitorPickerModelTest, NothingFoundAndFailuresReadAsSentences) {
    TrackedApp app = addApp(1, "Mine");
    CompetitorPickerModel model(services(), app.persistentID);
    // The query is trimmed before the search and in the message: "zzz" inside curly quotes.
    model.setQuery("  zzz  ");
    settle();
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.errorMessage(), "Nothing found for \u2018zzz\u2019.");

    appStore->setSearchResults("fail", {listing(7, "Seven")});
    // The failure applies even though results are scripted for "fail", so the results stay empty
    // and the message names the throttling.
    appStore->fail(Operation::searchApps, AppStoreClient::AppStoreClientError::rateLimited(std::nullopt));
    model.setQuery("fail");
    settle();
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.errorMessage(), "The App Store is throttling requests. Vemra tries again with the next run.");
    EXPECT_FALSE(model.isLoading());
}

// The picker searches by name only: a pasted link or an id is searched as
// typed, never looked up.
TEST_F(CompetitorPickerModelTest, APastedLinkOrIdIsSearchedAsText) {
    TrackedApp app = addApp(1, "Mine", {"us"});
    CompetitorPickerModel model(services(), app.persistentID);
    model.appear();
    // A store link and a bare id are each sent as the search term exactly as typed.
    const QString typed[] = {"https://apps.apple.com/us/app/streaks/id963034692", "963034692"};
    for (const QString &text : typed) {
        model.setQuery(text);
        settle();
    }
    // No lookup by id is ever made; the id search finds nothing and its message quotes the id.
    EXPECT_EQ(appStore->callCount(Operation::lookup), 0);
    const auto calls = appStore->calls(Operation::searchApps);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].term, typed[0]);
    EXPECT_EQ(calls[1].term, typed[1]);
    EXPECT_EQ(model.errorMessage(), "Nothing found for \u2018963034692\u2019.");
}

TEST_F(CompetitorPickerModelTest, ASupersededSearchsLateAnswerIsDropped) {
    TrackedApp app = addApp(1, "Mine");
    appStore->setSearchResults("first", {listing(7, "Seven")});
    appStore->setSearchResults("second", {listing(8, "Eight")});
    auto deaf = services();
    // This wrapper answers even after a cancel, so the held "first" answer still comes back after
    // it is superseded.
    deaf.appStore = std::make_shared<CompetitorsTest::DeafToCancellation>(appStore);
    CompetitorPickerModel model(deaf, app.persistentID);
    appStore->hold();
    model.setQuery("first");
    settle();
    // The held search keeps the model loading until something replaces it.
    ASSERT_TRUE(model.isLoading());
    ASSERT_EQ(appStore->heldCount(), 1);

    // A shorter query ends the loading state; the held answer never shows.
    model.setQuery("s");
    // A one-character query ends the loading state at once, without waiting for the delay.
    EXPECT_FALSE(model.isLoading());
    appStore->releaseHeld();
    settle();
    // The released answer for "first" would have given [7]; it is dropped, so the results stay
    // empty.
    EXPECT_TRUE(model.results().isEmpty());

    // The next full query is searched and released normally, so only its answer, [8], shows.
    model.setQuery("second");
    settle();
    appStore->releaseHeld();
    settle();
    EXPECT_EQ(ids(model.results()), QList<qint64>{8});
}

TEST_F(CompetitorPickerModelTest, AddIsOffForPickedTheOwnAppAndOnceFiveArePicked) {
    TrackedApp app = addApp(1, "Mine");
    CompetitorPickerModel model(services(), app.persistentID);
    model.appear();
    // The own app (id 1) can never be picked.
    EXPECT_FALSE(model.canAdd(listing(1, "Mine")));
    EXPECT_TRUE(model.add(listing(2, "Two")));
    // An id already picked cannot be added again, and `add` returns false for it.
    EXPECT_FALSE(model.canAdd(listing(2, "Two")));
    EXPECT_FALSE(model.add(listing(2, "Two")));
    // Ids 2 to 6 make five picks, the limit, so a sixth is refused.
    for (qint64 id : {3, 4, 5, 6})
        EXPECT_TRUE(model.add(listing(id, "Other")));
    EXPECT_FALSE(model.canAdd(listing(7, "Seventh")));
    EXPECT_FALSE(model.add(listing(7, "Seventh")));
    // Removing 4 keeps the others in their order and frees a slot for 7.
    model.remove(4);
    EXPECT_EQ(ids(model.picked()), (QList<qint64>{2, 3, 5, 6}));
    EXPECT_TRUE(model.canAdd(listing(7, "Seventh")));
}

TEST_F(CompetitorPickerModelTest, AppearsWithTheStoredCompetitorsInTheirOrder) {
    TrackedApp app = addApp(1, "Mine");
    // Competitors are stored in the order 30, then 20; the picker shows them in that order.
    addCompetitor(app, 30, "Thirty");
    addCompetitor(app, 20, "Twenty");
    app.competitorIDs.insert(1, 99);   // an id without a row is not shown
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));

    CompetitorPickerModel model(services(), app.persistentID);
    // This pick is made before `appear`, which then replaces the picks with the stored ones.
    model.add(listing(5, "Unsaved"));
    model.appear();   // a new showing forgets unsaved picks
    EXPECT_EQ(ids(model.picked()), (QList<qint64>{30, 20}));
    EXPECT_TRUE(model.storedCompetitor(20));
    model.add(listing(40, "Forty"));
    EXPECT_FALSE(model.storedCompetitor(40));   // picked in this showing: no "Inspect"
}

TEST_F(CompetitorPickerModelTest, SavingQueuesAForcedDiscoveryPerMarketOnlyWhenTheIdsChanged) {
    // Each case edits the picks, saves and states the ids that must be stored and whether a
    // discovery must be queued.
    const struct {
        const char *name;
        std::function<void(CompetitorPickerModel &)> edit;
        QList<qint64> storedIDs;
        bool discovers;
    } cases[] = {
        {"unchanged", [](CompetitorPickerModel &) {}, {10, 20}, false},
        {"reordered", [](CompetitorPickerModel &m) { m.remove(10); m.add(listing(10, "Ten")); }, {20, 10}, true},
        {"all removed", [](CompetitorPickerModel &m) { m.remove(10); m.remove(20); }, {}, true},
        {"one added", [](CompetitorPickerModel &m) { m.add(listing(30, "Thirty")); }, {10, 20, 30}, true},
    };
    // Each case gets its own app id, so the cases do not share competitor rows.
    qint64 adamID = 1;
    for (const auto &c : cases) {
        // The fixture records each queued discovery; it is cleared so each case sees only its own.
        discoveries.clear();
        TrackedApp app = addApp(adamID++, c.name, {"us", "de"});
        addCompetitor(app, 10, "Ten");
        addCompetitor(app, 20, "Twenty");
        CompetitorPickerModel model(services(), app.persistentID);
        model.appear();
        c.edit(model);
        EXPECT_EQ(model.save(), CompetitorPickerModel::SaveOutcome::saved) << c.name;
        const TrackedApp saved = stored(app);
        EXPECT_EQ(saved.competitorIDs, c.storedIDs) << c.name;
        // The competitor rows match the stored ids as a set: rows of removed competitors are gone
        // and new ones exist.
        QList<qint64> rowIDs;
        for (const auto &row : StoreTest::read(saved.competitors(context())))
            rowIDs << row.adamID;
        std::sort(rowIDs.begin(), rowIDs.end());
        QList<qint64> expected = c.storedIDs;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rowIDs, expected) << c.name;
        // A change queues one forced discovery for the app, with its markets in the app's order
        // (us, de).
        if (c.discovers)
            EXPECT_EQ(discoveries, (QList<DiscoveryCall>{{app.persistentID, {"us", "de"}}})) << c.name;
        else
            EXPECT_TRUE(discoveries.isEmpty()) << c.name;
    }
}

TEST_F(CompetitorPickerModelTest, ANewCompetitorKeepsTheListingsFactsAndAStaleIdIsDropped) {
    TrackedApp app = addApp(1, "Mine");
    addCompetitor(app, 10, "Ten");
    // Id 99 is in the list but has no row.
    app.competitorIDs.append(99);
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));

    CompetitorPickerModel model(services(), app.persistentID);
    model.appear();
    AppSummary full = listing(30, "Thirty");
    full.subtitle = "Sub";
    full.descriptionText = "About thirty";
    full.screenshotURLs = {QUrl("https://example.com/1.png")};
    full.averageRating = 4.5;
    // The summary carries facts beyond the id and name, which the new row must keep.
    model.add(full);
    ASSERT_EQ(model.save(), CompetitorPickerModel::SaveOutcome::saved);

    EXPECT_EQ(stored(app).competitorIDs, (QList<qint64>{10, 30}));   // 99 dropped: a change
    // Dropping 99 alone is a change, so one discovery is queued.
    EXPECT_EQ(discoveries.size(), 1);
    const auto rows = StoreTest::read(stored(app).competitors(context()));
    ASSERT_EQ(rows.size(), 2u);
    // The new competitor's row comes after the stored one.
    const CompetitorApp &added = rows[1];
    EXPECT_EQ(added.name, "Thirty");
    EXPECT_EQ(added.subtitle, "Sub");
    EXPECT_EQ(added.descriptionText, "About thirty");
    EXPECT_EQ(added.screenshotURLs, full.screenshotURLs);
    // A new row's fetch and add times are both the current virtual time.
    EXPECT_EQ(added.lastFetchedAt, clock->now());
    EXPECT_EQ(added.addedAt, clock->now());
}

TEST_F(CompetitorPickerModelTest, AFailedSaveStoresNothingQueuesNothingAndKeepsThePicks) {
    TrackedApp app = addApp(1, "Mine");
    addCompetitor(app, 10, "Ten");
    CompetitorPickerModel model(services(), app.persistentID);
    model.appear();
    model.remove(10);
    model.add(listing(30, "Thirty"));
    {
        // With the store locked for writing, the save fails and reports `failed`.
        StoreTest::WriteLockHolder lock(context(), storePath());
        EXPECT_EQ(model.save(), CompetitorPickerModel::SaveOutcome::failed);
    }
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
    // The stored ids, the single competitor row and the discovery queue are unchanged, while the
    // picks still hold the unsaved [30].
    EXPECT_EQ(stored(app).competitorIDs, QList<qint64>{10});
    EXPECT_EQ(StoreTest::rows(context(), "ZCOMPETITORAPP"), 1);
    EXPECT_TRUE(discoveries.isEmpty());
    EXPECT_EQ(ids(model.picked()), QList<qint64>{30});
}
