// Opening the store: where it lives, what a fresh store holds, and that a file
// we cannot use is left exactly as it was while the run continues in memory.
#include "StoreTestSupport.h"

#include "Vemra/Store/Schema.h"

#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

using namespace Vemra;
using namespace StoreTest;

namespace {

// Collects the name of every table that sqlite_master lists for the context's database. A set is
// returned because the callers only test membership or count.
QSet<QString> tableNames(const ModelContext &context) {
    QSet<QString> names;
    SQLite::Statement query(context.database(), "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (query.step() == SQLITE_ROW)
        names.insert(query.text(0));
    return names;
}

// Hashes the whole file with SHA-256. A file that cannot be opened yields an empty digest, so a
// file that vanished compares unequal to the digest it had before.
QByteArray fileDigest(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The table names the schema is expected to create. The headerless legacy case below also uses
// them to build bare tables under the same names.
const QStringList nineTables = {"ZTRACKEDAPP",        "ZKEYWORD",       "ZRANKSNAPSHOT",
                                "ZRANKEVENT",         "ZKEYWORDSUGGESTION", "ZCOMPETITORAPP",
                                "ZTERMTOPAPPS",       "ZHINTCACHEENTRY",    "ZAPPLISTING"};

} // namespace

TEST(StoreContainer, FreshHomeCreatesTheStoreWithItsTablesAndSideFiles) {
    TestSupport::TempHome home;
    TestSupport::LogCapture log;
    // makeAppContainer returns the container together with a flag telling whether it fell back to
    // memory, which is unpacked here.
    auto [container, isInMemory] = ModelContainer::makeAppContainer();
    ASSERT_TRUE(container);
    EXPECT_FALSE(isInMemory);
    EXPECT_FALSE(StoreState(isInMemory).isTemporary());

    const QString store = home.applicationFolder() + "/Vemra.store";
    EXPECT_EQ(container->storePath(), store);
    EXPECT_TRUE(QFileInfo::exists(store));
    // With the database in WAL journal mode, SQLite keeps the -wal and -shm files next to the
    // store while a connection is open, so their presence shows the store is open in that mode.
    EXPECT_TRUE(QFileInfo::exists(store + "-wal"));
    EXPECT_TRUE(QFileInfo::exists(store + "-shm"));
    const QSet<QString> names = tableNames(container->mainContext());
    for (const QString &table : nineTables)
        EXPECT_TRUE(names.contains(table)) << table.toStdString();
    EXPECT_TRUE(log.contains(QtInfoMsg, "Store prepared: noLegacyStore"));

    // The version lives in the file.
    SQLite::Statement version(container->mainContext().database(), "PRAGMA user_version");
    ASSERT_EQ(version.step(), SQLITE_ROW);
    // The schema version is read back from the file's user_version header field rather than from
    // the container.
    EXPECT_EQ(SchemaVersion::fromUserVersion(int(version.int64(0))), (SchemaVersion{1, 0, 0}));
}

TEST(StoreContainer, DataSurvivesAReopen) {
    TestSupport::TempHome home;
    // Stays 0 until insertSaved assigns the row's id. The id is carried out of the block so the
    // reopened store can be queried by it.
    PersistentID appID = 0;
    {
        // This container lives only inside the block, so the file is closed before the second
        // makeAppContainer opens it again.
        auto app = ModelContainer::makeAppContainer();
        TrackedApp tracked(42, "Photo Lab", "Acme", QUrl("https://example.com/i.png"), "com.acme.lab", std::nullopt,
                           {"Photo", "Video"}, at(1), "DE");
        tracked.setMarkets({"de", "fr"});
        tracked.competitorIDs = {7, 3};
        ASSERT_TRUE(insertSaved(app.container->mainContext(), tracked));
        appID = tracked.persistentID;
    }
    TestSupport::LogCapture log;
    auto again = ModelContainer::makeAppContainer();
    EXPECT_FALSE(again.isInMemory);
    EXPECT_TRUE(log.contains(QtInfoMsg, "Store prepared: storeAlreadyInPlace"));
    // read unwraps the fetch result. The optional it yields is empty if no row has that id.
    const auto app = read(again.container->mainContext().fetch<TrackedApp>(appID));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->adamID, 42);
    EXPECT_EQ(app->name, "Photo Lab");
    EXPECT_EQ(app->iconURL, QUrl("https://example.com/i.png"));
    EXPECT_EQ(app->bundleID, "com.acme.lab");
    EXPECT_EQ(app->subtitle, std::nullopt);
    EXPECT_EQ(app->genres, QStringList({"Photo", "Video"}));
    EXPECT_EQ(app->addedAt, at(1));
    EXPECT_EQ(app->storefrontCode, "de");
    EXPECT_EQ(app->storefrontCodes, QStringList({"de", "fr"}));
    EXPECT_EQ(app->competitorIDs, QList<qint64>({7, 3}));
}

// A store written by the release before the (time, keyword) index of the checks
// existed gets the index when it opens; nothing else in it changes.
TEST(StoreContainer, AStoreWrittenBeforeTheTimeIndexGetsItWhenItOpens) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vemra.store");
    // The fixture is copied so the test never changes the checked-in file.
    ASSERT_TRUE(QFile::copy(VEMRA_TEST_DATA_DIR "/Vemra/Store/store-before-time-index.store", path));
    // QFile::copy carries the source's permissions over. Owner read and write are set so that the
    // open can add the index to the copy.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Index names come back sorted so the list is stable across runs.
    const auto indexes = [](ModelContext &context) {
        QStringList names;
        SQLite::Statement query(context.database(), "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
        while (query.step() == SQLITE_ROW)
            names.append(query.text(0));
        return names;
    };
    // Runs a single-row query and returns its first column as an integer. A query that yields no
    // row fails the current test.
    const auto pragma = [](ModelContext &context, const char *sql) {
        SQLite::Statement query(context.database(), sql);
        EXPECT_EQ(query.step(), SQLITE_ROW);
        return query.int64(0);
    };
    {
        TestSupport::LogCapture log;
        StoreError error;
        // open reports its failure through the StoreError out-parameter. The message is printed if
        // the assertion fails.
        auto container = ModelContainer::open(path, &error);
        ASSERT_TRUE(container) << error.message.toStdString();
        ModelContext &context = container->mainContext();
        EXPECT_TRUE(indexes(context).contains("ZRANKSNAPSHOT_ZFETCHEDAT"));
        // Adding the index leaves the header untouched: the version and application id are exactly
        // those of schema version 1.
        EXPECT_EQ(pragma(context, "PRAGMA user_version"), VemraSchemaV1::versionIdentifier.userVersion());
        EXPECT_EQ(pragma(context, "PRAGMA application_id"), VemraSchemaV1::applicationID);
        EXPECT_FALSE(log.contains(QtWarningMsg, "Store index not created"));

        // The rows as that release wrote them, read through the new index.
        const auto apps = read(context.fetchAll<TrackedApp>());
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].name, "Alpha");
        const auto keywords = read(apps[0].keywordsByCreation(context));
        ASSERT_EQ(keywords.size(), 3u);
        EXPECT_EQ(keywords[0].term, "photo editor");
        EXPECT_EQ(rows(context, "ZRANKSNAPSHOT"), 36);
        // Checks were daily at 08:00 from 2026-02-18 to 2026-03-01, at 10 + day,
        // none on days 4 and 9.
        const qint64 lastCheck = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
        // One day in milliseconds. The two moments asked for are one day and seven days before the
        // last check.
        const qint64 day = 86'400'000;
        const auto summaries =
            read(context.checkSummaries({keywords[0].persistentID}, {lastCheck - day, lastCheck - 7 * day}));
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].newest, (StoredCheck{lastCheck, 21}));
        EXPECT_EQ(summaries[0].atOrBefore[0], (StoredCheck{lastCheck - day, 20}));
        EXPECT_EQ(summaries[0].atOrBefore[1], (StoredCheck{lastCheck - 7 * day, std::nullopt}));
        // EXPLAIN QUERY PLAN returns one row per plan step, and column 3 holds its detail text. A
        // covering index means the time-range scan never touches the table rows.
        SQLite::Statement plan(context.database(),
                               "EXPLAIN QUERY PLAN SELECT ZKEYWORD, ZFETCHEDAT, Z_PK, ZPOSITION FROM ZRANKSNAPSHOT "
                               "WHERE ZFETCHEDAT >= 0");
        ASSERT_EQ(plan.step(), SQLITE_ROW);
        EXPECT_TRUE(plan.text(3).contains("COVERING INDEX ZRANKSNAPSHOT_ZFETCHEDAT")) << plan.text(3).toStdString();
    }
    // Opening it again finds every index there.
    StoreError error;
    // A second open must not add the index again. The count checks that it appears exactly once.
    auto again = ModelContainer::open(path, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(indexes(again->mainContext()).count("ZRANKSNAPSHOT_ZFETCHEDAT"), 1);
}

// Files the store must not use: each is left byte-for-byte as it was, the run
// continues in memory and the reason is logged.
TEST(StoreContainer, UnusableStoreFileIsLeftUntouchedAndTheRunContinuesInMemory) {
    // Creates a database with a ZTRACKEDAPP table that has only a key column and one row. The name
    // matches the store's, but the schema does not.
    const auto foreignDatabase = [](const QString &path) {
        SQLite::Database db;
        ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        ASSERT_TRUE(db.exec("CREATE TABLE ZTRACKEDAPP (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZTRACKEDAPP VALUES (1);"));
    };
    const auto newerVemraStore = [](const QString &path) {
        {
            StoreError error;
            ASSERT_TRUE(ModelContainer::open(path, &error));
        }
        SQLite::Database db;
        ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE, nullptr));
        // Journal mode DELETE is set first, which ends WAL mode. The main file then holds
        // everything and no side files are left behind to change. The user_version is then set to
        // a value the logged reason reports as schema 2.0.0.
        ASSERT_TRUE(db.exec("PRAGMA journal_mode = DELETE; PRAGMA user_version = 20000;"));
    };
    // Each case pairs a way of producing the file with the reason text the critical log line must
    // contain.
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    } cases[] = {
        {"garbage bytes",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, '\x5a') + "not a database at all");
         },
         "is not a database"},
        {"text file", [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Begins with the SQLite header text but is neither the full 16-byte header nor a
             // database, so it must be refused the same way as garbage.
             file.write("SQLite format 3 but only text\n");
         }, "is not a database"},
        {"another application's database", foreignDatabase, "has another schema"},
        {"a newer schema version", newerVemraStore, "newer version of Vemra (schema 2.0.0)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new TempHome per case keeps the files of one case out of the next.
        TestSupport::TempHome home;
        QDir().mkpath(home.applicationFolder());
        const QString store = home.applicationFolder() + "/Vemra.store";
        c.make(store);
        const QByteArray before = fileDigest(store);
        // The directory listing is taken before opening, so any extra file created beside the
        // store shows as a change.
        const auto sideFiles = QDir(home.applicationFolder()).entryList(QDir::Files);

        TestSupport::LogCapture log;
        auto [container, isInMemory] = ModelContainer::makeAppContainer();
        ASSERT_TRUE(container);
        EXPECT_TRUE(isInMemory);
        EXPECT_TRUE(StoreState(isInMemory).isTemporary());
        EXPECT_TRUE(container->isInMemory());
        // Only lines in the persistence category are searched. The dump on failure shows all of
        // them.
        const auto errors = log.lines("persistence");
        const bool logged = std::any_of(errors.begin(), errors.end(), [&](const TestSupport::LogLine &line) {
            return line.level == QtCriticalMsg &&
                   line.text.startsWith("Store on disk unavailable, continuing in memory: ") &&
                   line.text.contains(c.reason);
        });
        EXPECT_TRUE(logged) << log.texts("persistence").join('\n').toStdString();

        // The in-memory store works and the file on disk is what it was.
        TrackedApp app(1, "A", "D", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
        // Proves the fallback container accepts writes, and not merely that it was created.
        EXPECT_TRUE(insertSaved(container->mainContext(), app));
        // The container is destroyed before the comparison, so anything written on close would
        // also show up in the digest.
        container.reset();
        EXPECT_EQ(fileDigest(store), before);
        EXPECT_EQ(QDir(home.applicationFolder()).entryList(QDir::Files), sideFiles);
    }
}

TEST(StoreContainer, EmptyStoreFileGetsTheSchema) {
    TestSupport::TempHome home;
    QDir().mkpath(home.applicationFolder());
    const QString store = home.applicationFolder() + "/Vemra.store";
    // Creates a zero-length file. SQLite treats an empty file as a new database, so it gets the
    // schema instead of being refused.
    QFile(store).open(QIODevice::WriteOnly);
    StoreError error;
    auto container = ModelContainer::open(store, &error);
    ASSERT_TRUE(container) << error.message.toStdString();
    // Checked as at least nine rather than exactly nine, so other tables listed in sqlite_master
    // do not fail the test.
    EXPECT_EQ(tableNames(container->mainContext()).size() >= 9, true);
}

TEST(StoreContainer, FolderThatCannotBeCreatedFallsBackToMemory) {
    TestSupport::TempHome home;
    // A file where the application folder should be.
    QFile blocker(home.applicationFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestSupport::LogCapture log;
    auto [container, isInMemory] = ModelContainer::makeAppContainer();
    ASSERT_TRUE(container);
    EXPECT_TRUE(isInMemory);
    // Exactly one persistence line is logged for the failed folder and the fallback together.
    EXPECT_EQ(log.count("persistence"), 1);
}

TEST(StoreSchema, ModelsAndVersion) {
    // The expected names follow the order models() returns, which matches the table order of
    // nineTables.
    const QList<RecordType> models = VemraSchemaV1::models();
    QStringList names;
    for (const RecordType type : models)
        names.append(recordTypeName(type));
    EXPECT_EQ(names, QStringList({"TrackedApp", "Keyword", "RankSnapshot", "RankEvent", "KeywordSuggestion",
                                  "CompetitorApp", "TermTopApps", "HintCacheEntry", "AppListing"}));
    EXPECT_EQ(recordTableName(RecordType::KeywordSuggestion), "ZKEYWORDSUGGESTION");
    EXPECT_EQ(VemraSchemaV1::versionIdentifier, (SchemaVersion{1, 0, 0}));
    // Version 1 is the only schema, so the migration plan has no stages.
    EXPECT_EQ(VemraMigrationPlan::schemas().size(), 1);
    EXPECT_EQ(VemraMigrationPlan::stageCount(), 0);
}

// The store of an earlier release, written in this format, is copied into the
// application's folder and opened with its data; the original stays in place.
TEST(StoreContainer, LegacyStoreIsCopiedInAndOpened) {
    TestSupport::TempHome home;
    // The legacy store lives in the data home, outside the application folder where
    // makeAppContainer places its store.
    const QString legacy = home.dataHome() + "/default.store";
    {
        StoreError error;
        auto old = ModelContainer::open(legacy, &error);
        ASSERT_TRUE(old) << error.message.toStdString();
        TrackedApp app(7, "Old", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
        ASSERT_TRUE(insertSaved(old->mainContext(), app));
    }
    // The digest is taken after the legacy container has closed, so the comparison covers only
    // what makeAppContainer does.
    const QByteArray before = fileDigest(legacy);
    TestSupport::LogCapture log;
    auto [container, isInMemory] = ModelContainer::makeAppContainer();
    ASSERT_TRUE(container);
    EXPECT_FALSE(isInMemory);
    EXPECT_TRUE(log.contains(QtInfoMsg, "Store prepared: copiedLegacyStore"));
    // The app inserted with 7 into the legacy store must be readable from the copy.
    EXPECT_TRUE(read(container->mainContext().trackedApp(7)));
    EXPECT_EQ(fileDigest(legacy), before);
}

// A legacy store as earlier releases left it: the nine tables, but none of our
// header. One with the whole schema is adopted with its data; one whose tables
// the store cannot use is not placed at all. Either way the application works
// on disk, now and at the next launch, and the legacy files stay as they were.
TEST(StoreContainer, LegacyStoreWithoutOurHeaderEndsInAWorkingStoreOnDisk) {
    // Builds a store with the full schema, then zeroes application_id and user_version and drops
    // ZKEYWORD_ZTERM. The file then has our tables but none of our header.
    const auto headerless = [](const QString &path) {
        {
            StoreError error;
            auto old = ModelContainer::open(path, &error);
            ASSERT_TRUE(old) << error.message.toStdString();
            TrackedApp app(7, "Old", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
            ASSERT_TRUE(insertSaved(old->mainContext(), app));
        }
        SQLite::Database db;
        ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE, nullptr));
        ASSERT_TRUE(db.exec("PRAGMA application_id = 0; PRAGMA user_version = 0; DROP INDEX ZKEYWORD_ZTERM;"));
    };
    // Creates the nine tables with only a key and a ZNAME column, plus one ZTRACKEDAPP row.
    const auto nineBareTables = [](const QString &path) {
        SQLite::Database db;
        ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        for (const QString &table : nineTables)
            ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE %1 (Z_PK INTEGER PRIMARY KEY, ZNAME TEXT)")
                                    .arg(table).toUtf8().constData()));
        ASSERT_TRUE(db.exec("INSERT INTO ZTRACKEDAPP (ZNAME) VALUES ('Legacy App')"));
    };
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        bool adopted;
    } cases[] = {{"our schema without our header", headerless, true},
                 {"the nine tables with other columns", nineBareTables, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempHome home;
        QDir().mkpath(home.dataHome());
        const QString legacy = home.dataHome() + "/default.store";
        c.make(legacy);
        const QByteArray before = fileDigest(legacy);

        // The second launch must find the store placed by the first and stay on disk. Each launch
        // inserts its own id (100 and 101), so the two inserts do not meet on a unique key.
        for (int launch = 0; launch < 2; ++launch) {
            SCOPED_TRACE(launch);
            TestSupport::LogCapture log;
            auto [container, isInMemory] = ModelContainer::makeAppContainer();
            ASSERT_TRUE(container);
            EXPECT_FALSE(isInMemory) << log.texts("persistence").join('\n').toStdString();
            EXPECT_EQ(container->storePath(), home.applicationFolder() + "/Vemra.store");
            // The legacy app with id 7 is visible only when the legacy store was adopted.
            EXPECT_EQ(read(container->mainContext().trackedApp(7)).has_value(), c.adopted);
            TrackedApp app(100 + launch, "New", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "us");
            EXPECT_TRUE(insertSaved(container->mainContext(), app));
            // The preparation message is checked only on the first launch. The second finds the
            // store already in place.
            if (launch == 0) {
                EXPECT_TRUE(log.contains(QtInfoMsg, c.adopted ? "Store prepared: copiedLegacyStore"
                                                              : "Store prepared: legacyStoreNotVemra"));
            }
        }
        EXPECT_EQ(fileDigest(legacy), before);
        // Hidden entries are listed too, so a dot-prefixed leftover whose name contains
        // ".migration-" would be caught.
        const auto folder = QDir(home.applicationFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_FALSE(folder.join(' ').contains(".migration-"));
    }
}
