// The unit of work, relations, cascades, unique keys and the typed fetches.
#include "StoreTestSupport.h"

#include <QSignalSpy>

using namespace Vemra;
using namespace StoreTest;

using StoreContext = StoreFixture;

TEST_F(StoreContext, WritesJoinOneUnitThatSaveCommitsAndAnnounces) {
    QSignalSpy saved(&context(), &ModelContext::didSave);
    EXPECT_FALSE(context().hasChanges());
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    EXPECT_TRUE(context().hasChanges());
    // Reads see the unsaved writes.
    EXPECT_EQ(context().keywords(app.persistentID).size(), 1u);
    ASSERT_TRUE(context().save());
    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).value<RecordTypes>(), RecordType::TrackedApp | RecordType::Keyword);

    // A save without changes announces nothing.
    EXPECT_TRUE(context().save());
    EXPECT_EQ(saved.count(), 1);

    // Deleting a keyword names the types its cascade reaches.
    EXPECT_TRUE(context().remove(keyword));
    EXPECT_TRUE(context().save());
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(1).at(0).value<RecordTypes>(),
              RecordType::Keyword | RecordType::RankSnapshot | RecordType::RankEvent);
}

TEST_F(StoreContext, RollbackAndClosingWithoutSaveDropTheUnit) {
    TrackedApp kept = addApp(1);
    ASSERT_TRUE(context().save());
    addApp(2);
    context().rollback();
    EXPECT_EQ(context().count<TrackedApp>(), 1);
    addApp(3);
    reopen();
    EXPECT_EQ(context().count<TrackedApp>(), 1);
    EXPECT_TRUE(context().fetch<TrackedApp>(kept.persistentID));
}

// A failed write is reported at once and fails the save, which rolls the unit
// back: nothing is half saved and the failure is never reported as success.
TEST_F(StoreContext, FailedWriteFailsTheSave) {
    QSignalSpy saved(&context(), &ModelContext::didSave);
    TrackedApp app = addApp();
    Keyword orphan("x", "us", at(0), false);
    orphan.appID = 9999;   // no such app
    EXPECT_FALSE(context().insert(orphan));
    EXPECT_EQ(orphan.persistentID, 0);
    EXPECT_TRUE(context().lastError().isError());
    Keyword missing = addKeyword(app, "y");
    missing.persistentID = 12345;
    EXPECT_FALSE(context().update(missing));

    EXPECT_FALSE(context().save());
    EXPECT_TRUE(context().lastError().message.startsWith("The changes could not be saved: "));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(context().count<TrackedApp>(), 0);
    EXPECT_EQ(context().count<Keyword>(), 0);
    // The next unit starts clean.
    addApp();
    EXPECT_TRUE(context().save());
}

TEST_F(StoreContext, DeletingAnAppCascadesToEverythingItOwns) {
    TrackedApp app = addApp(1);
    TrackedApp other = addApp(2);
    Keyword keyword = addKeyword(app, "photo");
    Keyword otherKeyword = addKeyword(other, "photo");
    addSnapshot(keyword, at(1), 3);
    addSnapshot(otherKeyword, at(1), 4);
    RankEvent event(at(1), "moved", 5, 3, false);
    event.keywordID = keyword.persistentID;
    ASSERT_TRUE(context().insert(event));
    KeywordSuggestion suggestion("idea", "us", {}, std::nullopt, 1, at(1), false, false);
    suggestion.appID = app.persistentID;
    ASSERT_TRUE(context().insert(suggestion));
    CompetitorApp competitor(77, "Rival", "R", std::nullopt, std::nullopt, at(1));
    competitor.appID = app.persistentID;
    ASSERT_TRUE(context().insert(competitor));
    AppListing listing("us", "App", "", "", at(1));
    listing.appID = app.persistentID;
    ASSERT_TRUE(context().insert(listing));
    TermTopApps top("photo", "us", at(1), {}, std::nullopt);
    ASSERT_TRUE(context().insert(top));
    ASSERT_TRUE(context().save());

    // Deleting a snapshot or an event leaves the keyword; deleting a keyword leaves the app.
    RankSnapshot extra = addSnapshot(keyword, at(2), 2);
    ASSERT_TRUE(context().remove(extra));
    ASSERT_TRUE(context().save());
    EXPECT_EQ(rows(context(), "ZKEYWORD"), 2);
    ASSERT_TRUE(context().remove(otherKeyword));
    ASSERT_TRUE(context().save());
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 2);
    EXPECT_EQ(rows(context(), "ZRANKSNAPSHOT"), 1);

    ASSERT_TRUE(context().remove(app));
    ASSERT_TRUE(context().save());
    for (const char *table : {"ZTRACKEDAPP", "ZKEYWORD", "ZRANKSNAPSHOT", "ZRANKEVENT", "ZKEYWORDSUGGESTION",
                              "ZCOMPETITORAPP", "ZAPPLISTING"})
        EXPECT_EQ(rows(context(), table), std::string(table) == "ZTRACKEDAPP" ? 1 : 0) << table;
    // Top-app rows belong to no app.
    EXPECT_EQ(rows(context(), "ZTERMTOPAPPS"), 1);
}

TEST_F(StoreContext, DeleteAllDataEmptiesEveryTable) {
    TrackedApp app = addApp();
    addSnapshot(addKeyword(app, "a"), at(1), 1);
    HintCacheEntry hint("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(context().insert(hint));
    ASSERT_TRUE(context().save());
    ASSERT_TRUE(context().deleteAllData());
    ASSERT_TRUE(context().save());
    for (const char *table : {"ZTRACKEDAPP", "ZKEYWORD", "ZRANKSNAPSHOT", "ZHINTCACHEENTRY"})
        EXPECT_EQ(rows(context(), table), 0) << table;
}

// Inserting a record whose unique key is stored rewrites that row.
TEST_F(StoreContext, UniqueKeysKeepOneRowPerKey) {
    HintCacheEntry first("ph", "us", {"photo", "phone"}, at(1));
    HintCacheEntry second("ph", "US", {"photo", "photo"}, at(2));
    HintCacheEntry elsewhere("ph", "de", {}, at(2));
    HintCacheEntry otherPrefix("pho", "us", {"photo"}, at(2));
    for (HintCacheEntry *entry : {&first, &second, &elsewhere, &otherPrefix})
        ASSERT_TRUE(context().insert(*entry));
    ASSERT_TRUE(context().save());
    EXPECT_EQ(context().count<HintCacheEntry>(), 3);
    EXPECT_EQ(second.persistentID, first.persistentID);
    const auto stored = context().hintCacheEntry("ph", "us");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->hints, QStringList({"photo", "photo"}));
    EXPECT_EQ(stored->fetchedAt, at(2));
    // An empty answer is a stored answer, unlike a pair without an entry.
    ASSERT_TRUE(context().hintCacheEntry("ph", "de"));
    EXPECT_TRUE(context().hintCacheEntry("ph", "de")->hints.isEmpty());
    EXPECT_FALSE(context().hintCacheEntry("ph", "fr"));

    TermTopApps top("Photo", "us", at(1), {{9, "Nine", "Dev", std::nullopt, 12}}, std::nullopt);
    TermTopApps again("Photo", "us", at(3), {}, std::nullopt);
    ASSERT_TRUE(context().insert(top));
    ASSERT_TRUE(context().insert(again));
    EXPECT_EQ(context().count<TermTopApps>(), 1);
    EXPECT_EQ(context().termTopApps("Photo", "us")->fetchedAt, at(3));

    TrackedApp app = addApp(5);
    TrackedApp same = addApp(5);
    EXPECT_EQ(same.persistentID, app.persistentID);
    EXPECT_EQ(context().count<TrackedApp>(), 1);
}

TEST_F(StoreContext, RelationsComeInInsertionOrder) {
    TrackedApp app = addApp();
    addKeyword(app, "zeta");
    addKeyword(app, "alpha");
    addKeyword(app, "mid", "de");
    QStringList terms;
    for (const Keyword &keyword : app.keywords(context()))
        terms.append(keyword.term);
    EXPECT_EQ(terms, QStringList({"zeta", "alpha", "mid"}));
    EXPECT_EQ(context().keywords(app.persistentID, "de").size(), 1u);
    EXPECT_EQ(context().keywords("alpha", "us").size(), 1u);
}

// Latest snapshot: greatest time, the first in relation order among equal
// times; history by time, not by insertion.
TEST_F(StoreContext, LatestSnapshotAndHistory) {
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    EXPECT_FALSE(keyword.latestSnapshot(context()));
    EXPECT_FALSE(keyword.latestPosition(context()));
    EXPECT_TRUE(context().positions(keyword.persistentID).empty());

    addSnapshot(keyword, at(0, 11), 7);
    RankSnapshot firstAtNine = addSnapshot(keyword, at(0, 9), 9);
    addSnapshot(keyword, at(0, 10), 8);
    EXPECT_EQ(keyword.latestSnapshot(context())->position, 7);

    const auto history = context().positions(keyword.persistentID);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].date, at(0, 9));
    EXPECT_EQ(history[2].date, at(0, 11));
    const auto since = context().snapshots(keyword.persistentID, at(0, 10));
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].position, 8);

    // Two at the latest time: the first inserted wins; an unranked latest check
    // hides an older ranked one.
    RankSnapshot tieA = addSnapshot(keyword, at(0, 12), std::nullopt);
    addSnapshot(keyword, at(0, 12), 1);
    EXPECT_EQ(keyword.latestSnapshot(context())->persistentID, tieA.persistentID);
    EXPECT_EQ(keyword.latestPosition(context()), std::nullopt);
    const auto ties = context().positions(keyword.persistentID, at(0, 12));
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].position, std::nullopt);
    EXPECT_EQ(ties[1].position, 1);
    EXPECT_NE(firstAtNine.persistentID, 0);
}

TEST_F(StoreContext, RecentEventIsStrictlyWithinADay) {
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    const QDateTime now = at(5, 12);
    EXPECT_FALSE(keyword.hasRecentEvent(context(), now));
    const struct {
        qint64 ageSeconds;
        bool recent;
    } cases[] = {{86400, false}, {86399, true}, {-3600, true}};
    for (const auto &c : cases) {
        RankEvent event(now.addSecs(-c.ageSeconds), "moved", 4, 2, false);
        event.keywordID = keyword.persistentID;
        ASSERT_TRUE(context().insert(event));
        EXPECT_EQ(keyword.hasRecentEvent(context(), now), c.recent) << c.ageSeconds;
        ASSERT_TRUE(context().remove(event));
    }
    // The latest event decides, not one stored later with an older time.
    RankEvent recent(now.addSecs(-10), "moved", 4, 2, false);
    RankEvent old(now.addDays(-3), "moved", 4, 2, false);
    recent.keywordID = old.keywordID = keyword.persistentID;
    ASSERT_TRUE(context().insert(recent));
    ASSERT_TRUE(context().insert(old));
    EXPECT_TRUE(keyword.hasRecentEvent(context(), now));
}

TEST_F(StoreContext, PruningClearsOldResultListsOnly) {
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    RankSnapshot old(at(0), 4, 900, packResultIDs({1, 2, 3}));
    RankSnapshot fresh(at(100), 5, 900, packResultIDs({4, 5}));
    old.keywordID = fresh.keywordID = keyword.persistentID;
    ASSERT_TRUE(context().insert(old));
    ASSERT_TRUE(context().insert(fresh));
    EXPECT_EQ(context().clearResultLists(at(50)), 1);
    ASSERT_TRUE(context().save());
    const auto pruned = context().fetch<RankSnapshot>(old.persistentID);
    EXPECT_EQ(pruned->resultIDs, std::nullopt);
    EXPECT_EQ(pruned->position, 4);
    EXPECT_EQ(pruned->totalResults, 900);
    EXPECT_EQ(pruned->fetchedAt, at(0));
    EXPECT_EQ(context().fetch<RankSnapshot>(fresh.persistentID)->resultList(), QList<qint64>({4, 5}));
}
