#pragma once
// The store layer: how the application keeps its records.
//
// File and format
//   One SQLite database, <data home>/com.velquarisoft.Vemra/Vemra.store,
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
// Reading
//   Every read returns a StoreResult<T>: the value, or the StoreError that kept
//   the read from producing it. A failed read is never an empty result:
//     auto keywords = context.keywords(appID);        // StoreResult<std::vector<Keyword>>
//     if (!keywords.ok()) { runner.report(keywords.error()); return; }
//   Single-row reads answer StoreResult<std::optional<R>>: a failure, or the
//   row, or nothing when no row matches. Reads see every write of every writer
//   that is not saved yet.
//
// Writing: one StoreWriter per unit of work
//   All writes go through a StoreWriter, a small handle taken from the context
//   for one piece of work (a tracking job, one view action, one measurement):
//     auto w = context.writer();
//     if (!w.insert(keyword) || !w.save()) { runner.report(w.error()); return; }
//   Writes run at once (an insert sets the record's persistentID, later reads
//   see the row) and stay unsaved until that writer's save(). Several writers
//   may hold unsaved changes at the same time (a view writing while a tracking
//   job waits for the App Store); each one's save() commits exactly its own
//   changes and emits didSave() with the record types they touched.
//   Failure belongs to the writer that met it:
//   - A write that fails (a constraint, a trigger, a read-only file, a write
//     that cannot start because another process holds the store) returns false
//     and drops every unsaved change of that writer. The writer then refuses
//     further writes, and its next save() returns false with the error; that
//     save (or discard()) ends the failed unit and the writer can start anew.
//     Unsaved changes of other writers stay and are written by their own saves.
//   - A save that fails drops that writer's changes and returns false.
//   - When SQLite abandons the whole transaction itself (full disk, I/O error,
//     out of memory), every writer that had unsaved changes fails: none of its
//     changes is committed, not even in part, and its next save() says so.
//   - save() returns true only when the changes it reports are committed; a
//     writer without changes saves trivially.
//   - A writer destroyed with unsaved changes drops them (and logs it): work
//     that was abandoned half-way is never committed by somebody else.
//   Keep a writer for one unit and save it before the next await where you
//   can; a writer may hold its changes across awaits when the unit needs it.
//   A change that builds on another writer's unsaved row (a keyword of an app
//   inserted by a different writer) cannot be saved before that row is: its
//   save fails. Save the parent's writer first, or use one writer for both.
//   Inserting a record whose unique key is already stored (an app with the same
//   App Store id, a top-apps row or hint entry of the same term/prefix and
//   storefront) rewrites that row with the new values; the record takes its id.
//
//   A view that adds a keyword after asking the App Store (rows read before an
//   await may be gone after it, so read again and take the writer then):
//     QCoro::Task<void> AddKeywordSheet::add(QString term, PersistentID appID) {
//         const auto ranking = co_await appStore.ranking(term, storefront);   // shown in the sheet
//         const auto app = context.fetch<TrackedApp>(appID);
//         if (!app.ok()) { runner.report(app.error()); co_return; }
//         if (!*app) co_return;                         // deleted meanwhile
//         Keyword keyword(term, storefront.code(), QDateTime::currentDateTimeUtc(), false);
//         keyword.appID = appID;
//         auto w = context.writer();
//         if (!w.insert(keyword) || !w.save()) runner.report(w.error());
//     }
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
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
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

class ModelContext;

// A dated position read without the rest of the snapshot (history charts).
struct StoredPosition {
    QDateTime date;
    std::optional<qint64> position;
};

// A check reduced to its time (milliseconds since 1970 UTC) and position.
struct StoredCheck {
    qint64 fetchedAtMs = 0;
    std::optional<qint64> position;
    friend bool operator==(const StoredCheck &, const StoredCheck &) = default;
};

// A keyword's newest check, and its newest check at or before each of two
// moments; among checks of the same time, the first in relation order.
struct CheckSummary {
    std::optional<StoredCheck> newest;
    std::array<std::optional<StoredCheck>, 2> atOrBefore;
};

// One unit of work on the store (see "Writing" above). Move-only; main thread
// only; safe to keep after the context is gone (every write then fails).
class StoreWriter {
public:
    StoreWriter(StoreWriter &&other) noexcept;
    StoreWriter &operator=(StoreWriter &&other) noexcept;
    StoreWriter(const StoreWriter &) = delete;
    StoreWriter &operator=(const StoreWriter &) = delete;
    // Drops unsaved changes (logged).
    ~StoreWriter();

    // Inserts the record and sets its persistentID. For records with a unique key
    // an existing row with the same key is rewritten instead.
    template <class R> [[nodiscard]] bool insert(R &record);
    // Writes every stored field of the row `record.persistentID`; fails when the
    // row does not exist.
    template <class R> [[nodiscard]] bool update(const R &record);
    // Deletes the row (and, by cascade, its children). A row that is not stored
    // is not an error.
    template <class R> [[nodiscard]] bool remove(const R &record) { return remove<R>(record.persistentID); }
    template <class R> [[nodiscard]] bool remove(PersistentID id);
    // Deletes every record of every type, in the schema's model order.
    [[nodiscard]] bool deleteAllData();
    // Sets resultIDs to absent on snapshots fetched before `cutoff`; the number changed.
    [[nodiscard]] StoreResult<int> clearResultLists(const QDateTime &cutoff);
    // Deletes hint entries fetched before `cutoff`; the number deleted.
    [[nodiscard]] StoreResult<int> removeHintCacheEntries(const QDateTime &cutoff);

    // Marks this writer's saves as background work whose many saves the views
    // may take in together, late (StoreChanges::isPaced). Off by default: what
    // the user does reaches the views at once.
    void setPaced(bool paced);

    // Commits this writer's changes. False when they could not be committed or a
    // write of this unit failed: then none of them is stored.
    [[nodiscard]] bool save();
    // Drops this writer's unsaved changes (and ends a failed unit).
    void discard();

    // Unsaved changes of this writer.
    bool hasChanges() const;
    // A write of the current unit failed or its changes were lost; cleared by save() and discard().
    bool failed() const;
    // Why the last write or save failed (kept until the next failure); empty when none did.
    StoreError error() const;

private:
    friend class ModelContext;
    StoreWriter(ModelContext *context, quint64 id) : m_context(context), m_id(id) {}
    ModelContext *live() const;

    QPointer<ModelContext> m_context;
    quint64 m_id = 0;
};

class ModelContext : public QObject {
    Q_OBJECT
public:
    // Takes over an open connection that already has the schema.
    explicit ModelContext(std::unique_ptr<SQLite::Database> database, QObject *parent = nullptr);
    ~ModelContext() override;

    // ---- writing ---------------------------------------------------------------
    // A new unit of work.
    StoreWriter writer();
    // Whether any writer holds unsaved changes.
    bool hasChanges() const { return !m_journal.empty(); }

    // ---- reads -------------------------------------------------------------------
    template <class R> StoreResult<std::optional<R>> fetch(PersistentID id) const;
    template <class R> StoreResult<std::vector<R>> fetchAll() const;   // relation order
    template <class R> StoreResult<qint64> count() const;
    // Rows of R owned by `owner` (the app of keywords, suggestions, competitors
    // and listings; the keyword of snapshots and events). Reads only the index.
    template <class R> StoreResult<qint64> countOwned(PersistentID owner) const;

    StoreResult<std::optional<TrackedApp>> trackedApp(qint64 adamID) const;

    StoreResult<std::vector<Keyword>> keywords(PersistentID appID) const;
    StoreResult<std::vector<Keyword>> keywords(PersistentID appID, const QString &storefrontCode) const;
    // Keywords of every app with exactly this term and storefront code.
    StoreResult<std::vector<Keyword>> keywords(const QString &term, const QString &storefrontCode) const;

    StoreResult<std::vector<RankSnapshot>> snapshots(PersistentID keywordID) const;   // relation order
    // Snapshots with fetchedAt >= since, ascending time (relation order among equal times).
    StoreResult<std::vector<RankSnapshot>> snapshots(PersistentID keywordID, const QDateTime &since) const;
    // Greatest fetchedAt; the first in relation order among equal times.
    StoreResult<std::optional<RankSnapshot>> latestSnapshot(PersistentID keywordID) const;
    // Time and position of every snapshot (fetchedAt >= since when given), ascending
    // time, relation order among equal times. Reads only the index.
    StoreResult<std::vector<StoredPosition>> positions(PersistentID keywordID,
                                                       std::optional<QDateTime> since = std::nullopt) const;
    // The check summary of each keyword, in the order given, for two moments
    // (milliseconds since 1970 UTC). Range reads of the time index over the day
    // before each moment and from the day before the later one on answer every
    // keyword checked daily; a keyword without a check in one of those days
    // costs an index seek more.
    StoreResult<std::vector<CheckSummary>> checkSummaries(const std::vector<PersistentID> &keywordIDs,
                                                          std::array<qint64, 2> moments) const;

    StoreResult<std::vector<RankEvent>> events(PersistentID keywordID) const;   // relation order
    // Greatest `at`; the first in relation order among equal times.
    StoreResult<std::optional<RankEvent>> latestEvent(PersistentID keywordID) const;
    // Events of every keyword with at >= since, ascending time.
    StoreResult<std::vector<RankEvent>> events(const QDateTime &since) const;

    StoreResult<std::vector<KeywordSuggestion>> suggestions(PersistentID appID) const;
    StoreResult<std::vector<KeywordSuggestion>> suggestions(PersistentID appID, const QString &storefrontCode) const;
    StoreResult<std::vector<CompetitorApp>> competitors(PersistentID appID) const;
    StoreResult<std::vector<AppListing>> listings(PersistentID appID) const;

    StoreResult<std::optional<TermTopApps>> termTopApps(const QString &term, const QString &storefrontCode) const;
    StoreResult<std::optional<HintCacheEntry>> hintCacheEntry(const QString &prefix,
                                                             const QString &storefrontCode) const;

    // The connection, for tests and tools that need raw SQL (counts, checks,
    // injected failures).
    SQLite::Database &database() const { return *m_db; }

signals:
    // After a writer's successful save: the record types it wrote, deleted or
    // cascaded.
    void didSave(Vemra::RecordTypes changedTypes);
    // Right after didSave: the same save's changes with the rows named where
    // the store knows them (StoreChanges.h).
    void didSaveChanges(const Vemra::StoreChanges &changes);

private:
    friend class StoreWriter;

    struct WriterState {
        bool failed = false;
        StoreError error;
        StoreChanges changed;  // in the open transaction
        int entries = 0;       // journal entries in the open transaction
        bool paced = false;    // StoreWriter::setPaced
    };
    // One change of the open transaction, able to run again with the same effect
    // (rows keep their ids) when the transaction has to be rebuilt without the
    // changes of a writer that failed.
    struct JournalEntry {
        quint64 writer;
        std::function<bool()> replay;
    };
    using StatementSlot = std::pair<const std::string, std::unique_ptr<SQLite::Statement>>;

    SQLite::Statement &statement(const std::string &sql) const;
    SQLite::Statement &prepared(StatementSlot &slot) const;
    void resetStatements() const;
    StoreError databaseError(const QString &what) const;
    StoreError failRead(const QString &what) const;
    // The (time, position) rows of a bound statement that selects those two columns.
    StoreResult<std::vector<StoredPosition>> readPositions(SQLite::Statement &s, const QString &what) const;

    // The writer side (ids of StoreWriter).
    void unregisterWriter(quint64 writer);
    bool startWrite(quint64 writer);
    bool finishWrite(quint64 writer, bool succeeded, const QString &what, const StoreChanges &changes,
                     std::function<bool()> replay);
    bool saveWriter(quint64 writer);
    // Emits didSave and didSaveChanges for a committed save.
    void announce(const StoreChanges &changes);
    void discardWriter(quint64 writer);
    WriterState *state(quint64 writer);
    const WriterState *state(quint64 writer) const;
    // The writer's state once a transaction that SQLite abandoned by itself has
    // been noticed (its writers failed); null for a writer that is gone.
    WriterState *checkedState(quint64 writer);
    void noteIssuedID(const char *table, PersistentID id);

    // Transaction control.
    bool begin(StoreError *error);
    bool transactionLost() const;
    void loseTransaction(const StoreError &cause) const;
    void failWriter(quint64 writer, const StoreError &error);
    void rebuild();
    void replayAll(std::vector<JournalEntry> entries);
    void rollbackAll() const;
    static void markFailed(WriterState &writer, const StoreError &error);
    void keepIssuedIDs() const;

    template <class R> bool insertRecord(quint64 writer, R &record);
    template <class R> bool updateRecord(quint64 writer, const R &record);
    template <class R> bool removeRecord(quint64 writer, PersistentID id);
    bool deleteAll(quint64 writer);
    StoreResult<int> changeWhere(quint64 writer, const char *sql, const QDateTime &cutoff, RecordType type,
                                 const QString &what);

    // Rows of R matching `whereAndOrder`, a string literal (its statement is cached by address).
    template <class R> StoreResult<std::vector<R>> select(const char *whereAndOrder,
                                                          const std::function<void(SQLite::Statement &)> &bind) const;
    template <class R> StoreResult<std::optional<R>> selectOne(const char *whereAndOrder,
                                                               const std::function<void(SQLite::Statement &)> &bind) const;

    std::unique_ptr<SQLite::Database> m_db;
    mutable std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    // Cached selects by (record type tag, literal address).
    mutable std::map<std::pair<const void *, const char *>, StatementSlot *> m_selects;

    // Mutable: a read that finds its transaction abandoned by SQLite fails the writers.
    mutable bool m_inTransaction = false;
    mutable std::vector<JournalEntry> m_journal;
    mutable std::unordered_map<quint64, WriterState> m_writers;
    quint64 m_nextWriter = 1;
    // The highest id handed out per table in the open transaction, so a rolled
    // back insert's id is not handed out again.
    mutable std::map<std::string, PersistentID> m_issuedIDs;
};

} // namespace Vemra
