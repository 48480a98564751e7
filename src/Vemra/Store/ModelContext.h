#pragma once
// The store layer: how the application keeps its records.
//
// File and format
//   One SQLite database, <Application Support>/com.velquarisoft.Vemra/Vemra.store,
//   in WAL mode (so "Vemra.store-wal" and "Vemra.store-shm" live beside it),
//   synchronous=NORMAL (a crash of the process never loses a committed save).
//   The schema is version 1.0.0, recorded in the file header: PRAGMA user_version
//   = 10000 (major·10000 + minor·100 + patch) and PRAGMA application_id =
//   0x56454D52 ("VEMR"). A file whose header says otherwise is not opened for
//   writing (see ModelContainer).
//
// Tables
//   One table per record type, "Z" + the type name in capitals (ZTRACKEDAPP,
//   ZKEYWORD, ZRANKSNAPSHOT, ZRANKEVENT, ZKEYWORDSUGGESTION, ZCOMPETITORAPP,
//   ZTERMTOPAPPS, ZHINTCACHEENTRY, ZAPPLISTING); one column per stored field,
//   "Z" + the field name in capitals. Z_PK INTEGER PRIMARY KEY AUTOINCREMENT is
//   the record's persistent id (never reused, so an id kept elsewhere never
//   names a different row later). Column forms:
//     dates              INTEGER, milliseconds since 1970-01-01T00:00:00Z (UTC)
//     optional fields    NULL when absent
//     Booleans           INTEGER 0/1
//     URLs               TEXT (the URL's full text)
//     lists              TEXT holding a JSON array (text, integers, URLs as text,
//                        top-app entries as objects)
//     packed result list BLOB, NULL for the empty list
//   Relations: the child holds its parent's Z_PK (ZAPP, ZKEYWORD) with a
//   FOREIGN KEY ... ON DELETE CASCADE, so deleting an app deletes its keywords,
//   suggestions, competitor rows and listings, and deleting a keyword its
//   snapshots and events. Foreign keys are switched on for every connection.
//   Unique keys are UNIQUE constraints: ZTRACKEDAPP(ZADAMID),
//   ZTERMTOPAPPS(ZTERM, ZSTOREFRONTCODE), ZHINTCACHEENTRY(ZPREFIX, ZSTOREFRONTCODE).
//   Indexes serve every typed fetch below without a whole-table scan.
//
// Unit of work
//   A ModelContext lives on the main thread. The first write opens a
//   transaction; later writes join it and every read sees them. save() commits
//   and then emits didSave() with the record types that changed; rollback()
//   drops the unit. A write that fails returns false and also fails the next
//   save(): the whole unit is rolled back and save() returns false with the
//   error, so a failure is never reported as success.
//   Inserting a record whose unique key is already stored (an app with the same
//   App Store id, a top-apps row or hint entry of the same term/prefix and
//   storefront) rewrites that row with the new values; the record takes its id.
//
// Order and text
//   "Relation order" is insertion order (ascending persistent id); every list
//   fetch returns it unless it says otherwise. SQL compares stored text exactly
//   (binary); canonical-equivalence comparisons and sorting by name happen in
//   memory with Platform::Text.
#include "Vemra/Store/AppListing.h"
#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/HintCacheEntry.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/RankEvent.h"
#include "Vemra/Store/RankSnapshot.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vemra {

namespace SQLite {
class Database;
class Statement;
}

// A dated position read without the rest of the snapshot (history charts).
struct StoredPosition {
    QDateTime date;
    std::optional<qint64> position;
};

class ModelContext : public QObject {
    Q_OBJECT
public:
    // Takes over an open connection that already has the schema.
    explicit ModelContext(std::unique_ptr<SQLite::Database> database, QObject *parent = nullptr);
    ~ModelContext() override;

    // ---- writes (join the open unit of work) --------------------------------
    // Inserts the record and sets its persistentID. For records with a unique key
    // an existing row with the same key is rewritten instead (see above).
    template <class R> bool insert(R &record);
    // Writes every stored field of the row `record.persistentID`; false when it fails
    // or the row does not exist.
    template <class R> bool update(const R &record);
    // Deletes the row (and, by cascade, its children). Deleting a row that is not
    // stored is not an error.
    template <class R> bool remove(const R &record) { return remove<R>(record.persistentID); }
    template <class R> bool remove(PersistentID id);
    // Deletes every record of every type, in the schema's model order.
    bool deleteAllData();
    // Sets resultIDs to absent on snapshots fetched before `cutoff`; returns how many
    // were changed (−1 on failure).
    int clearResultLists(const QDateTime &cutoff);

    // ---- unit of work --------------------------------------------------------
    // True while a unit of work is open (also when one of its writes failed).
    bool hasChanges() const { return m_inTransaction; }
    bool save();
    void rollback();
    // The error of the last failed write, save or read (empty when none).
    StoreError lastError() const { return m_lastError; }

    // ---- reads -----------------------------------------------------------------
    template <class R> std::optional<R> fetch(PersistentID id) const;
    template <class R> std::vector<R> fetchAll() const;   // relation order
    template <class R> qint64 count() const;

    std::optional<TrackedApp> trackedApp(qint64 adamID) const;

    std::vector<Keyword> keywords(PersistentID appID) const;
    std::vector<Keyword> keywords(PersistentID appID, const QString &storefrontCode) const;
    // Keywords of every app with exactly this term and storefront code.
    std::vector<Keyword> keywords(const QString &term, const QString &storefrontCode) const;

    std::vector<RankSnapshot> snapshots(PersistentID keywordID) const;   // relation order
    // Snapshots with fetchedAt >= since, ascending time (relation order among equal times).
    std::vector<RankSnapshot> snapshots(PersistentID keywordID, const QDateTime &since) const;
    // Greatest fetchedAt; the first in relation order among equal times.
    std::optional<RankSnapshot> latestSnapshot(PersistentID keywordID) const;
    // Time and position of every snapshot (fetchedAt >= since when given), ascending
    // time, relation order among equal times. Reads only the index.
    std::vector<StoredPosition> positions(PersistentID keywordID, std::optional<QDateTime> since = std::nullopt) const;

    std::vector<RankEvent> events(PersistentID keywordID) const;   // relation order
    // Greatest `at`; the first in relation order among equal times.
    std::optional<RankEvent> latestEvent(PersistentID keywordID) const;
    // Events of every keyword with at >= since, ascending time.
    std::vector<RankEvent> events(const QDateTime &since) const;

    std::vector<KeywordSuggestion> suggestions(PersistentID appID) const;
    std::vector<KeywordSuggestion> suggestions(PersistentID appID, const QString &storefrontCode) const;
    std::vector<CompetitorApp> competitors(PersistentID appID) const;
    std::vector<AppListing> listings(PersistentID appID) const;

    std::optional<TermTopApps> termTopApps(const QString &term, const QString &storefrontCode) const;
    std::optional<HintCacheEntry> hintCacheEntry(const QString &prefix, const QString &storefrontCode) const;
    // Deletes hint entries fetched before `cutoff`; returns how many (−1 on failure).
    int removeHintCacheEntries(const QDateTime &cutoff);

    // The connection, for tests and tools that need raw SQL (counts, checks).
    SQLite::Database &database() const { return *m_db; }

signals:
    // After a successful save: the record types written, deleted or cascaded in the unit.
    void didSave(Vemra::RecordTypes changedTypes);

private:
    template <class R> friend struct RecordAccess;

    SQLite::Statement &statement(const std::string &sql) const;
    bool beginWrite();
    bool failWrite(const QString &what);
    void failRead(const QString &what) const;
    void markChanged(RecordTypes types) { m_changedTypes |= types; }

    // Rows of R matching `whereAndOrder`, a string literal (its statement is cached by address).
    template <class R> std::vector<R> select(const char *whereAndOrder,
                                             const std::function<void(SQLite::Statement &)> &bind) const;

    std::unique_ptr<SQLite::Database> m_db;
    mutable std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    // Cached selects by (record type tag, literal address).
    mutable std::map<std::pair<const void *, const char *>, SQLite::Statement *> m_selects;
    bool m_inTransaction = false;
    RecordTypes m_changedTypes;
    std::optional<StoreError> m_failedWrite;
    mutable StoreError m_lastError;
};

} // namespace Vemra
