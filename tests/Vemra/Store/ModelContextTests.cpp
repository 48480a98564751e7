// The unit of work, relations, cascades, unique keys and the typed fetches.
#include "StoreTestSupport.h"

#include "support/LogCapture.h"

#include "Vemra/Store/Schema.h"

#include <QSignalSpy>

using namespace Vemra;
using namespace StoreTest;

using StoreContext = StoreFixture;

TEST_F(StoreContext, AWritersChangesAreReadAtOnceAndCommittedByItsSave) {
    QSignalSpy saved(&context(), &ModelContext::didSave);
    auto writer = context().writer();
    EXPECT_FALSE(context().hasChanges());
    TrackedApp app(100, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    ASSERT_TRUE(writer.insert(app));
    Keyword keyword("photo", "us", at(0), false);
    keyword.appID = app.persistentID;
    ASSERT_TRUE(writer.insert(keyword));
    EXPECT_TRUE(writer.hasChanges());
    EXPECT_TRUE(context().hasChanges());
    // Reads see the unsaved writes.
    EXPECT_EQ(read(context().keywords(app.persistentID)).size(), 1u);
    ASSERT_TRUE(writer.save());
    EXPECT_FALSE(writer.hasChanges());
    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).value<RecordTypes>(), RecordType::TrackedApp | RecordType::Keyword);

    // A save without changes announces nothing.
    EXPECT_TRUE(writer.save());
    EXPECT_EQ(saved.count(), 1);

    // Deleting a keyword names the types its cascade reaches.
    EXPECT_TRUE(writer.remove(keyword));
    EXPECT_TRUE(writer.save());
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(1).at(0).value<RecordTypes>(),
              RecordType::Keyword | RecordType::RankSnapshot | RecordType::RankEvent);
}

// Each save also names its rows: ids and owners one by one, what went with a
// deleted keyword by that keyword, what the store cannot name as not named.
TEST_F(StoreContext, ASaveNamesTheRowsItChanged) {
    QSignalSpy named(&context(), &ModelContext::didSaveChanges);
    const TrackedApp app = addApp(1);
    const auto last = [&] { return named.last().at(0).value<StoreChanges>(); };
    Keyword keyword("photo", "us", at(0), false);
    keyword.appID = app.persistentID;
    Keyword other("collage", "us", at(0), false);
    other.appID = app.persistentID;
    {
        auto writer = context().writer();
        ASSERT_TRUE(writer.insert(keyword) && writer.insert(other) && writer.save());
    }
    RankSnapshot snapshot(at(1), 3, 100, std::nullopt);
    snapshot.keywordID = keyword.persistentID;
    RankEvent event(at(1), RankingEngine::RankEventKind::moved, 5, 3, false);
    event.keywordID = other.persistentID;
    TermTopApps list("photo", "us", at(1), {}, std::nullopt);
    auto writer = context().writer();
    keyword.difficulty = 40;
    ASSERT_TRUE(writer.insert(snapshot) && writer.insert(event) && writer.insert(list) && writer.update(keyword));
    ASSERT_TRUE(writer.save());
    StoreChanges changes = last();
    EXPECT_EQ(changes.types(), RecordType::RankSnapshot | RecordType::RankEvent | RecordType::TermTopApps |
                                   RecordType::Keyword);
    EXPECT_EQ(changes.ids(RecordType::RankSnapshot), QSet<PersistentID>{snapshot.persistentID});
    EXPECT_EQ(changes.owners(RecordType::RankSnapshot), QSet<PersistentID>{keyword.persistentID});
    EXPECT_EQ(changes.owners(RecordType::RankEvent), QSet<PersistentID>{other.persistentID});
    EXPECT_EQ(changes.ids(RecordType::TermTopApps), QSet<PersistentID>{list.persistentID});
    EXPECT_TRUE(changes.owners(RecordType::TermTopApps).isEmpty());
    EXPECT_EQ(changes.ids(RecordType::Keyword), QSet<PersistentID>{keyword.persistentID});
    EXPECT_EQ(changes.owners(RecordType::Keyword), QSet<PersistentID>{app.persistentID});
    EXPECT_TRUE(changes.isNamed(RecordType::RankSnapshot) && changes.isNamed(RecordType::Keyword));

    // A deleted keyword names its owner, and its snapshots and events by it.
    ASSERT_TRUE(writer.remove(keyword) && writer.save());
    changes = last();
    EXPECT_EQ(changes.ids(RecordType::Keyword), QSet<PersistentID>{keyword.persistentID});
    EXPECT_EQ(changes.owners(RecordType::Keyword), QSet<PersistentID>{app.persistentID});
    EXPECT_EQ(changes.owners(RecordType::RankSnapshot), QSet<PersistentID>{keyword.persistentID});
    EXPECT_EQ(changes.owners(RecordType::RankEvent), QSet<PersistentID>{keyword.persistentID});
    EXPECT_TRUE(changes.isNamed(RecordType::RankSnapshot));

    // A deleted app names what it owns directly; its keywords' history is not named.
    ASSERT_TRUE(writer.remove(app) && writer.save());
    changes = last();
    EXPECT_EQ(changes.owners(RecordType::Keyword), QSet<PersistentID>{app.persistentID});
    EXPECT_EQ(changes.owners(RecordType::KeywordSuggestion), QSet<PersistentID>{app.persistentID});
    EXPECT_FALSE(changes.isNamed(RecordType::RankSnapshot));
    EXPECT_FALSE(changes.isNamed(RecordType::RankEvent));
    EXPECT_TRUE(changes.isNamed(RecordType::Keyword));

    // Changes by a cut-off and "delete all data" name nothing.
    auto pruning = context().writer();
    ASSERT_TRUE(pruning.deleteAllData() && pruning.save());
    changes = last();
    for (RecordType type : VemraSchemaV1::models())
        EXPECT_FALSE(changes.isNamed(type));

    // A failed unit names nothing, and its rows are not carried into the next save.
    const qsizetype before = named.count();
    auto failing = context().writer();
    const TrackedApp again = addApp(2);
    ASSERT_TRUE(context().database().exec(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZKEYWORD BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Keyword refused("x", "us", at(0), false);
    refused.appID = again.persistentID;
    EXPECT_FALSE(failing.insert(refused));
    EXPECT_FALSE(failing.save());
    EXPECT_EQ(named.count(), before + 1);   // the app's own save only
    ASSERT_TRUE(context().database().exec("DROP TRIGGER refuse"));
    HintCacheEntry hint("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(failing.insert(hint) && failing.save());
    EXPECT_EQ(last().types(), RecordTypes(RecordType::HintCacheEntry));
}

// Changes that are discarded, or whose writer ends unsaved, are gone, and their
// ids are not handed out again.
TEST_F(StoreContext, DiscardedAndAbandonedChangesAreDropped) {
    TrackedApp kept = addApp(1);
    TrackedApp dropped(2, "Dropped", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    {
        auto writer = context().writer();
        ASSERT_TRUE(writer.insert(dropped));
        writer.discard();
        EXPECT_FALSE(writer.hasChanges());
        EXPECT_TRUE(writer.save());   // nothing left to save
    }
    TestSupport::LogCapture log;
    {
        auto writer = context().writer();
        TrackedApp abandoned(3, "Abandoned", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
        ASSERT_TRUE(writer.insert(abandoned));
    }
    EXPECT_TRUE(log.contains(QtWarningMsg, "Unsaved changes dropped: their unit of work ended unsaved"));
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(read(context().count<TrackedApp>()), 1);
    TrackedApp next = addApp(4);
    EXPECT_GT(next.persistentID, dropped.persistentID + 1);   // neither dropped id comes back

    // A writer still holding changes when the store closes loses them too.
    auto late = context().writer();
    TrackedApp unsaved(5, "Late", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    ASSERT_TRUE(late.insert(unsaved));
    reopen();
    EXPECT_EQ(read(context().count<TrackedApp>()), 2);
    EXPECT_TRUE(read(context().fetch<TrackedApp>(kept.persistentID)));
    EXPECT_FALSE(late.insert(unsaved));   // its context is gone
    EXPECT_FALSE(late.save());
}

// A failed write is reported at once and drops its writer's unit: nothing of it
// is saved and the failure is never reported as success. Other writers' changes
// made before and after it stay and are saved by their own writers.
TEST_F(StoreContext, AFailedWriteDropsOnlyItsOwnWritersChanges) {
    QSignalSpy saved(&context(), &ModelContext::didSave);
    auto bystander = context().writer();
    auto failing = context().writer();
    HintCacheEntry before("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(bystander.insert(before));
    TrackedApp app(100, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    ASSERT_TRUE(failing.insert(app));
    ASSERT_TRUE(context().database().exec(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZKEYWORD BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Keyword keyword("x", "us", at(0), false);
    keyword.appID = app.persistentID;
    EXPECT_FALSE(failing.insert(keyword));
    EXPECT_TRUE(failing.failed());
    EXPECT_TRUE(failing.error().message.contains("refused"));
    EXPECT_FALSE(failing.hasChanges());
    EXPECT_FALSE(read(context().fetch<TrackedApp>(app.persistentID)));   // already gone
    TrackedApp more(101, "More", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    EXPECT_FALSE(failing.insert(more));   // refused until the failed unit is ended
    HintCacheEntry after("pho", "us", {"photo"}, at(1));
    ASSERT_TRUE(bystander.insert(after));

    EXPECT_FALSE(failing.save());
    EXPECT_TRUE(failing.error().message.startsWith("The changes could not be saved: "));
    EXPECT_TRUE(bystander.save());
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 2);
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 0);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).value<RecordTypes>(), RecordTypes(RecordType::HintCacheEntry));

    // The writer starts a new unit after its failed save; updating a row that is
    // not stored fails like any other write.
    ASSERT_TRUE(failing.insert(more));
    Keyword missing("y", "us", at(0), false);
    missing.persistentID = 12345;
    EXPECT_FALSE(failing.update(missing));
    EXPECT_TRUE(failing.error().message.endsWith("it is not in the store"));
    EXPECT_FALSE(failing.save());
    ASSERT_TRUE(failing.insert(more));
    EXPECT_TRUE(failing.save());
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 1);
}

// While one writer holds changes, another writer's save commits only its own.
TEST_F(StoreContext, ASaveCommitsOnlyItsOwnWritersChanges) {
    auto first = context().writer();
    auto second = context().writer();
    TrackedApp app(100, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    ASSERT_TRUE(first.insert(app));
    HintCacheEntry hint("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(second.insert(hint));
    TermTopApps top("photo", "us", at(1), {}, std::nullopt);
    ASSERT_TRUE(first.insert(top));

    SQLite::Database other;   // sees committed rows only
    ASSERT_TRUE(other.open(path, SQLITE_OPEN_READONLY, nullptr));
    const auto committed = [&](const char *table) {
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        SQLite::Statement count(other, sql.c_str());
        return count.step() == SQLITE_ROW ? count.int64(0) : -1;
    };
    ASSERT_TRUE(second.save());
    EXPECT_EQ(committed("ZHINTCACHEENTRY"), 1);
    EXPECT_EQ(committed("ZTRACKEDAPP"), 0);
    EXPECT_TRUE(first.hasChanges());
    // The first writer's rows kept their ids and are still read.
    EXPECT_EQ(read(context().fetch<TrackedApp>(app.persistentID))->adamID, 100);
    ASSERT_TRUE(first.save());
    EXPECT_EQ(committed("ZTRACKEDAPP"), 1);
    EXPECT_EQ(committed("ZTERMTOPAPPS"), 1);
    EXPECT_EQ(read(context().termTopApps("photo", "us"))->persistentID, top.persistentID);
}

// A change built on another writer's unsaved row stands or falls with it: it is
// dropped with that row and cannot be saved before it.
TEST_F(StoreContext, ChangesOnAnotherWritersUnsavedRowDependOnIt) {
    const auto start = [&](StoreWriter &parent, StoreWriter &child, int adamID) {
        TrackedApp app(adamID, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
        EXPECT_TRUE(parent.insert(app));
        Keyword keyword("photo", "us", at(0), false);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(child.insert(keyword));
        app.name = "Renamed";
        EXPECT_TRUE(child.update(app));
    };
    {
        auto parent = context().writer(), child = context().writer();
        start(parent, child, 1);
        parent.discard();
        EXPECT_TRUE(child.failed());
        EXPECT_FALSE(child.save());
        EXPECT_EQ(rows(context(), "ZKEYWORD"), 0);
    }
    {
        auto parent = context().writer(), child = context().writer();
        start(parent, child, 2);
        EXPECT_FALSE(child.save());   // its keyword needs the unsaved app
        EXPECT_TRUE(parent.save());
        EXPECT_EQ(rows(context(), "ZKEYWORD"), 0);
    }
    {
        auto parent = context().writer(), child = context().writer();
        start(parent, child, 3);
        EXPECT_TRUE(parent.save());
        EXPECT_TRUE(child.save());
        EXPECT_EQ(rows(context(), "ZKEYWORD"), 1);
        EXPECT_EQ(read(context().trackedApp(3))->name, "Renamed");
    }
    EXPECT_FALSE(context().hasChanges());
}

// Writes the store refuses before or while they run: the write fails, its
// writer's save fails and nothing is stored.
TEST_F(StoreContext, AWriteTheStoreRefusesFailsItsUnit) {
    const struct {
        const char *name;
        std::function<std::shared_ptr<void>()> refuse;   // returns what keeps the refusal alive
    } cases[] = {
        {"another process holds the write lock",
         [this] { return std::make_shared<WriteLockHolder>(context(), path); }},
        {"the connection may not write",
         [this] {
             EXPECT_TRUE(context().database().exec("PRAGMA query_only = ON"));
             auto *db = &context().database();
             return std::shared_ptr<void>(db, [](void *d) {
                 static_cast<SQLite::Database *>(d)->exec("PRAGMA query_only = OFF");
             });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = context().writer();
        {
            const auto refusal = c.refuse();
            TrackedApp app(7, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
            EXPECT_FALSE(writer.insert(app));
            EXPECT_TRUE(writer.failed());
            EXPECT_FALSE(writer.error().message.isEmpty());
            EXPECT_FALSE(writer.save());
        }
        EXPECT_FALSE(context().hasChanges());
        EXPECT_EQ(read(context().count<TrackedApp>()), 0);
        addApp(8);   // the store works again
        ASSERT_TRUE(removeSaved(context(), *read(context().trackedApp(8))));
    }
}

TEST_F(StoreContext, AReadOnlyStoreFileFailsEveryWrite) {
    addApp(1);
    container.reset();
    auto database = std::make_unique<SQLite::Database>();
    ASSERT_TRUE(database->open(path, SQLITE_OPEN_READONLY, nullptr));
    ModelContext readOnly(std::move(database));
    auto writer = readOnly.writer();
    TrackedApp app(2, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    EXPECT_FALSE(writer.insert(app));
    EXPECT_TRUE(writer.error().message.contains("readonly"));
    EXPECT_FALSE(writer.save());
    EXPECT_EQ(read(readOnly.count<TrackedApp>()), 1);   // reads still work
}

// A full disk makes SQLite abandon the whole transaction: every writer with
// unsaved changes fails, and nothing of theirs is committed afterwards.
TEST_F(StoreContext, WhenSQLiteAbandonsTheTransactionEveryWriterWithChangesFails) {
    TermTopApps top("photo", "us", at(1), {}, std::nullopt);
    ASSERT_TRUE(insertSaved(context(), top));
    QSignalSpy saved(&context(), &ModelContext::didSave);
    auto first = context().writer();
    auto second = context().writer();
    auto idle = context().writer();
    TrackedApp app(100, "App", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
    ASSERT_TRUE(first.insert(app));
    HintCacheEntry hint("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(second.insert(hint));
    fillDisk(context());
    // A row that grows past the last free page.
    top.resultIDs = QByteArray(64 * 1024, 'x');
    EXPECT_FALSE(first.update(top));
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(second.failed());
    EXPECT_FALSE(idle.failed());
    HintCacheEntry later("pho", "us", {}, at(1));
    EXPECT_FALSE(second.insert(later));   // nothing is committed piecemeal
    EXPECT_FALSE(first.save());
    EXPECT_FALSE(second.save());
    EXPECT_TRUE(second.error().message.contains("lost")) << second.error().message.toStdString();
    EXPECT_TRUE(idle.save());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 0);
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 0);
    EXPECT_FALSE(read(context().termTopApps("photo", "us"))->resultIDs);

    ASSERT_TRUE(context().database().exec("PRAGMA max_page_count = 1073741823"));
    ASSERT_TRUE(second.insert(later));
    EXPECT_TRUE(second.save());
}

// A read that fails says so every time, also when the same failure repeats.
TEST_F(StoreContext, FailedReadsReportTheirFailure) {
    TrackedApp app = addApp();
    addKeyword(app, "photo");
    RefusedReads refused(context());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto keywords = context().keywords(app.persistentID);
        EXPECT_FALSE(keywords.ok()) << attempt;
        EXPECT_TRUE(keywords.error().message.startsWith("Could not read Keyword records")) << attempt;
        EXPECT_FALSE(context().fetch<TrackedApp>(app.persistentID).ok());
        EXPECT_FALSE(context().count<Keyword>().ok());
        EXPECT_FALSE(context().positions(1).ok());
        EXPECT_FALSE(app.openSuggestionCount(context()).ok());
    }
}

TEST_F(StoreContext, DeletingAnAppCascadesToEverythingItOwns) {
    auto w = context().writer();
    TrackedApp app = addApp(1);
    TrackedApp other = addApp(2);
    Keyword keyword = addKeyword(app, "photo");
    Keyword otherKeyword = addKeyword(other, "photo");
    addSnapshot(keyword, at(1), 3);
    addSnapshot(otherKeyword, at(1), 4);
    RankEvent event(at(1), "moved", 5, 3, false);
    event.keywordID = keyword.persistentID;
    ASSERT_TRUE(w.insert(event));
    KeywordSuggestion suggestion("idea", "us", {}, std::nullopt, 1, at(1), false, false);
    suggestion.appID = app.persistentID;
    ASSERT_TRUE(w.insert(suggestion));
    CompetitorApp competitor(77, "Rival", "R", std::nullopt, std::nullopt, at(1));
    competitor.appID = app.persistentID;
    ASSERT_TRUE(w.insert(competitor));
    AppListing listing("us", "App", "", "", at(1));
    listing.appID = app.persistentID;
    ASSERT_TRUE(w.insert(listing));
    TermTopApps top("photo", "us", at(1), {}, std::nullopt);
    ASSERT_TRUE(w.insert(top));
    ASSERT_TRUE(w.save());

    // Deleting a snapshot or an event leaves the keyword; deleting a keyword leaves the app.
    RankSnapshot extra = addSnapshot(keyword, at(2), 2);
    ASSERT_TRUE(w.remove(extra));
    ASSERT_TRUE(w.save());
    EXPECT_EQ(rows(context(), "ZKEYWORD"), 2);
    ASSERT_TRUE(w.remove(otherKeyword));
    ASSERT_TRUE(w.save());
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 2);
    EXPECT_EQ(rows(context(), "ZRANKSNAPSHOT"), 1);

    ASSERT_TRUE(w.remove(app));
    ASSERT_TRUE(w.save());
    for (const char *table : {"ZTRACKEDAPP", "ZKEYWORD", "ZRANKSNAPSHOT", "ZRANKEVENT", "ZKEYWORDSUGGESTION",
                              "ZCOMPETITORAPP", "ZAPPLISTING"})
        EXPECT_EQ(rows(context(), table), std::string(table) == "ZTRACKEDAPP" ? 1 : 0) << table;
    // Top-app rows belong to no app.
    EXPECT_EQ(rows(context(), "ZTERMTOPAPPS"), 1);
}

TEST_F(StoreContext, DeleteAllDataEmptiesEveryTable) {
    auto w = context().writer();
    TrackedApp app = addApp();
    addSnapshot(addKeyword(app, "a"), at(1), 1);
    HintCacheEntry hint("ph", "us", {"photo"}, at(1));
    ASSERT_TRUE(w.insert(hint));
    ASSERT_TRUE(w.save());
    ASSERT_TRUE(w.deleteAllData());
    ASSERT_TRUE(w.save());
    for (const char *table : {"ZTRACKEDAPP", "ZKEYWORD", "ZRANKSNAPSHOT", "ZHINTCACHEENTRY"})
        EXPECT_EQ(rows(context(), table), 0) << table;
}

// Inserting a record whose unique key is stored rewrites that row.
TEST_F(StoreContext, UniqueKeysKeepOneRowPerKey) {
    auto w = context().writer();
    HintCacheEntry first("ph", "us", {"photo", "phone"}, at(1));
    HintCacheEntry second("ph", "US", {"photo", "photo"}, at(2));
    HintCacheEntry elsewhere("ph", "de", {}, at(2));
    HintCacheEntry otherPrefix("pho", "us", {"photo"}, at(2));
    for (HintCacheEntry *entry : {&first, &second, &elsewhere, &otherPrefix})
        ASSERT_TRUE(w.insert(*entry));
    ASSERT_TRUE(w.save());
    EXPECT_EQ(read(context().count<HintCacheEntry>()), 3);
    EXPECT_EQ(second.persistentID, first.persistentID);
    const auto stored = read(context().hintCacheEntry("ph", "us"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->hints, QStringList({"photo", "photo"}));
    EXPECT_EQ(stored->fetchedAt, at(2));
    // An empty answer is a stored answer, unlike a pair without an entry.
    ASSERT_TRUE(read(context().hintCacheEntry("ph", "de")));
    EXPECT_TRUE(read(context().hintCacheEntry("ph", "de"))->hints.isEmpty());
    EXPECT_FALSE(read(context().hintCacheEntry("ph", "fr")));

    TermTopApps top("Photo", "us", at(1), {{9, "Nine", "Dev", std::nullopt, 12}}, std::nullopt);
    TermTopApps again("Photo", "us", at(3), {}, std::nullopt);
    ASSERT_TRUE(w.insert(top));
    ASSERT_TRUE(w.insert(again));
    EXPECT_EQ(read(context().count<TermTopApps>()), 1);
    EXPECT_EQ(read(context().termTopApps("Photo", "us"))->fetchedAt, at(3));

    TrackedApp app = addApp(5);
    TrackedApp same = addApp(5);
    EXPECT_EQ(same.persistentID, app.persistentID);
    EXPECT_EQ(read(context().count<TrackedApp>()), 1);
}

TEST_F(StoreContext, RelationsComeInInsertionOrder) {
    TrackedApp app = addApp();
    addKeyword(app, "zeta");
    addKeyword(app, "alpha");
    addKeyword(app, "mid", "de");
    QStringList terms;
    for (const Keyword &keyword : read(app.keywords(context())))
        terms.append(keyword.term);
    EXPECT_EQ(terms, QStringList({"zeta", "alpha", "mid"}));
    EXPECT_EQ(read(context().keywords(app.persistentID, "de")).size(), 1u);
    EXPECT_EQ(read(context().keywords("alpha", "us")).size(), 1u);
}

// Latest snapshot: greatest time, the first in relation order among equal
// times; history by time, not by insertion.
TEST_F(StoreContext, LatestSnapshotAndHistory) {
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    EXPECT_FALSE(read(keyword.latestSnapshot(context())));
    EXPECT_TRUE(read(context().positions(keyword.persistentID)).empty());

    addSnapshot(keyword, at(0, 11), 7);
    RankSnapshot firstAtNine = addSnapshot(keyword, at(0, 9), 9);
    addSnapshot(keyword, at(0, 10), 8);
    EXPECT_EQ(read(keyword.latestSnapshot(context()))->position, 7);

    const auto history = read(context().positions(keyword.persistentID));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].date, at(0, 9));
    EXPECT_EQ(history[2].date, at(0, 11));
    const auto since = read(context().snapshots(keyword.persistentID, at(0, 10)));
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].position, 8);

    // Two at the latest time: the first inserted wins; an unranked latest check
    // hides an older ranked one.
    RankSnapshot tieA = addSnapshot(keyword, at(0, 12), std::nullopt);
    addSnapshot(keyword, at(0, 12), 1);
    EXPECT_EQ(read(keyword.latestSnapshot(context()))->persistentID, tieA.persistentID);
    EXPECT_EQ(read(keyword.latestSnapshot(context()))->position, std::nullopt);
    const auto ties = read(context().positions(keyword.persistentID, at(0, 12)));
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].position, std::nullopt);
    EXPECT_EQ(ties[1].position, 1);
    EXPECT_NE(firstAtNine.persistentID, 0);
}

// A check summary holds the newest check and the newest at or before each
// moment, whether that check lies in the day before the moment (read by time)
// or further back (looked up per keyword).
TEST_F(StoreContext, CheckSummariesHoldTheNewestCheckAndTheNewestAtOrBeforeEachMoment) {
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    Keyword other = addKeyword(app, "camera");
    Keyword unchecked = addKeyword(app, "never");
    addSnapshot(keyword, at(1), 30);
    addSnapshot(keyword, at(3), std::nullopt);
    addSnapshot(keyword, at(3), 20);
    addSnapshot(keyword, at(6), 10);
    addSnapshot(other, at(4), 1);
    const auto check = [](const QDateTime &date, std::optional<qint64> position) {
        return std::optional<StoredCheck>(StoredCheck{date.toMSecsSinceEpoch(), position});
    };
    const auto summaries = [&](std::vector<PersistentID> ids, const QDateTime &first, const QDateTime &second) {
        return read(context().checkSummaries(ids, {first.toMSecsSinceEpoch(), second.toMSecsSinceEpoch()}));
    };

    // Two checks at the baseline's time: the first stored counts, a moment on
    // it or a day after it alike. Summaries come in the order asked.
    const auto three = summaries({unchecked.persistentID, keyword.persistentID, other.persistentID}, at(3), at(5));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].newest, std::nullopt);
    EXPECT_EQ(three[0].atOrBefore[0], std::nullopt);
    EXPECT_EQ(three[0].atOrBefore[1], std::nullopt);
    EXPECT_EQ(three[1].newest, check(at(6), 10));
    EXPECT_EQ(three[1].atOrBefore[0], check(at(3), std::nullopt));
    EXPECT_EQ(three[1].atOrBefore[1], check(at(3), std::nullopt));
    // Another keyword's checks are its own.
    EXPECT_EQ(three[2].newest, check(at(4), 1));
    EXPECT_EQ(three[2].atOrBefore[0], std::nullopt);
    EXPECT_EQ(three[2].atOrBefore[1], check(at(4), 1));

    // Moments after every check and before all of them.
    const auto late = summaries({keyword.persistentID}, at(9), at(0));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].newest, check(at(6), 10));
    EXPECT_EQ(late[0].atOrBefore[0], check(at(6), 10));
    EXPECT_EQ(late[0].atOrBefore[1], std::nullopt);
    EXPECT_TRUE(summaries({}, at(9), at(0)).empty());
}

TEST_F(StoreContext, RecentEventIsStrictlyWithinADay) {
    auto w = context().writer();
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    const QDateTime now = at(5, 12);
    EXPECT_FALSE(read(keyword.hasRecentEvent(context(), now)));
    const struct {
        qint64 ageSeconds;
        bool recent;
    } cases[] = {{86400, false}, {86399, true}, {-3600, true}};
    for (const auto &c : cases) {
        RankEvent event(now.addSecs(-c.ageSeconds), "moved", 4, 2, false);
        event.keywordID = keyword.persistentID;
        ASSERT_TRUE(w.insert(event));
        EXPECT_EQ(read(keyword.hasRecentEvent(context(), now)), c.recent) << c.ageSeconds;
        ASSERT_TRUE(w.remove(event));
    }
    // The latest event decides, not one stored later with an older time.
    RankEvent recent(now.addSecs(-10), "moved", 4, 2, false);
    RankEvent old(now.addDays(-3), "moved", 4, 2, false);
    recent.keywordID = old.keywordID = keyword.persistentID;
    ASSERT_TRUE(w.insert(recent));
    ASSERT_TRUE(w.insert(old));
    EXPECT_TRUE(read(keyword.hasRecentEvent(context(), now)));
}

TEST_F(StoreContext, PruningClearsOldResultListsOnly) {
    auto w = context().writer();
    TrackedApp app = addApp();
    Keyword keyword = addKeyword(app, "photo");
    RankSnapshot old(at(0), 4, 900, packResultIDs({1, 2, 3}));
    RankSnapshot fresh(at(100), 5, 900, packResultIDs({4, 5}));
    old.keywordID = fresh.keywordID = keyword.persistentID;
    ASSERT_TRUE(w.insert(old));
    ASSERT_TRUE(w.insert(fresh));
    EXPECT_EQ(read(w.clearResultLists(at(50))), 1);
    ASSERT_TRUE(w.save());
    const auto pruned = read(context().fetch<RankSnapshot>(old.persistentID));
    EXPECT_EQ(pruned->resultIDs, std::nullopt);
    EXPECT_EQ(pruned->position, 4);
    EXPECT_EQ(pruned->totalResults, 900);
    EXPECT_EQ(pruned->fetchedAt, at(0));
    EXPECT_EQ(read(context().fetch<RankSnapshot>(fresh.persistentID))->resultList(), QList<qint64>({4, 5}));
}
