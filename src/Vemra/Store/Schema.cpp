#include "Vemra/Store/Schema.h"

#include "Vemra/Store/RecordColumns.h"
#include "Vemra/Store/SQLite.h"

#include <QSet>

#include <sqlite3.h>

namespace Vemra {

QList<RecordType> VemraSchemaV1::models() {
    return {RecordType::TrackedApp,        RecordType::Keyword,       RecordType::RankSnapshot,
            RecordType::RankEvent,         RecordType::KeywordSuggestion, RecordType::CompetitorApp,
            RecordType::TermTopApps,       RecordType::HintCacheEntry, RecordType::AppListing};
}

QString recordTypeName(RecordType type) {
    switch (type) {
    case RecordType::TrackedApp: return QStringLiteral("TrackedApp");
    case RecordType::Keyword: return QStringLiteral("Keyword");
    case RecordType::RankSnapshot: return QStringLiteral("RankSnapshot");
    case RecordType::RankEvent: return QStringLiteral("RankEvent");
    case RecordType::KeywordSuggestion: return QStringLiteral("KeywordSuggestion");
    case RecordType::CompetitorApp: return QStringLiteral("CompetitorApp");
    case RecordType::TermTopApps: return QStringLiteral("TermTopApps");
    case RecordType::HintCacheEntry: return QStringLiteral("HintCacheEntry");
    case RecordType::AppListing: return QStringLiteral("AppListing");
    }
    // Reached only for a value that is not one of the nine single flags, such as a combination;
    // recordTableName() then yields just "Z".
    return {};
}

// TrackedApp becomes "ZTRACKEDAPP" and HintCacheEntry "ZHINTCACHEENTRY".
QString recordTableName(RecordType type) { return QLatin1Char('Z') + recordTypeName(type).toUpper(); }

namespace Schema {

namespace {

// Version 1.0.0: every record type's table, as RecordColumns.h describes it.
std::string tablesSQL() {
    using namespace RecordColumns;
    // Concatenated into one script, which exec() runs statement by statement.
    return createTable<TrackedApp>() + createTable<Keyword>() + createTable<RankSnapshot>() +
           createTable<RankEvent>() + createTable<KeywordSuggestion>() + createTable<CompetitorApp>() +
           createTable<TermTopApps>() + createTable<HintCacheEntry>() + createTable<AppListing>();
}

// Every index; also run on an adopted store, which may lack some.
const char *const indexesSQL = R"SQL(
CREATE INDEX IF NOT EXISTS ZKEYWORD_ZAPP ON ZKEYWORD(ZAPP, ZSTOREFRONTCODE);
CREATE INDEX IF NOT EXISTS ZKEYWORD_ZTERM ON ZKEYWORD(ZTERM, ZSTOREFRONTCODE);
-- (keyword, time, row id) is the order of a history; with the position it answers
-- history reads from the index alone.
CREATE INDEX IF NOT EXISTS ZRANKSNAPSHOT_ZKEYWORD ON ZRANKSNAPSHOT(ZKEYWORD, ZFETCHEDAT, Z_PK, ZPOSITION);
CREATE INDEX IF NOT EXISTS ZRANKSNAPSHOT_UNPRUNED ON ZRANKSNAPSHOT(ZFETCHEDAT) WHERE ZRESULTIDS IS NOT NULL;
-- (time, keyword, row id) with the position: the checks of the last days of every
-- keyword in one range read of the index alone (the rankings of a whole app).
CREATE INDEX IF NOT EXISTS ZRANKSNAPSHOT_ZFETCHEDAT ON ZRANKSNAPSHOT(ZFETCHEDAT, ZKEYWORD, Z_PK, ZPOSITION);
CREATE INDEX IF NOT EXISTS ZRANKEVENT_ZKEYWORD ON ZRANKEVENT(ZKEYWORD, ZAT);
CREATE INDEX IF NOT EXISTS ZRANKEVENT_ZAT ON ZRANKEVENT(ZAT);
CREATE INDEX IF NOT EXISTS ZKEYWORDSUGGESTION_ZAPP ON ZKEYWORDSUGGESTION(ZAPP, ZSTOREFRONTCODE);
CREATE INDEX IF NOT EXISTS ZCOMPETITORAPP_ZAPP ON ZCOMPETITORAPP(ZAPP);
CREATE INDEX IF NOT EXISTS ZHINTCACHEENTRY_ZFETCHEDAT ON ZHINTCACHEENTRY(ZFETCHEDAT);
CREATE INDEX IF NOT EXISTS ZAPPLISTING_ZAPP ON ZAPPLISTING(ZAPP);
)SQL";

QByteArray stampSQL() {
    return QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
        .arg(VemraSchemaV1::applicationID)
        .arg(VemraSchemaV1::versionIdentifier.userVersion())
        .toLatin1();
}

// One table's shape as far as the store relies on it: its columns, its
// foreign keys (column, parent, delete rule) and its unique column lists.
struct TableShape {
    QSet<QString> columns;
    // Each entry reads "column > parent table delete rule", so a matching reference with another
    // delete rule counts as missing.
    QSet<QString> foreignKeys;
    // Each entry is the comma-joined column list of one unique index in index order, including
    // indexes SQLite makes for UNIQUE constraints, so the same columns in another order do not
    // match.
    QSet<QString> uniqueKeys;
};

// The first column of every row of `sql`, with the table name bound to ?1.
bool readTexts(SQLite::Database &db, const char *sql, const QString &table, QStringList *out, QString *error) {
    // A query that cannot be prepared reports its reason through the connection.
    SQLite::Statement query(db, sql);
    if (!query.isValid()) {
        *error = db.errorMessage();
        return false;
    }
    query.bind(1, table);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        out->append(query.text(0));
    // The loop ends on SQLITE_DONE or on an error; only DONE means every row was read.
    if (rc != SQLITE_DONE) {
        *error = db.errorMessage();
        return false;
    }
    return true;
}

bool readShape(SQLite::Database &db, const QString &table, TableShape *shape, QString *error) {
    QStringList columns;
    if (!readTexts(db, "SELECT name FROM pragma_table_info(?1)", table, &columns, error))
        return false;
    shape->columns = QSet<QString>(columns.begin(), columns.end());
    QStringList keys;
    if (!readTexts(db,
                   "SELECT \"from\" || ' > ' || \"table\" || ' ' || on_delete FROM pragma_foreign_key_list(?1)",
                   table, &keys, error))
        return false;
    shape->foreignKeys = QSet<QString>(keys.begin(), keys.end());
    QStringList unique;
    if (!readTexts(db,
                   "SELECT (SELECT group_concat(name, ',') FROM pragma_index_info(i.name)) "
                   "FROM pragma_index_list(?1) AS i WHERE i.\"unique\"",
                   table, &unique, error))
        return false;
    shape->uniqueKeys = QSet<QString>(unique.begin(), unique.end());
    return true;
}

} // namespace

bool create(SQLite::Database &db, QString *error) {
    // IMMEDIATE takes the write lock before any statement runs, so a database busy with another
    // writer fails here before anything is written.
    if (!db.exec("BEGIN IMMEDIATE", error))
        return false;
    if (!db.exec(tablesSQL().c_str(), error) || !db.exec(indexesSQL, error) ||
        !db.exec(stampSQL().constData(), error)) {
        // The rollback's own result is ignored so that `error` keeps the first failure, and no
        // partial schema remains.
        db.exec("ROLLBACK");
        return false;
    }
    return db.exec("COMMIT", error);
}

bool isCompatible(SQLite::Database &db, QString *problem) {
    // The reference is built by create() itself, so the comparison always follows the same
    // definitions as a new store.
    SQLite::Database reference;
    QString error;
    if (!reference.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error) ||
        !create(reference, &error)) {
        *problem = error;
        return false;
    }
    for (const RecordType type : VemraSchemaV1::models()) {
        const QString table = recordTableName(type);
        TableShape wanted, found;
        // Either read failing ends the check with the reader's message already in `problem`.
        if (!readShape(reference, table, &wanted, problem) || !readShape(db, table, &found, problem))
            return false;
        const auto missing = [&](const QSet<QString> &need, const QSet<QString> &have, const QString &what) {
            for (const QString &item : need)
                if (!have.contains(item)) {
                    *problem = QStringLiteral("the table %1 lacks the %2 %3").arg(table, what, item);
                    return true;
                }
            return false;
        };
        if (found.columns.isEmpty()) {
            *problem = QStringLiteral("the table %1 is missing").arg(table);
            return false;
        }
        // Only what the reference has is required; extra columns, references or unique keys in the
        // examined table pass. The first gap found is the one reported.
        if (missing(wanted.columns, found.columns, QStringLiteral("column")) ||
            missing(wanted.foreignKeys, found.foreignKeys, QStringLiteral("reference")) ||
            missing(wanted.uniqueKeys, found.uniqueKeys, QStringLiteral("unique key")))
            return false;
    }
    return true;
}

bool adopt(SQLite::Database &db, QString *error) {
    if (!db.exec("BEGIN IMMEDIATE", error))
        return false;
    // Unlike create(), no table is created: the tables already exist, and the CREATE INDEX IF NOT
    // EXISTS statements skip indexes the store has.
    if (!db.exec(indexesSQL, error) || !db.exec(stampSQL().constData(), error)) {
        db.exec("ROLLBACK");
        return false;
    }
    return db.exec("COMMIT", error);
}

bool addMissingIndexes(SQLite::Database &db, QString *error) {
    // Each statement writes only when its index is missing.
    return db.exec(indexesSQL, error);
}

bool hasAllTables(SQLite::Database &db, QString *error) {
    // Only table names are compared here; isCompatible() is what checks the tables' shapes.
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!query.isValid()) {
        if (error)
            *error = db.errorMessage();
        return false;
    }
    QSet<QString> names;
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        names.insert(query.text(0));
    if (rc != SQLITE_DONE) {
        if (error)
            *error = db.errorMessage();
        return false;
    }
    // Reports the first missing table in schema order.
    for (const RecordType type : VemraSchemaV1::models()) {
        if (!names.contains(recordTableName(type))) {
            if (error)
                *error = QStringLiteral("the table %1 is missing").arg(recordTableName(type));
            return false;
        }
    }
    return true;
}

} // namespace Schema
} // namespace Vemra
