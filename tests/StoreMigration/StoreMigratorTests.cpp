/*
 * Exercises the store migration on real SQLite files in temporary folders. It covers
 * StoreLocation's paths, the plan chosen from which files exist, recognising the legacy store by
 * its nine tables, and the outcomes of prepare. prepare either creates an empty folder, keeps an
 * existing store, copies a recognised legacy store with its -wal and -shm files while leaving the
 * original untouched, or ignores a foreign file. Fixtures write WAL-mode databases through the
 * SQLite C API and snapshot the legacy files byte for byte before and after. A log capture checks
 * what the "persistence" category reports.
 */
#include "StoreMigration/StoreLocation.h"
#include "StoreMigration/StoreMigrator.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <ostream>

// Prints a QString in quotes, so empty or blank-padded paths and names stay visible in failure
// messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace StoreMigration;
namespace SM = StoreMigration::StoreMigrator;

namespace {

// The table names the recognizer requires, matched with case; extra tables do not matter.
const QStringList nineTables = {"ZTRACKEDAPP",    "ZKEYWORD",       "ZRANKSNAPSHOT",
                                "ZRANKEVENT",     "ZKEYWORDSUGGESTION", "ZCOMPETITORAPP",
                                "ZTERMTOPAPPS",   "ZHINTCACHEENTRY", "ZAPPLISTING"};

// An ASSERT inside a void helper returns only from the helper: a failed statement ends this call
// but not the calling test. The SQLite error text is appended to the failure.
void exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
}

// Writes a WAL-mode database with the given tables. With keepSideFiles the
// connection closes without a checkpoint, so the tables live only in the
// "-wal" and the "-wal" and "-shm" files stay beside the database.
void writeDatabase(const QString &path, const QStringList &tables, bool keepSideFiles)
{
    sqlite3 *db = nullptr;
    // QFile::encodeName converts the path to the file-system encoding that sqlite3_open expects.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // WAL mode is what makes the database use the -wal and -shm side files that the copy tests
    // rely on.
    exec(db, "PRAGMA journal_mode=WAL");
    if (keepSideFiles)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (const QString &table : tables)
        exec(db, QStringLiteral("CREATE TABLE %1 (Z_PK INTEGER PRIMARY KEY, ZNAME TEXT)").arg(table));
    // The row in ZTRACKEDAPP lets the copy test read data back from the copied files.
    if (tables.contains("ZTRACKEDAPP"))
        exec(db, "INSERT INTO ZTRACKEDAPP (ZNAME) VALUES ('Legacy App')");
    // sqlite3_close returns an error while statements are still open, so SQLITE_OK here means
    // everything was released.
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList folderEntries(const QString &path)
{
    // Hidden entries are included, and the names are sorted, so comparisons against exact lists
    // are stable.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Snapshot of the legacy files (name -> bytes, absent files left out) to prove they stay as they were.
QMap<QString, QByteArray> snapshot(const QStringList &paths)
{
    QMap<QString, QByteArray> result;
    for (const QString &path : paths)
        if (QFileInfo::exists(path))
            result.insert(path, contents(path));
    return result;
}

// Each test gets its own temporary data home. Members are initialised in declaration order, so dir
// must be declared before location, and location before legacyFiles.
class StoreMigratorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    StoreLocation location{dir.filePath("Application Support")};
    // The legacy store followed by its -wal and -shm paths, whether or not those files exist.
    QStringList legacyFiles = StoreLocation::files(location.legacyStoreURL());

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the data home exists at first; the application folder is left for prepare to
        // create.
        ASSERT_TRUE(QDir().mkpath(location.dataHome()));
    }
};

} // namespace

TEST(StoreLocationTest, PathsAndSideFiles)
{
    const StoreLocation location("/home/u/.local/share");
    // The store lives in the application folder inside the data home, while the legacy store sits
    // directly in the data home.
    EXPECT_EQ(location.folder(), "/home/u/.local/share/com.velquarisoft.Vemra");
    EXPECT_EQ(location.storeURL(), "/home/u/.local/share/com.velquarisoft.Vemra/Vemra.store");
    EXPECT_EQ(location.legacyStoreURL(), "/home/u/.local/share/default.store");
    // files lists the database followed by its -wal and -shm paths, in that order.
    EXPECT_EQ(StoreLocation::files(location.storeURL()),
              QStringList({"/home/u/.local/share/com.velquarisoft.Vemra/Vemra.store",
                           "/home/u/.local/share/com.velquarisoft.Vemra/Vemra.store-wal",
                           "/home/u/.local/share/com.velquarisoft.Vemra/Vemra.store-shm"}));
    // Equality ignores a trailing slash on the data home.
    EXPECT_EQ(location, StoreLocation("/home/u/.local/share/"));
    EXPECT_NE(location, StoreLocation("/home/v/.local/share"));
}

TEST(StoreMigratorPlanTest, DecidesFromBothFiles)
{
    // If the first flag is set, the store is opened whatever the second flag says; otherwise the
    // second flag decides between copying and starting fresh.
    EXPECT_EQ(SM::plan(true, true), SM::Plan::openStore);
    EXPECT_EQ(SM::plan(true, false), SM::Plan::openStore);
    EXPECT_EQ(SM::plan(false, true), SM::Plan::copyLegacyStore);
    EXPECT_EQ(SM::plan(false, false), SM::Plan::startFresh);
}

TEST(StoreMigratorPlanTest, RecognisesTheNineTablesExactly)
{
    QSet<QString> names(nineTables.begin(), nineTables.end());
    EXPECT_TRUE(SM::isVemraStore(names));
    // Extra tables do not prevent recognition.
    EXPECT_TRUE(SM::isVemraStore(names + QSet<QString>{"ZOTHER", "Z_METADATA"}));

    QSet<QString> eight = names;
    eight.remove("ZAPPLISTING");
    // A single missing table is enough to reject the set.
    EXPECT_FALSE(SM::isVemraStore(eight));

    QSet<QString> lowerCase = eight;
    lowerCase.insert("zapplisting");
    // Names are compared with case, so a lowercase name does not count as the missing table.
    EXPECT_FALSE(SM::isVemraStore(lowerCase));
    EXPECT_FALSE(SM::isVemraStore({}));
}

TEST_F(StoreMigratorTest, NothingToMigrateCreatesTheFolderSilently)
{
    TestSupport::LogCapture log;
    // With no legacy store, prepare only creates the folder and logs nothing to "persistence".
    EXPECT_EQ(SM::prepare(location), SM::Outcome::noLegacyStore);
    EXPECT_TRUE(QFileInfo(location.folder()).isDir());
    EXPECT_TRUE(folderEntries(location.folder()).isEmpty());
    EXPECT_EQ(log.count("persistence"), 0);
}

TEST_F(StoreMigratorTest, ExistingStoreWinsOverLegacyStore)
{
    // The legacy store is written with its side files, so it would be copied if prepare looked at
    // it at all.
    writeDatabase(location.legacyStoreURL(), nineTables, true);
    ASSERT_TRUE(QDir().mkpath(location.folder()));
    writeText(location.storeURL(), "current store");
    const auto before = snapshot(legacyFiles);

    TestSupport::LogCapture log;
    EXPECT_EQ(SM::prepare(location), SM::Outcome::storeAlreadyInPlace);
    // Only the existing store remains: none of the legacy side files appear next to it.
    EXPECT_EQ(folderEntries(location.folder()), QStringList{"Vemra.store"});
    EXPECT_EQ(contents(location.storeURL()), "current store");
    EXPECT_EQ(snapshot(legacyFiles), before);
    EXPECT_EQ(log.count("persistence"), 0);
}

TEST_F(StoreMigratorTest, CopiesOurLegacyStoreWithSideFilesAndLeavesTheOriginal)
{
    // The extra table shows that a superset of the nine tables still counts as the legacy store.
    writeDatabase(location.legacyStoreURL(), nineTables + QStringList{"ZEXTRA"}, true);
    const auto before = snapshot(legacyFiles);
    // Three entries prove the fixture kept both side files, which the copy checks below depend on.
    ASSERT_EQ(before.size(), 3) << "fixture should have -wal and -shm side files";

    TestSupport::LogCapture log;
    EXPECT_EQ(SM::prepare(location), SM::Outcome::copiedLegacyStore);

    // The names come sorted, so -shm is listed before -wal.
    EXPECT_EQ(folderEntries(location.folder()), QStringList({"Vemra.store", "Vemra.store-shm", "Vemra.store-wal"}));
    EXPECT_EQ(contents(location.storeURL()), before.value(location.legacyStoreURL()));
    EXPECT_EQ(contents(location.storeURL() + "-wal"), before.value(location.legacyStoreURL() + "-wal"));
    // The original legacy files are byte-for-byte unchanged after the copy.
    EXPECT_EQ(snapshot(legacyFiles), before);
    EXPECT_EQ(log.texts("persistence"),
              QStringList{"Copied the pre-1.0.2 store to Vemra's own folder; the original stays in place"});
    // Exactly one line is logged, at info level rather than as a warning.
    ASSERT_EQ(log.lines("persistence").size(), 1u);
    EXPECT_EQ(log.lines("persistence").front().level, QtInfoMsg);

    // The copy is a working store: its rows live in the copied "-wal".
    sqlite3 *db = nullptr;
    // The database is opened read-only, so the check cannot change the copied files it inspects.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(location.storeURL()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ZNAME FROM ZTRACKEDAPP", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "Legacy App");
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // A second launch finds the store in place and looks no further.
    EXPECT_EQ(SM::prepare(location), SM::Outcome::storeAlreadyInPlace);
}

TEST_F(StoreMigratorTest, LegacyStoreWithoutSideFilesReplacesStaleSideFiles)
{
    // Without kept side files the close checkpoints, so the legacy store is a single file.
    writeDatabase(location.legacyStoreURL(), nineTables, false);
    ASSERT_FALSE(QFileInfo::exists(location.legacyStoreURL() + "-wal"));
    ASSERT_TRUE(QDir().mkpath(location.folder()));
    // A leftover -wal in the target folder would be read alongside the copied database; prepare
    // must remove it, leaving only the store.
    writeText(location.storeURL() + "-wal", "stale");

    EXPECT_EQ(SM::prepare(location), SM::Outcome::copiedLegacyStore);
    EXPECT_EQ(folderEntries(location.folder()), QStringList{"Vemra.store"});
    EXPECT_EQ(contents(location.storeURL()), contents(location.legacyStoreURL()));
}

TEST_F(StoreMigratorTest, ForeignLegacyFilesAreLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> write;
    };
    const std::vector<Case> cases = {
        {"eight of the nine tables", [](const QString &path) { writeDatabase(path, nineTables.mid(1), true); }},
        {"text file", [](const QString &path) { writeText(path, "This is not a database, just some notes.\n"); }},
        {"empty file", [](const QString &path) { writeText(path, ""); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so one case's files cannot affect the next.
        QTemporaryDir caseDir;
        const StoreLocation here(caseDir.path());
        c.write(here.legacyStoreURL());
        const auto before = snapshot(StoreLocation::files(here.legacyStoreURL()));

        TestSupport::LogCapture log;
        EXPECT_EQ(SM::prepare(here), SM::Outcome::legacyStoreNotVemra);
        // Nothing is placed in the application folder, and the folder's entries are printed if
        // that fails.
        EXPECT_TRUE(folderEntries(here.folder()).isEmpty()) << folderEntries(here.folder()).join(", ").toStdString();
        EXPECT_EQ(snapshot(StoreLocation::files(here.legacyStoreURL())), before);
        // A foreign legacy file is reported once, after which the app starts a new store.
        EXPECT_EQ(log.texts("persistence"), QStringList{"default.store belongs to another app; starting a new store"});
    }
}

TEST_F(StoreMigratorTest, TableNamesOfDatabasesAndOtherFiles)
{
    const QString database = dir.filePath("tables.db");
    writeDatabase(database, {"ZKEYWORD", "ZRANKEVENT"}, false);
    // A database yields the set of its table names.
    EXPECT_EQ(SM::tableNames(database), (QSet<QString>{"ZKEYWORD", "ZRANKEVENT"}));

    const QString text = dir.filePath("notes.txt");
    writeText(text, QByteArray(4096, 'x'));
    // A file that is not a SQLite database yields nullopt rather than an error.
    EXPECT_EQ(SM::tableNames(text), std::nullopt);

    // A missing file must throw instead of giving an empty set; otherwise it would look like a
    // store that has none of the tables.
    try {
        SM::tableNames(dir.filePath("missing.db"));
        FAIL() << "a missing file must not read as an empty store";
    } catch (const SM::MigrationError &error) {
        // The error compares equal to cannotReadStore carrying SQLite's open error code.
        EXPECT_EQ(error, SM::MigrationError::cannotReadStore(SQLITE_CANTOPEN));
    }
}

TEST_F(StoreMigratorTest, FailuresAreReportedAndCleanedUp)
{
    // The application's folder cannot be created: a file stands in its place.
    writeText(location.folder(), "in the way");
    // The folder cannot be created, so prepare throws FileError before it looks at any store.
    EXPECT_THROW(SM::prepare(location), SM::FileError);

    // A failing copy removes the staging folder and places nothing.
    QTemporaryDir other;
    const StoreLocation here(other.path());
    // The legacy path is a directory, so copying it fails partway through the migration.
    ASSERT_TRUE(QDir().mkpath(here.legacyStoreURL()));   // a folder named default.store cannot be copied
    EXPECT_THROW(SM::prepare(here), SM::FileError);
    // After the failure the application folder holds nothing: the staging folder is gone and no
    // store was placed.
    EXPECT_TRUE(folderEntries(here.folder()).isEmpty());
    // The legacy path is still the directory it was before prepare ran.
    EXPECT_TRUE(QFileInfo(here.legacyStoreURL()).isDir());
}
