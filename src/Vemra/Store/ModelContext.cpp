#include "Vemra/Store/ModelContext.h"

#include "Vemra/Store/ListColumns.h"
#include "Vemra/Store/SQLite.h"
#include "Vemra/Store/Schema.h"

#include "Platform/Log.h"

#include <sqlite3.h>

#include <limits>

namespace Vemra {

using SQLite::Statement;
using namespace ListColumns;

// How each record type maps onto its table: the columns after Z_PK in field
// order, how a value binds to them (parameters 1..n) and how a row reads back
// (column 0 = Z_PK, then the columns in order). `uniqueKey` names the columns
// of the record's unique constraint, when it has one.
template <class R> struct RecordAccess;

template <> struct RecordAccess<TrackedApp> {
    static constexpr RecordType type = RecordType::TrackedApp;
    static constexpr const char *table = "ZTRACKEDAPP";
    static constexpr const char *uniqueKey = "ZADAMID";
    static std::vector<const char *> columns() {
        return {"ZADAMID", "ZNAME", "ZDEVELOPER", "ZICONURL", "ZBUNDLEID", "ZSUBTITLE", "ZGENRES",
                "ZADDEDAT", "ZFACTSCHECKEDAT", "ZSTOREFRONTCODE", "ZSTOREFRONTCODES", "ZCOMPETITORIDS"};
    }
    static void bind(Statement &s, const TrackedApp &r) {
        s.bind(1, r.adamID);
        s.bind(2, r.name);
        s.bind(3, r.developer);
        s.bind(4, urlText(r.iconURL));
        s.bind(5, r.bundleID);
        s.bind(6, r.subtitle);
        s.bind(7, fromStrings(r.genres));
        s.bind(8, r.addedAt);
        s.bind(9, r.factsCheckedAt);
        s.bind(10, r.storefrontCode);
        s.bind(11, fromStrings(r.storefrontCodes));
        s.bind(12, fromIntegers(r.competitorIDs));
    }
    static TrackedApp read(const Statement &s) {
        TrackedApp r;
        r.persistentID = s.int64(0);
        r.adamID = s.int64(1);
        r.name = s.text(2);
        r.developer = s.text(3);
        r.iconURL = urlFromText(s.optionalText(4));
        r.bundleID = s.optionalText(5);
        r.subtitle = s.optionalText(6);
        r.genres = toStrings(s.text(7));
        r.addedAt = s.date(8);
        r.factsCheckedAt = s.optionalDate(9);
        r.storefrontCode = s.text(10);
        r.storefrontCodes = toStrings(s.text(11));
        r.competitorIDs = toIntegers(s.text(12));
        return r;
    }
};

template <> struct RecordAccess<Keyword> {
    static constexpr RecordType type = RecordType::Keyword;
    static constexpr const char *table = "ZKEYWORD";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZTERM", "ZSTOREFRONTCODE", "ZCREATEDAT", "ZISPAUSED", "ZDIFFICULTY", "ZPOPULARITY",
                "ZMETRICSUPDATEDAT", "ZDIFFICULTYUPDATEDAT", "ZPOPULARITYUPDATEDAT", "ZAPP"};
    }
    static void bind(Statement &s, const Keyword &r) {
        s.bind(1, r.term);
        s.bind(2, r.storefrontCode);
        s.bind(3, r.createdAt);
        s.bind(4, r.isPaused);
        s.bind(5, r.difficulty);
        s.bind(6, r.popularity);
        s.bind(7, r.metricsUpdatedAt);
        s.bind(8, r.difficultyUpdatedAt);
        s.bind(9, r.popularityUpdatedAt);
        r.appID ? s.bind(10, r.appID) : s.bindNull(10);
    }
    static Keyword read(const Statement &s) {
        Keyword r;
        r.persistentID = s.int64(0);
        r.term = s.text(1);
        r.storefrontCode = s.text(2);
        r.createdAt = s.date(3);
        r.isPaused = s.boolean(4);
        r.difficulty = s.optionalInt64(5);
        r.popularity = s.optionalInt64(6);
        r.metricsUpdatedAt = s.optionalDate(7);
        r.difficultyUpdatedAt = s.optionalDate(8);
        r.popularityUpdatedAt = s.optionalDate(9);
        r.appID = s.int64(10);
        return r;
    }
};

template <> struct RecordAccess<RankSnapshot> {
    static constexpr RecordType type = RecordType::RankSnapshot;
    static constexpr const char *table = "ZRANKSNAPSHOT";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZFETCHEDAT", "ZPOSITION", "ZTOTALRESULTS", "ZRESULTIDS", "ZKEYWORD"};
    }
    static void bind(Statement &s, const RankSnapshot &r) {
        s.bind(1, r.fetchedAt);
        s.bind(2, r.position);
        s.bind(3, r.totalResults);
        // The empty list is stored as absent, never as a zero-length value.
        if (r.resultIDs && !r.resultIDs->isEmpty())
            s.bind(4, *r.resultIDs);
        else
            s.bindNull(4);
        r.keywordID ? s.bind(5, r.keywordID) : s.bindNull(5);
    }
    static RankSnapshot read(const Statement &s) {
        RankSnapshot r;
        r.persistentID = s.int64(0);
        r.fetchedAt = s.date(1);
        r.position = s.optionalInt64(2);
        r.totalResults = s.int64(3);
        if (!s.isNull(4))
            r.resultIDs = s.blob(4);
        r.keywordID = s.int64(5);
        return r;
    }
};

template <> struct RecordAccess<RankEvent> {
    static constexpr RecordType type = RecordType::RankEvent;
    static constexpr const char *table = "ZRANKEVENT";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZAT", "ZKINDRAWVALUE", "ZFROMPOSITION", "ZTOPOSITION", "ZNOTIFIED", "ZKEYWORD"};
    }
    static void bind(Statement &s, const RankEvent &r) {
        s.bind(1, r.at);
        s.bind(2, r.kindRawValue);
        s.bind(3, r.fromPosition);
        s.bind(4, r.toPosition);
        s.bind(5, r.notified);
        r.keywordID ? s.bind(6, r.keywordID) : s.bindNull(6);
    }
    static RankEvent read(const Statement &s) {
        RankEvent r;
        r.persistentID = s.int64(0);
        r.at = s.date(1);
        r.kindRawValue = s.text(2);
        r.fromPosition = s.optionalInt64(3);
        r.toPosition = s.optionalInt64(4);
        r.notified = s.boolean(5);
        r.keywordID = s.int64(6);
        return r;
    }
};

template <> struct RecordAccess<KeywordSuggestion> {
    static constexpr RecordType type = RecordType::KeywordSuggestion;
    static constexpr const char *table = "ZKEYWORDSUGGESTION";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZTERM",           "ZSTOREFRONTCODE",   "ZSOURCESRAW",       "ZAUTOCOMPLETERANK",
                "ZSCORE",          "ZDISCOVEREDAT",     "ZDIFFICULTY",       "ZPOPULARITY",
                "ZMETRICSUPDATEDAT", "ZDIFFICULTYUPDATEDAT", "ZPOPULARITYUPDATEDAT", "ZDIFFICULTYPARTS",
                "ZPOSITION",       "ZPOSITIONCHECKEDAT", "ZISDISMISSED",     "ZISBRANDLIKE",
                "ZISSTALE",        "ZAPP"};
    }
    static void bind(Statement &s, const KeywordSuggestion &r) {
        s.bind(1, r.term);
        s.bind(2, r.storefrontCode);
        s.bind(3, fromStrings(r.sourcesRaw));
        s.bind(4, r.autocompleteRank);
        s.bind(5, r.score);
        s.bind(6, r.discoveredAt);
        s.bind(7, r.difficulty);
        s.bind(8, r.popularity);
        s.bind(9, r.metricsUpdatedAt);
        s.bind(10, r.difficultyUpdatedAt);
        s.bind(11, r.popularityUpdatedAt);
        s.bind(12, fromIntegers(r.difficultyParts));
        s.bind(13, r.position);
        s.bind(14, r.positionCheckedAt);
        s.bind(15, r.isDismissed);
        s.bind(16, r.isBrandLike);
        s.bind(17, r.isStale);
        r.appID ? s.bind(18, r.appID) : s.bindNull(18);
    }
    static KeywordSuggestion read(const Statement &s) {
        KeywordSuggestion r;
        r.persistentID = s.int64(0);
        r.term = s.text(1);
        r.storefrontCode = s.text(2);
        r.sourcesRaw = toStrings(s.text(3));
        r.autocompleteRank = s.optionalInt64(4);
        r.score = s.real(5);
        r.discoveredAt = s.date(6);
        r.difficulty = s.optionalInt64(7);
        r.popularity = s.optionalInt64(8);
        r.metricsUpdatedAt = s.optionalDate(9);
        r.difficultyUpdatedAt = s.optionalDate(10);
        r.popularityUpdatedAt = s.optionalDate(11);
        r.difficultyParts = toIntegers(s.text(12));
        r.position = s.optionalInt64(13);
        r.positionCheckedAt = s.optionalDate(14);
        r.isDismissed = s.boolean(15);
        r.isBrandLike = s.boolean(16);
        r.isStale = s.boolean(17);
        r.appID = s.int64(18);
        return r;
    }
};

template <> struct RecordAccess<CompetitorApp> {
    static constexpr RecordType type = RecordType::CompetitorApp;
    static constexpr const char *table = "ZCOMPETITORAPP";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZADAMID",       "ZNAME",         "ZDEVELOPER",      "ZSUBTITLE",
                "ZICONURL",      "ZADDEDAT",      "ZDESCRIPTIONTEXT", "ZVERSION",
                "ZRELEASENOTES", "ZCURRENTVERSIONRELEASEDATE", "ZSCREENSHOTURLS", "ZAVERAGERATING",
                "ZRATINGCOUNT",  "ZGENRES",       "ZFORMATTEDPRICE", "ZMINIMUMOSVERSION",
                "ZSELLERURL",    "ZSTOREURL",     "ZLASTFETCHEDAT",  "ZAPP"};
    }
    static void bind(Statement &s, const CompetitorApp &r) {
        s.bind(1, r.adamID);
        s.bind(2, r.name);
        s.bind(3, r.developer);
        s.bind(4, r.subtitle);
        s.bind(5, urlText(r.iconURL));
        s.bind(6, r.addedAt);
        s.bind(7, r.descriptionText);
        s.bind(8, r.version);
        s.bind(9, r.releaseNotes);
        s.bind(10, r.currentVersionReleaseDate);
        s.bind(11, fromURLs(r.screenshotURLs));
        s.bind(12, r.averageRating);
        s.bind(13, r.ratingCount);
        s.bind(14, fromStrings(r.genres));
        s.bind(15, r.formattedPrice);
        s.bind(16, r.minimumOSVersion);
        s.bind(17, urlText(r.sellerURL));
        s.bind(18, urlText(r.storeURL));
        s.bind(19, r.lastFetchedAt);
        r.appID ? s.bind(20, r.appID) : s.bindNull(20);
    }
    static CompetitorApp read(const Statement &s) {
        CompetitorApp r;
        r.persistentID = s.int64(0);
        r.adamID = s.int64(1);
        r.name = s.text(2);
        r.developer = s.text(3);
        r.subtitle = s.optionalText(4);
        r.iconURL = urlFromText(s.optionalText(5));
        r.addedAt = s.date(6);
        r.descriptionText = s.optionalText(7);
        r.version = s.optionalText(8);
        r.releaseNotes = s.optionalText(9);
        r.currentVersionReleaseDate = s.optionalDate(10);
        r.screenshotURLs = toURLs(s.text(11));
        r.averageRating = s.optionalReal(12);
        r.ratingCount = s.optionalInt64(13);
        r.genres = toStrings(s.text(14));
        r.formattedPrice = s.optionalText(15);
        r.minimumOSVersion = s.optionalText(16);
        r.sellerURL = urlFromText(s.optionalText(17));
        r.storeURL = urlFromText(s.optionalText(18));
        r.lastFetchedAt = s.optionalDate(19);
        r.appID = s.int64(20);
        return r;
    }
};

template <> struct RecordAccess<TermTopApps> {
    static constexpr RecordType type = RecordType::TermTopApps;
    static constexpr const char *table = "ZTERMTOPAPPS";
    static constexpr const char *uniqueKey = "ZTERM, ZSTOREFRONTCODE";
    static std::vector<const char *> columns() {
        return {"ZTERM", "ZSTOREFRONTCODE", "ZFETCHEDAT", "ZENTRIES", "ZRESULTIDS"};
    }
    static void bind(Statement &s, const TermTopApps &r) {
        s.bind(1, r.term);
        s.bind(2, r.storefrontCode);
        s.bind(3, r.fetchedAt);
        s.bind(4, fromEntries(r.entries));
        if (r.resultIDs && !r.resultIDs->isEmpty())
            s.bind(5, *r.resultIDs);
        else
            s.bindNull(5);
    }
    static TermTopApps read(const Statement &s) {
        TermTopApps r;
        r.persistentID = s.int64(0);
        r.term = s.text(1);
        r.storefrontCode = s.text(2);
        r.fetchedAt = s.date(3);
        r.entries = toEntries(s.text(4));
        if (!s.isNull(5))
            r.resultIDs = s.blob(5);
        return r;
    }
};

template <> struct RecordAccess<HintCacheEntry> {
    static constexpr RecordType type = RecordType::HintCacheEntry;
    static constexpr const char *table = "ZHINTCACHEENTRY";
    static constexpr const char *uniqueKey = "ZPREFIX, ZSTOREFRONTCODE";
    static std::vector<const char *> columns() { return {"ZPREFIX", "ZSTOREFRONTCODE", "ZHINTS", "ZFETCHEDAT"}; }
    static void bind(Statement &s, const HintCacheEntry &r) {
        s.bind(1, r.prefix);
        s.bind(2, r.storefrontCode);
        s.bind(3, fromStrings(r.hints));
        s.bind(4, r.fetchedAt);
    }
    static HintCacheEntry read(const Statement &s) {
        HintCacheEntry r;
        r.persistentID = s.int64(0);
        r.prefix = s.text(1);
        r.storefrontCode = s.text(2);
        r.hints = toStrings(s.text(3));
        r.fetchedAt = s.date(4);
        return r;
    }
};

template <> struct RecordAccess<AppListing> {
    static constexpr RecordType type = RecordType::AppListing;
    static constexpr const char *table = "ZAPPLISTING";
    static constexpr const char *uniqueKey = nullptr;
    static std::vector<const char *> columns() {
        return {"ZSTOREFRONTCODE", "ZNAME", "ZSUBTITLE", "ZKEYWORDFIELD", "ZUPDATEDAT", "ZAPP"};
    }
    static void bind(Statement &s, const AppListing &r) {
        s.bind(1, r.storefrontCode);
        s.bind(2, r.name);
        s.bind(3, r.subtitle);
        s.bind(4, r.keywordField);
        s.bind(5, r.updatedAt);
        r.appID ? s.bind(6, r.appID) : s.bindNull(6);
    }
    static AppListing read(const Statement &s) {
        AppListing r;
        r.persistentID = s.int64(0);
        r.storefrontCode = s.text(1);
        r.name = s.text(2);
        r.subtitle = s.text(3);
        r.keywordField = s.text(4);
        r.updatedAt = s.date(5);
        r.appID = s.int64(6);
        return r;
    }
};

namespace {

// The SQL texts of one record type, built once from its column list (names
// only; values always travel as parameters).
template <class R> struct SQLTexts {
    std::string select;   // "SELECT Z_PK, c1, ... FROM T"
    std::string insert;   // INSERT ... [ON CONFLICT (key) DO UPDATE ...] RETURNING Z_PK
    std::string update;   // UPDATE T SET c1 = ?1, ... WHERE Z_PK = ?n+1
    std::string remove;   // DELETE FROM T WHERE Z_PK = ?1
    std::string count;

    SQLTexts() {
        using A = RecordAccess<R>;
        const auto columns = A::columns();
        const std::string table = A::table;
        std::string names, params, sets, excluded;
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string sep = i ? ", " : "";
            const std::string n = std::to_string(i + 1);
            names += sep + columns[i];
            params += sep + "?" + n;
            sets += sep + columns[i] + " = ?" + n;
            excluded += sep + columns[i] + " = excluded." + columns[i];
        }
        select = "SELECT Z_PK, " + names + " FROM " + table;
        insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")";
        if (A::uniqueKey)
            insert += std::string(" ON CONFLICT (") + A::uniqueKey + ") DO UPDATE SET " + excluded;
        insert += " RETURNING Z_PK";
        update = "UPDATE " + table + " SET " + sets + " WHERE Z_PK = ?" + std::to_string(columns.size() + 1);
        remove = "DELETE FROM " + table + " WHERE Z_PK = ?1";
        count = "SELECT COUNT(*) FROM " + table;
    }
};

template <class R> const SQLTexts<R> &sql() {
    static const SQLTexts<R> texts;
    return texts;
}

// Resets a cached statement when the caller is done with it.
struct Lease {
    Statement &s;
    ~Lease() { s.reset(); }
};

// Record types whose rows go with a deleted row of `type` (cascade).
RecordTypes cascadeOf(RecordType type) {
    switch (type) {
    case RecordType::TrackedApp:
        return RecordType::Keyword | RecordType::RankSnapshot | RecordType::RankEvent |
               RecordType::KeywordSuggestion | RecordType::CompetitorApp | RecordType::AppListing;
    case RecordType::Keyword:
        return RecordType::RankSnapshot | RecordType::RankEvent;
    default:
        return {};
    }
}

} // namespace

ModelContext::ModelContext(std::unique_ptr<SQLite::Database> database, QObject *parent)
    : QObject(parent), m_db(std::move(database)) {}

ModelContext::~ModelContext() {
    if (m_inTransaction) {
        qCWarning(Platform::Log::persistence).noquote() << "Unsaved changes dropped when the store closed";
        m_db->exec("ROLLBACK");
    }
    m_statements.clear();
}

Statement &ModelContext::statement(const std::string &text) const {
    auto it = m_statements.find(text);
    if (it == m_statements.end())
        it = m_statements.emplace(text, std::make_unique<Statement>(*m_db, text.c_str())).first;
    return *it->second;
}

bool ModelContext::beginWrite() {
    if (m_inTransaction)
        return true;
    QString error;
    int code = 0;
    if (!m_db->exec("BEGIN IMMEDIATE", &error, &code)) {
        m_lastError = {QStringLiteral("The store could not start a change: %1").arg(error), code};
        return false;
    }
    m_inTransaction = true;
    m_changedTypes = {};
    m_failedWrite.reset();
    return true;
}

bool ModelContext::failWrite(const QString &what) {
    m_lastError = {QStringLiteral("%1: %2").arg(what, m_db->errorMessage()), m_db->errorCode()};
    if (m_inTransaction && !m_failedWrite)
        m_failedWrite = m_lastError;
    qCWarning(Platform::Log::persistence).noquote() << m_lastError.message;
    return false;
}

void ModelContext::failRead(const QString &what) const {
    m_lastError = {QStringLiteral("%1: %2").arg(what, m_db->errorMessage()), m_db->errorCode()};
    qCWarning(Platform::Log::persistence).noquote() << m_lastError.message;
}

bool ModelContext::save() {
    if (!m_inTransaction)
        return true;
    if (m_failedWrite) {
        const StoreError failure = *m_failedWrite;
        rollback();
        m_lastError = {QStringLiteral("The changes could not be saved: %1").arg(failure.message), failure.sqliteCode};
        return false;
    }
    QString error;
    int code = 0;
    if (!m_db->exec("COMMIT", &error, &code)) {
        rollback();
        m_lastError = {QStringLiteral("The changes could not be saved: %1").arg(error), code};
        qCWarning(Platform::Log::persistence).noquote() << m_lastError.message;
        return false;
    }
    m_inTransaction = false;
    const RecordTypes changed = m_changedTypes;
    m_changedTypes = {};
    if (changed)
        emit didSave(changed);
    return true;
}

void ModelContext::rollback() {
    if (!m_inTransaction)
        return;
    for (auto &entry : m_statements)
        entry.second->reset();
    m_db->exec("ROLLBACK");
    m_inTransaction = false;
    m_changedTypes = {};
    m_failedWrite.reset();
}

template <class R> bool ModelContext::insert(R &record) {
    using A = RecordAccess<R>;
    if (!beginWrite())
        return false;
    Statement &s = statement(sql<R>().insert);
    if (!s.isValid())
        return failWrite(QStringLiteral("Could not insert a %1").arg(recordTypeName(A::type)));
    Lease lease{s};
    A::bind(s, record);
    if (s.step() != SQLITE_ROW)
        return failWrite(QStringLiteral("Could not insert a %1").arg(recordTypeName(A::type)));
    record.persistentID = s.int64(0);
    markChanged(A::type);
    return true;
}

template <class R> bool ModelContext::update(const R &record) {
    using A = RecordAccess<R>;
    if (!beginWrite())
        return false;
    Statement &s = statement(sql<R>().update);
    if (!s.isValid())
        return failWrite(QStringLiteral("Could not update a %1").arg(recordTypeName(A::type)));
    Lease lease{s};
    A::bind(s, record);
    s.bind(int(A::columns().size()) + 1, record.persistentID);
    if (s.step() != SQLITE_DONE)
        return failWrite(QStringLiteral("Could not update a %1").arg(recordTypeName(A::type)));
    if (m_db->changes() != 1) {
        m_lastError = {QStringLiteral("Could not update a %1: it is not in the store").arg(recordTypeName(A::type)), 0};
        if (!m_failedWrite)
            m_failedWrite = m_lastError;
        return false;
    }
    markChanged(A::type);
    return true;
}

template <class R> bool ModelContext::remove(PersistentID id) {
    using A = RecordAccess<R>;
    if (!beginWrite())
        return false;
    Statement &s = statement(sql<R>().remove);
    if (!s.isValid())
        return failWrite(QStringLiteral("Could not delete a %1").arg(recordTypeName(A::type)));
    Lease lease{s};
    s.bind(1, id);
    if (s.step() != SQLITE_DONE)
        return failWrite(QStringLiteral("Could not delete a %1").arg(recordTypeName(A::type)));
    if (m_db->changes() > 0)
        markChanged(RecordTypes(A::type) | cascadeOf(A::type));
    return true;
}

bool ModelContext::deleteAllData() {
    if (!beginWrite())
        return false;
    for (const RecordType type : VemraSchemaV1::models()) {
        const std::string text = "DELETE FROM " + recordTableName(type).toStdString();
        Statement &s = statement(text);
        Lease lease{s};
        if (!s.isValid() || s.step() != SQLITE_DONE)
            return failWrite(QStringLiteral("Could not delete every %1").arg(recordTypeName(type)));
        markChanged(type);
    }
    return true;
}

int ModelContext::clearResultLists(const QDateTime &cutoff) {
    if (!beginWrite())
        return -1;
    Statement &s = statement("UPDATE ZRANKSNAPSHOT SET ZRESULTIDS = NULL "
                             "WHERE ZRESULTIDS IS NOT NULL AND ZFETCHEDAT < ?1");
    Lease lease{s};
    if (!s.isValid())
        return failWrite(QStringLiteral("Could not prune result lists")), -1;
    s.bind(1, cutoff);
    if (s.step() != SQLITE_DONE)
        return failWrite(QStringLiteral("Could not prune result lists")), -1;
    const int changed = m_db->changes();
    if (changed > 0)
        markChanged(RecordType::RankSnapshot);
    return changed;
}

int ModelContext::removeHintCacheEntries(const QDateTime &cutoff) {
    if (!beginWrite())
        return -1;
    Statement &s = statement("DELETE FROM ZHINTCACHEENTRY WHERE ZFETCHEDAT < ?1");
    Lease lease{s};
    if (!s.isValid())
        return failWrite(QStringLiteral("Could not purge hint entries")), -1;
    s.bind(1, cutoff);
    if (s.step() != SQLITE_DONE)
        return failWrite(QStringLiteral("Could not purge hint entries")), -1;
    const int changed = m_db->changes();
    if (changed > 0)
        markChanged(RecordType::HintCacheEntry);
    return changed;
}

template <class R>
std::vector<R> ModelContext::select(const char *whereAndOrder, const std::function<void(Statement &)> &bind) const {
    using A = RecordAccess<R>;
    std::vector<R> rows;
    // One cache slot per (record type, literal); the SQL text is built only once.
    // Equal literals of different record types may share an address, so the key
    // also names the type (the address of a per-type static).
    static const char typeTag = 0;
    const auto key = std::make_pair(static_cast<const void *>(&typeTag), whereAndOrder);
    auto cached = m_selects.find(key);
    if (cached == m_selects.end())
        cached = m_selects.emplace(key, &statement(sql<R>().select + " " + whereAndOrder)).first;
    Statement &s = *cached->second;
    if (!s.isValid()) {
        failRead(QStringLiteral("Could not read %1 records").arg(recordTypeName(A::type)));
        return rows;
    }
    Lease lease{s};
    if (bind)
        bind(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        rows.push_back(A::read(s));
    if (rc != SQLITE_DONE)
        failRead(QStringLiteral("Could not read %1 records").arg(recordTypeName(A::type)));
    return rows;
}

template <class R> std::optional<R> ModelContext::fetch(PersistentID id) const {
    auto rows = select<R>("WHERE Z_PK = ?1", [id](Statement &s) { s.bind(1, id); });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <class R> std::vector<R> ModelContext::fetchAll() const { return select<R>("ORDER BY Z_PK", {}); }

template <class R> qint64 ModelContext::count() const {
    Statement &s = statement(sql<R>().count);
    Lease lease{s};
    if (!s.isValid() || s.step() != SQLITE_ROW) {
        failRead(QStringLiteral("Could not count %1 records").arg(recordTypeName(RecordAccess<R>::type)));
        return 0;
    }
    return s.int64(0);
}

std::optional<TrackedApp> ModelContext::trackedApp(qint64 adamID) const {
    auto rows = select<TrackedApp>("WHERE ZADAMID = ?1", [adamID](Statement &s) { s.bind(1, adamID); });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<Keyword> ModelContext::keywords(PersistentID appID) const {
    return select<Keyword>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

std::vector<Keyword> ModelContext::keywords(PersistentID appID, const QString &storefrontCode) const {
    return select<Keyword>("WHERE ZAPP = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, appID);
        s.bind(2, storefrontCode);
    });
}

std::vector<Keyword> ModelContext::keywords(const QString &term, const QString &storefrontCode) const {
    return select<Keyword>("WHERE ZTERM = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, term);
        s.bind(2, storefrontCode);
    });
}

std::vector<RankSnapshot> ModelContext::snapshots(PersistentID keywordID) const {
    return select<RankSnapshot>("WHERE ZKEYWORD = ?1 ORDER BY Z_PK",
                                [keywordID](Statement &s) { s.bind(1, keywordID); });
}

std::vector<RankSnapshot> ModelContext::snapshots(PersistentID keywordID, const QDateTime &since) const {
    return select<RankSnapshot>("WHERE ZKEYWORD = ?1 AND ZFETCHEDAT >= ?2 ORDER BY ZFETCHEDAT, Z_PK",
                                [&](Statement &s) {
                                    s.bind(1, keywordID);
                                    s.bind(2, since);
                                });
}

std::optional<RankSnapshot> ModelContext::latestSnapshot(PersistentID keywordID) const {
    // Both steps are answered by the (ZKEYWORD, ZFETCHEDAT) index: the greatest
    // time, then the lowest row id among the rows with that time.
    auto rows = select<RankSnapshot>(
        "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT = "
        "(SELECT MAX(ZFETCHEDAT) FROM ZRANKSNAPSHOT WHERE ZKEYWORD = ?1) ORDER BY Z_PK LIMIT 1",
        [keywordID](Statement &s) { s.bind(1, keywordID); });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<StoredPosition> ModelContext::positions(PersistentID keywordID, std::optional<QDateTime> since) const {
    std::vector<StoredPosition> result;
    Statement &s = statement("SELECT ZFETCHEDAT, ZPOSITION FROM ZRANKSNAPSHOT INDEXED BY ZRANKSNAPSHOT_ZKEYWORD "
                             "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT >= ?2 ORDER BY ZFETCHEDAT, Z_PK");
    if (!s.isValid()) {
        failRead(QStringLiteral("Could not read the rank history"));
        return result;
    }
    Lease lease{s};
    s.bind(1, keywordID);
    s.bind(2, since ? since->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        result.push_back({s.date(0), s.optionalInt64(1)});
    if (rc != SQLITE_DONE)
        failRead(QStringLiteral("Could not read the rank history"));
    return result;
}

std::vector<RankEvent> ModelContext::events(PersistentID keywordID) const {
    return select<RankEvent>("WHERE ZKEYWORD = ?1 ORDER BY Z_PK", [keywordID](Statement &s) { s.bind(1, keywordID); });
}

std::optional<RankEvent> ModelContext::latestEvent(PersistentID keywordID) const {
    auto rows = select<RankEvent>("WHERE ZKEYWORD = ?1 AND ZAT = "
                                  "(SELECT MAX(ZAT) FROM ZRANKEVENT WHERE ZKEYWORD = ?1) ORDER BY Z_PK LIMIT 1",
                                  [keywordID](Statement &s) { s.bind(1, keywordID); });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<RankEvent> ModelContext::events(const QDateTime &since) const {
    return select<RankEvent>("WHERE ZAT >= ?1 ORDER BY ZAT, Z_PK", [&](Statement &s) { s.bind(1, since); });
}

std::vector<KeywordSuggestion> ModelContext::suggestions(PersistentID appID) const {
    return select<KeywordSuggestion>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

std::vector<KeywordSuggestion> ModelContext::suggestions(PersistentID appID, const QString &storefrontCode) const {
    return select<KeywordSuggestion>("WHERE ZAPP = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, appID);
        s.bind(2, storefrontCode);
    });
}

std::vector<CompetitorApp> ModelContext::competitors(PersistentID appID) const {
    return select<CompetitorApp>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

std::vector<AppListing> ModelContext::listings(PersistentID appID) const {
    return select<AppListing>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

std::optional<TermTopApps> ModelContext::termTopApps(const QString &term, const QString &storefrontCode) const {
    auto rows = select<TermTopApps>("WHERE ZTERM = ?1 AND ZSTOREFRONTCODE = ?2", [&](Statement &s) {
        s.bind(1, term);
        s.bind(2, storefrontCode);
    });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::optional<HintCacheEntry> ModelContext::hintCacheEntry(const QString &prefix, const QString &storefrontCode) const {
    auto rows = select<HintCacheEntry>("WHERE ZPREFIX = ?1 AND ZSTOREFRONTCODE = ?2", [&](Statement &s) {
        s.bind(1, prefix);
        s.bind(2, storefrontCode);
    });
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

#define VEMRA_INSTANTIATE(R)                                               \
    template bool ModelContext::insert<R>(R &);                            \
    template bool ModelContext::update<R>(const R &);                      \
    template bool ModelContext::remove<R>(PersistentID);                   \
    template std::optional<R> ModelContext::fetch<R>(PersistentID) const;  \
    template std::vector<R> ModelContext::fetchAll<R>() const;             \
    template qint64 ModelContext::count<R>() const;

VEMRA_INSTANTIATE(TrackedApp)
VEMRA_INSTANTIATE(Keyword)
VEMRA_INSTANTIATE(RankSnapshot)
VEMRA_INSTANTIATE(RankEvent)
VEMRA_INSTANTIATE(KeywordSuggestion)
VEMRA_INSTANTIATE(CompetitorApp)
VEMRA_INSTANTIATE(TermTopApps)
VEMRA_INSTANTIATE(HintCacheEntry)
VEMRA_INSTANTIATE(AppListing)

} // namespace Vemra
