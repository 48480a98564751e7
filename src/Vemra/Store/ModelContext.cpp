/*
 * Runs every read and write of the store over one SQLite connection. StoreWriter handles are ids
 * into m_writers. All writers' changes share one transaction, begun lazily by the first write.
 * Each successful write appends a replayable closure to m_journal, so a failing or discarded
 * writer is removed by rolling back and replaying the survivors. A writer that saves while others
 * hold changes commits its own entries alone, and the others' entries are then written again. SQL
 * text is generated once per record type from its column list, and prepared statements are cached
 * by text and reset by Lease after each use.
 */
#include "Vemra/Store/ModelContext.h"

#include "Vemra/Store/RecordColumns.h"
#include "Vemra/Store/SQLite.h"
#include "Vemra/Store/Schema.h"

#include "Platform/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace Vemra {

using SQLite::Statement;
using RecordColumns::Table;

namespace {

// The SQL texts of one record type, built once from its column list in
// RecordColumns.h (names only; values always travel as parameters).
template <class R> struct SQLTexts {
    // The select is followed by a caller's WHERE/ORDER clause; the column order matches what
    // RecordColumns::read expects.
    std::string select;    // "SELECT Z_PK, c1, ... FROM T"
    // Types with a unique key become an upsert, so RETURNING yields the existing row's id when the
    // key already exists.
    std::string insert;    // INSERT ... [ON CONFLICT (key) DO UPDATE ...] RETURNING Z_PK
    // Used only by journal replay: it re-inserts a row under the id it was first given, or
    // rewrites it if that id is present.
    std::string replace;   // the row with id ?n+1 and these values, inserted or rewritten
    std::string update;    // UPDATE T SET c1 = ?1, ... WHERE Z_PK = ?n+1
    std::string remove;    // DELETE FROM T WHERE Z_PK = ?1
    std::string count;

    SQLTexts() {
        constexpr auto columns = RecordColumns::columnNames<R>();
        const std::string table = Table<R>::name;
        // The id parameter follows the column parameters; with three columns it is "?4".
        const std::string idParam = std::string("?").append(std::to_string(columns.size() + 1));
        std::string names, params, sets, excluded;
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string sep = i ? ", " : "";
            const std::string n = std::to_string(i + 1);
            names += sep + columns[i];
            params += sep + "?" + n;
            sets += sep + columns[i] + " = ?" + n;
            // Each column's value is taken from the conflicting insert's excluded row, used by
            // both the upsert and the replace.
            excluded += sep + columns[i] + " = excluded." + columns[i];
        }
        select = "SELECT Z_PK, " + names + " FROM " + table;
        insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")";
        if (Table<R>::uniqueKey)
            insert += std::string(" ON CONFLICT (") + Table<R>::uniqueKey + ") DO UPDATE SET " + excluded;
        insert += " RETURNING Z_PK";
        replace = "INSERT INTO " + table + " (Z_PK, " + names + ") VALUES (" + idParam + ", " + params +
                  ") ON CONFLICT (Z_PK) DO UPDATE SET " + excluded;
        update = "UPDATE " + table + " SET " + sets + " WHERE Z_PK = " + idParam;
        remove = "DELETE FROM " + table + " WHERE Z_PK = ?1";
        count = "SELECT COUNT(*) FROM " + table;
    }
};

// A function-local static, so each record type's texts are built once, on first use.
template <class R> const SQLTexts<R> &sql() {
    static const SQLTexts<R> texts;
    return texts;
}

// Resets a cached statement when the caller is done with it.
struct Lease {
    // Resets the statement on scope exit, so the cached statement can be stepped again with new
    // bindings on any return path.
    Statement &s;
    ~Lease() { s.reset(); }
};

// Record types whose rows go with a deleted row of `type` (cascade).
RecordTypes cascadeOf(RecordType type) {
    // Only the two owner types cascade; every other type returns the empty set.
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

// Names the rows that go with the deleted row `id` of `type`: by their owner
// where the deleted row owns them directly (a keyword's snapshots and events,
// an app's keywords, suggestions, competitors and listings); the snapshots and
// events of a deleted app's keywords are not named.
void cascade(StoreChanges &changes, RecordType type, PersistentID id) {
    // For a deleted Keyword, snapshots and events are owned by that id. For a deleted TrackedApp,
    // their owner is a keyword rather than the app, so they are removed from the owned set and
    // reported only by type.
    const RecordTypes cascaded = cascadeOf(type);
    const RecordTypes direct =
        type == RecordType::Keyword ? cascaded : cascaded & ~(RecordType::RankSnapshot | RecordType::RankEvent);
    changes.addOwned(direct, id);
    changes.addUnnamed(cascaded & ~direct);
}

const QString savePrefix = QStringLiteral("The changes could not be saved: ");

// The prefix is added once, so a failure that a later save() reports again keeps its message
// unchanged.
StoreError saveFailure(const StoreError &cause) {
    if (cause.message.startsWith(savePrefix))
        return cause;
    return {savePrefix + cause.message, cause.sqliteCode};
}

} // namespace

// ---- StoreWriter -----------------------------------------------------------------

StoreWriter::StoreWriter(StoreWriter &&other) noexcept
    : m_context(other.m_context), m_id(std::exchange(other.m_id, 0)) {}

// The current handle is unregistered first, which drops its unsaved entries before it takes over
// the other handle's id.
StoreWriter &StoreWriter::operator=(StoreWriter &&other) noexcept {
    if (this != &other) {
        if (auto *context = live())
            context->unregisterWriter(m_id);
        m_context = other.m_context;
        // The source's id becomes 0, so its destructor leaves the registration alone.
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

StoreWriter::~StoreWriter() {
    if (auto *context = live())
        context->unregisterWriter(m_id);
}

// An id of 0 marks a handle with no registration, and every operation on it fails or does nothing.
ModelContext *StoreWriter::live() const { return m_id ? m_context.data() : nullptr; }

template <class R> bool StoreWriter::insert(R &record) {
    auto *context = live();
    return context && context->insertRecord(m_id, record);
}

template <class R> bool StoreWriter::update(const R &record) {
    auto *context = live();
    return context && context->updateRecord(m_id, record);
}

template <class R> bool StoreWriter::remove(PersistentID id) {
    auto *context = live();
    return context && context->removeRecord<R>(m_id, id);
}

bool StoreWriter::deleteAllData() {
    auto *context = live();
    return context && context->deleteAll(m_id);
}

StoreResult<int> StoreWriter::clearResultLists(const QDateTime &cutoff) {
    auto *context = live();
    if (!context)
        return error();
    // Rows whose fetch time is before the cutoff lose their result lists; rows that already have
    // NULL are not counted as changed.
    return context->changeWhere(m_id,
                                "UPDATE ZRANKSNAPSHOT SET ZRESULTIDS = NULL "
                                "WHERE ZRESULTIDS IS NOT NULL AND ZFETCHEDAT < ?1",
                                cutoff, RecordType::RankSnapshot, QStringLiteral("Could not prune result lists"));
}

StoreResult<int> StoreWriter::removeHintCacheEntries(const QDateTime &cutoff) {
    auto *context = live();
    if (!context)
        return error();
    return context->changeWhere(m_id, "DELETE FROM ZHINTCACHEENTRY WHERE ZFETCHEDAT < ?1", cutoff,
                                RecordType::HintCacheEntry, QStringLiteral("Could not purge hint entries"));
}

bool StoreWriter::save() {
    auto *context = live();
    return context && context->saveWriter(m_id);
}

void StoreWriter::setPaced(bool paced) {
    auto *context = live();
    // Only stored here; saveWriter copies it into the StoreChanges it announces.
    if (auto *state = context ? context->state(m_id) : nullptr)
        state->paced = paced;
}

void StoreWriter::discard() {
    if (auto *context = live())
        context->discardWriter(m_id);
}

bool StoreWriter::hasChanges() const {
    const auto *context = live();
    const auto *state = context ? context->state(m_id) : nullptr;
    return state && state->entries > 0;
}

bool StoreWriter::failed() const {
    const auto *context = live();
    const auto *state = context ? context->state(m_id) : nullptr;
    // A handle without state counts as failed, matching error()'s "store is closed" answer.
    return !state || state->failed;
}

StoreError StoreWriter::error() const {
    const auto *context = live();
    const auto *state = context ? context->state(m_id) : nullptr;
    if (!state)
        return {QStringLiteral("The store is closed."), SQLITE_MISUSE};
    return state->error;
}

// ---- ModelContext: set-up ----------------------------------------------------------

ModelContext::ModelContext(std::unique_ptr<SQLite::Database> database, QObject *parent)
    : QObject(parent), m_db(std::move(database)) {}

ModelContext::~ModelContext() {
    // Rolls back only when a transaction is still open on the connection; statements are reset
    // first so the rollback is not blocked by a running read.
    if (m_inTransaction && !sqlite3_get_autocommit(m_db->handle())) {
        qCWarning(Platform::Log::persistence).noquote() << "Unsaved changes dropped when the store closed";
        resetStatements();
        m_db->exec("ROLLBACK");
    }
    // m_selects holds pointers into m_statements entries, so it is cleared first.
    m_selects.clear();
    m_statements.clear();
}

StoreWriter ModelContext::writer() {
    const quint64 id = m_nextWriter++;
    m_writers.emplace(id, WriterState{});
    return StoreWriter(this, id);
}

ModelContext::WriterState *ModelContext::state(quint64 writer) {
    const auto it = m_writers.find(writer);
    return it == m_writers.end() ? nullptr : &it->second;
}

const ModelContext::WriterState *ModelContext::state(quint64 writer) const {
    const auto it = m_writers.find(writer);
    return it == m_writers.end() ? nullptr : &it->second;
}

// The statement is prepared lazily and prepared again while invalid, so a failed prepare is not
// cached for good.
Statement &ModelContext::prepared(StatementSlot &slot) const {
    // A statement that could not be prepared (a table missing for a moment) is
    // prepared again on its next use.
    if (!slot.second || !slot.second->isValid())
        slot.second = std::make_unique<Statement>(*m_db, slot.first.c_str());
    return *slot.second;
}

Statement &ModelContext::statement(const std::string &text) const {
    // Cached by exact SQL text; the slot is inserted empty and filled by prepared.
    auto it = m_statements.find(text);
    if (it == m_statements.end())
        it = m_statements.emplace(text, nullptr).first;
    return prepared(*it);
}

void ModelContext::resetStatements() const {
    for (auto &entry : m_statements)
        if (entry.second)
            entry.second->reset();
}

StoreError ModelContext::databaseError(const QString &what) const {
    return {QStringLiteral("%1: %2").arg(what, m_db->errorMessage()), m_db->errorCode()};
}

// A failing read can also end the open transaction; in that case every writer with unsaved changes
// fails too.
StoreError ModelContext::failRead(const QString &what) const {
    const StoreError error = databaseError(what);
    qCWarning(Platform::Log::persistence).noquote() << error.message;
    if (transactionLost())
        loseTransaction(error);
    return error;
}

// ---- ModelContext: the unit of work of each writer -------------------------------
//
// All writers share one SQLite transaction (one connection). The journal keeps
// every change of that transaction in order, each able to run again with the
// same effect. Dropping one writer's changes rolls the transaction back and runs
// the journal again without them; saving one writer while others hold changes
// commits its journal entries alone and then writes the others' again.

bool ModelContext::transactionLost() const {
    // We believe a transaction is open but SQLite is back in autocommit mode, meaning SQLite
    // rolled it back itself.
    return m_inTransaction && sqlite3_get_autocommit(m_db->handle());
}

// Only the writer's counters are cleared; its journal entries must be removed by the caller.
void ModelContext::markFailed(WriterState &writer, const StoreError &error) {
    writer.failed = true;
    writer.error = error;
    writer.entries = 0;
    writer.changed = {};
}

// The entry counts of all writers drop to 0, but their failed flags and changed sets stay;
// replayAll recounts the entries that survive.
void ModelContext::rollbackAll() const {
    m_journal.clear();
    for (auto &entry : m_writers)
        entry.second.entries = 0;
    resetStatements();
    if (m_inTransaction && !sqlite3_get_autocommit(m_db->handle()))
        m_db->exec("ROLLBACK");
    m_inTransaction = false;
}

void ModelContext::loseTransaction(const StoreError &cause) const {
    qCWarning(Platform::Log::persistence).noquote()
        << QStringLiteral("The store dropped every unsaved change: %1").arg(cause.message);
    const StoreError lost{QStringLiteral("The unsaved changes were lost: %1").arg(cause.message), cause.sqliteCode};
    for (auto &entry : m_writers)
        if (entry.second.entries > 0)
            markFailed(entry.second, lost);
    // keepIssuedIDs runs after the rollback because it needs autocommit mode to open its own
    // transaction.
    rollbackAll();
    keepIssuedIDs();
}

bool ModelContext::begin(StoreError *error) {
    QString message;
    int code = 0;
    // IMMEDIATE takes the write lock at the start, so later writes in the transaction do not have
    // to upgrade a read lock.
    if (!m_db->exec("BEGIN IMMEDIATE", &message, &code)) {
        *error = {QStringLiteral("The store could not start a change: %1").arg(message), code};
        return false;
    }
    m_inTransaction = true;
    return true;
}

void ModelContext::keepIssuedIDs() const {
    // After a rollback SQLite would hand out the ids of the dropped rows again;
    // raise each table's sequence past them (in a transaction of its own).
    if (m_issuedIDs.empty() || !sqlite3_get_autocommit(m_db->handle()))
        return;
    if (m_db->exec("BEGIN IMMEDIATE")) {
        bool ok = true;
        // Suppose ids up to 42 were handed out in a table and then rolled back. Its row is created
        // if missing and raised to 42, so the next id handed out is 43, and a record still holding
        // id 42 never meets a different row.
        for (const auto &[table, id] : m_issuedIDs) {
            Statement &add = statement("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, 0 "
                                       "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
            Statement &raise = statement("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
            for (Statement *s : {&add, &raise}) {
                Lease lease{*s};
                s->bind(1, QString::fromStdString(table));
                s->bind(2, id);
                ok = ok && s->isValid() && s->step() == SQLITE_DONE;
            }
        }
        m_db->exec(ok ? "COMMIT" : "ROLLBACK");
    }
    m_issuedIDs.clear();
}

void ModelContext::noteIssuedID(const char *table, PersistentID id) {
    // Only the highest id per table matters, because raising the sequence to it covers every lower
    // one.
    PersistentID &highest = m_issuedIDs[table];
    highest = std::max(highest, id);
}

void ModelContext::unregisterWriter(quint64 writer) {
    // A writer ending with unsaved entries is discarded first, so the shared transaction is
    // rebuilt without its changes.
    if (const WriterState *writerState = state(writer); writerState && writerState->entries > 0) {
        qCWarning(Platform::Log::persistence).noquote() << "Unsaved changes dropped: their unit of work ended unsaved";
        discardWriter(writer);
    }
    m_writers.erase(writer);
}

ModelContext::WriterState *ModelContext::checkedState(quint64 writer) {
    WriterState *writerState = state(writer);
    // Checked on every entry point, so a transaction that SQLite ended itself is noticed before
    // the next write builds on it.
    if (writerState && transactionLost())
        loseTransaction({QStringLiteral("the transaction ended unexpectedly"), SQLITE_ABORT});
    return writerState;
}

bool ModelContext::startWrite(quint64 writer) {
    WriterState *writerState = checkedState(writer);
    if (!writerState)
        return false;
    // Writes are refused until save() or discard() clears the failed state.
    if (writerState->failed)
        return false;   // the failed unit must be ended by save() or discard() first
    // The shared transaction is begun by whichever writer writes first.
    if (!m_inTransaction) {
        StoreError error;
        if (!begin(&error)) {
            qCWarning(Platform::Log::persistence).noquote() << error.message;
            failWriter(writer, error);
            return false;
        }
    }
    return true;
}

bool ModelContext::finishWrite(quint64 writer, bool succeeded, const QString &what, const StoreChanges &changes,
                               std::function<bool()> replay) {
    if (succeeded) {
        WriterState *writerState = state(writer);
        // The journal keeps all writers' entries in execution order, so a replay reproduces their
        // interleaving.
        m_journal.push_back({writer, std::move(replay)});
        ++writerState->entries;
        writerState->changed.merge(changes);
        return true;
    }
    const StoreError error = databaseError(what);
    qCWarning(Platform::Log::persistence).noquote() << error.message;
    // A failure that ended the transaction fails every writer; otherwise only this writer is
    // removed by rebuilding.
    if (transactionLost())
        loseTransaction(error);
    failWriter(writer, error);
    return false;
}

void ModelContext::failWriter(quint64 writer, const StoreError &error) {
    WriterState *writerState = state(writer);
    if (!writerState)
        return;
    markFailed(*writerState, error);
    // Rebuild the transaction without this writer's changes. Also when it had
    // none: a write of several statements may have left some of its own behind.
    if (m_inTransaction) {
        std::erase_if(m_journal, [writer](const JournalEntry &entry) { return entry.writer == writer; });
        rebuild();
    }
}

void ModelContext::rebuild() {
    // The journal is moved out before rollbackAll clears it, and sequences are raised between the
    // rollback and the replay.
    std::vector<JournalEntry> survivors = std::move(m_journal);
    rollbackAll();
    keepIssuedIDs();
    replayAll(std::move(survivors));
}

// Each pass begins a transaction and replays entries in order. Take the entries A1, B1, A2, where
// B1 fails: B is marked failed, the transaction is rolled back, and the next pass replays only A1
// and A2.
void ModelContext::replayAll(std::vector<JournalEntry> entries) {
    while (!entries.empty()) {
        StoreError error;
        if (!begin(&error)) {
            // Nothing of them can be written any more.
            for (const JournalEntry &entry : entries)
                markFailed(*state(entry.writer), error);
            return;
        }
        std::optional<quint64> broken;
        for (const JournalEntry &entry : entries) {
            if (entry.replay()) {
                m_journal.push_back(entry);
                // The count is rebuilt here because rollbackAll set every count to 0.
                ++state(entry.writer)->entries;
                continue;
            }
            // (No SQLite error: an update found its row gone with the dropped changes.)
            const StoreError cause = m_db->errorCode() == SQLITE_OK
                ? StoreError{QStringLiteral("A change could not be written again: its row went with other "
                                            "changes that were dropped"), SQLITE_ABORT}
                : databaseError(QStringLiteral("A change could not be written again"));
            // If the replay ended the transaction, nothing written so far survives, so every
            // remaining writer is failed.
            if (transactionLost()) {
                // Lost: what was written again, and what was not yet.
                for (const JournalEntry &rest : entries)
                    markFailed(*state(rest.writer), cause);
                loseTransaction(cause);
                return;
            }
            broken = entry.writer;
            markFailed(*state(entry.writer), cause);
            break;
        }
        if (!broken)
            return;
        // Start over without the writer whose change no longer fits.
        std::erase_if(entries, [&](const JournalEntry &entry) { return entry.writer == *broken; });
        rollbackAll();
    }
}

bool ModelContext::saveWriter(quint64 writer) {
    WriterState *writerState = checkedState(writer);
    if (!writerState)
        return false;
    // A failed unit is reported once, as a save failure with the prefix, and then becomes writable
    // again.
    if (writerState->failed) {
        // This save reports the failed unit and ends it.
        writerState->failed = false;
        writerState->error = saveFailure(writerState->error);
        writerState->changed = {};
        return false;
    }
    // Nothing of this writer is journaled, so it reports success without committing other writers'
    // changes.
    if (writerState->entries == 0)
        return true;
    StoreChanges changes = writerState->changed;
    changes.setPaced(writerState->paced);
    const auto fail = [&](const StoreError &cause) {
        const StoreError error = saveFailure(cause);
        qCWarning(Platform::Log::persistence).noquote() << error.message;
        if (WriterState *current = state(writer)) {
            current->failed = false;
            current->error = error;
            current->entries = 0;
            current->changed = {};
        }
        return false;
    };

    // When all journal entries are this writer's, a plain COMMIT saves exactly its changes.
    const bool alone = std::all_of(m_journal.begin(), m_journal.end(),
                                   [writer](const JournalEntry &entry) { return entry.writer == writer; });
    if (alone) {
        QString message;
        int code = 0;
        if (!m_db->exec("COMMIT", &message, &code)) {
            const StoreError cause{message, code};
            if (transactionLost())
                loseTransaction(cause);
            else
                failWriter(writer, cause);
            return fail(cause);
        }
        m_inTransaction = false;
        m_journal.clear();
        // The committed ids are now permanent, so their sequence values no longer need raising
        // after a rollback.
        m_issuedIDs.clear();
        writerState->entries = 0;
        writerState->changed = {};
        announce(changes);
        return true;
    }

    // Other writers hold unsaved changes in the same transaction: commit this
    // writer's changes on their own, then write the others' again.
    std::vector<JournalEntry> mine, others;
    // Entries keep their relative order within each group.
    for (JournalEntry &entry : m_journal)
        (entry.writer == writer ? mine : others).push_back(std::move(entry));
    rollbackAll();

    StoreError cause;
    bool committed = false;
    if (begin(&cause)) {
        bool written = true;
        for (const JournalEntry &entry : mine) {
            if (!entry.replay()) {
                cause = databaseError(QStringLiteral("A change could not be written"));
                written = false;
                break;
            }
        }
        QString message;
        int code = 0;
        if (written && m_db->exec("COMMIT", &message, &code)) {
            committed = true;
            m_inTransaction = false;
        } else if (written) {
            cause = {message, code};
        }
        // After a commit this only clears the journal and the statements; after a failure it rolls
        // back the partial attempt.
        rollbackAll();   // what is left of a failed attempt
    }
    // The others are written again whether or not this writer's commit succeeded, so only this
    // writer loses anything.
    replayAll(std::move(others));
    if (!committed)
        return fail(cause);
    if (WriterState *current = state(writer)) {
        current->entries = 0;
        current->changed = {};
    }
    announce(changes);
    return true;
}

// Nothing is emitted for an empty change set, such as a removal that found no row; didSave carries
// only the types, and didSaveChanges carries the full set.
void ModelContext::announce(const StoreChanges &changes) {
    if (changes.isEmpty())
        return;
    emit didSave(changes.types());
    emit didSaveChanges(changes);
}

void ModelContext::discardWriter(quint64 writer) {
    WriterState *writerState = state(writer);
    if (!writerState)
        return;
    writerState->failed = false;
    writerState->changed = {};
    // With no journaled entries there is nothing to roll back, so the transaction is left as it
    // is.
    if (writerState->entries == 0)
        return;
    std::erase_if(m_journal, [writer](const JournalEntry &entry) { return entry.writer == writer; });
    writerState->entries = 0;
    rebuild();
}

// ---- ModelContext: writes -----------------------------------------------------------

template <class R> bool ModelContext::insertRecord(quint64 writer, R &record) {
    using T = Table<R>;
    if (!startWrite(writer))
        return false;
    const QString what = QStringLiteral("Could not insert a %1").arg(recordTypeName(T::type));
    Statement &s = statement(sql<R>().insert);
    bool ok = false;
    {
        Lease lease{s};
        if (s.isValid()) {
            RecordColumns::bind(s, record);
            // The insert ends with RETURNING, so success is a row carrying the id, which is
            // written back into the caller's record.
            ok = s.step() == SQLITE_ROW;
            if (ok)
                record.persistentID = s.int64(0);
        }
        if (!ok)
            return finishWrite(writer, false, what, {}, {});
    }
    noteIssuedID(T::name, record.persistentID);
    StoreChanges changes;
    changes.add(T::type, record.persistentID, RecordColumns::ownerOf(record));
    // The closure holds a copy of the record that already has its id, so a replay recreates the
    // same row through the replace text.
    return finishWrite(writer, true, what, changes, [this, stored = record]() {
        Statement &replace = statement(sql<R>().replace);
        Lease lease{replace};
        if (!replace.isValid())
            return false;
        RecordColumns::bind(replace, stored);
        // The id binds to the parameter after the columns, matching idParam in SQLTexts.
        replace.bind(RecordColumns::columnCount<R> + 1, stored.persistentID);
        return replace.step() == SQLITE_DONE;
    });
}

template <class R> bool ModelContext::updateRecord(quint64 writer, const R &record) {
    using T = Table<R>;
    if (!startWrite(writer))
        return false;
    enum class Ran { updated, failed, missing };
    auto run = [this](const R &row) {
        Statement &s = statement(sql<R>().update);
        Lease lease{s};
        if (!s.isValid())
            return Ran::failed;
        RecordColumns::bind(s, row);
        s.bind(RecordColumns::columnCount<R> + 1, row.persistentID);
        if (s.step() != SQLITE_DONE)
            return Ran::failed;
        // A successful UPDATE that touched no row means the id is not in the store; that case gets
        // its own error because SQLite reports none.
        return m_db->changes() == 1 ? Ran::updated : Ran::missing;
    };
    const QString what = QStringLiteral("Could not update a %1").arg(recordTypeName(T::type));
    switch (run(record)) {
    case Ran::updated: {
        StoreChanges changes;
        changes.add(T::type, record.persistentID, RecordColumns::ownerOf(record));
        // On replay the row must be updated again; a row that went with dropped changes makes the
        // replay fail.
        return finishWrite(writer, true, what, changes, [run, stored = record]() { return run(stored) == Ran::updated; });
    }
    case Ran::missing: {
        const StoreError error{QStringLiteral("%1: it is not in the store").arg(what), 0};
        qCWarning(Platform::Log::persistence).noquote() << error.message;
        failWriter(writer, error);
        return false;
    }
    case Ran::failed:
        break;
    }
    return finishWrite(writer, false, what, {}, {});
}

template <class R> bool ModelContext::removeRecord(quint64 writer, PersistentID id) {
    using T = Table<R>;
    if (!startWrite(writer))
        return false;
    const QString what = QStringLiteral("Could not delete a %1").arg(recordTypeName(T::type));
    auto run = [this, id]() {
        Statement &s = statement(sql<R>().remove);
        Lease lease{s};
        if (!s.isValid())
            return false;
        s.bind(1, id);
        return s.step() == SQLITE_DONE;
    };
    // The owner is read first: the row is gone afterwards.
    PersistentID owner = 0;
    // Looked up at compile time: types without an owner column skip the lookup and report an owner
    // of 0.
    constexpr const char *ownerColumn = RecordColumns::ownerColumn<R>();
    if constexpr (ownerColumn != nullptr) {
        Statement &s = statement(std::string("SELECT ") + ownerColumn + " FROM " + T::name + " WHERE Z_PK = ?1");
        Lease lease{s};
        if (s.isValid()) {
            s.bind(1, id);
            if (s.step() == SQLITE_ROW)
                owner = s.int64(0);
        }
    }
    if (!run())
        return finishWrite(writer, false, what, {}, {});
    StoreChanges changes;
    // Deleting an id that is not present still succeeds and is journaled, but names no change.
    if (m_db->changes() > 0) {
        changes.add(T::type, id, owner);
        cascade(changes, T::type, id);
    }
    return finishWrite(writer, true, what, changes, run);
}

bool ModelContext::deleteAll(quint64 writer) {
    if (!startWrite(writer))
        return false;
    RecordTypes types;
    for (const RecordType type : VemraSchemaV1::models())
        types |= type;
    StoreChanges changes;
    changes.addUnnamed(types);
    auto run = [this]() {
        // Every table of the schema's model list is emptied in that list's order, each by its own
        // cached statement.
        for (const RecordType type : VemraSchemaV1::models()) {
            Statement &s = statement("DELETE FROM " + recordTableName(type).toStdString());
            Lease lease{s};
            if (!s.isValid() || s.step() != SQLITE_DONE)
                return false;
        }
        return true;
    };
    // A failure part-way leaves earlier deletes behind; failWriter rebuilds the
    // transaction without them.
    return finishWrite(writer, run(), QStringLiteral("Could not delete every record"), changes, run);
}

StoreResult<int> ModelContext::changeWhere(quint64 writer, const char *text, const QDateTime &cutoff, RecordType type,
                                           const QString &what) {
    // The writer's stored error is returned when one exists; otherwise the store counts as closed.
    if (!startWrite(writer))
        return state(writer) ? state(writer)->error : StoreError{QStringLiteral("The store is closed."), SQLITE_MISUSE};
    auto run = [this, text, cutoff]() {
        Statement &s = statement(text);
        Lease lease{s};
        if (!s.isValid())
            return false;
        s.bind(1, cutoff);
        return s.step() == SQLITE_DONE;
    };
    if (!run()) {
        finishWrite(writer, false, what, {}, {});
        return state(writer)->error;
    }
    // Read right after the statement, before anything else can change the connection's count.
    const int changed = m_db->changes();
    StoreChanges changes;
    if (changed > 0)
        changes.addUnnamed(type);
    finishWrite(writer, true, what, changes, run);
    return changed;
}

// ---- ModelContext: reads ---------------------------------------------------------------

template <class R>
StoreResult<std::vector<R>> ModelContext::select(const char *whereAndOrder,
                                                 const std::function<void(Statement &)> &bind) const {
    using T = Table<R>;
    // One cache slot per (record type, literal); the SQL text is built only once.
    // Equal literals of different record types may share an address, so the key
    // also names the type (the address of a per-type static).
    static const char typeTag = 0;
    // The key pairs a per-type static's address with the literal's address, so the SQL text is
    // built only on the first call for each pair.
    const auto key = std::make_pair(static_cast<const void *>(&typeTag), whereAndOrder);
    auto cached = m_selects.find(key);
    if (cached == m_selects.end()) {
        const std::string text = sql<R>().select + " " + whereAndOrder;
        auto slot = m_statements.find(text);
        if (slot == m_statements.end())
            slot = m_statements.emplace(text, nullptr).first;
        // The select cache stores a pointer to the shared statement slot, so the same text is
        // prepared once for both caches.
        cached = m_selects.emplace(key, &*slot).first;
    }
    const QString what = QStringLiteral("Could not read %1 records").arg(recordTypeName(T::type));
    Statement &s = prepared(*cached->second);
    if (!s.isValid())
        return failRead(what);
    std::vector<R> rows;
    Lease lease{s};
    if (bind)
        bind(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        rows.push_back(RecordColumns::read<R>(s));
    // Any end other than SQLITE_DONE discards the rows read so far and reports a read failure.
    if (rc != SQLITE_DONE)
        return failRead(what);
    return rows;
}

template <class R>
StoreResult<std::optional<R>> ModelContext::selectOne(const char *whereAndOrder,
                                                      const std::function<void(Statement &)> &bind) const {
    // Every matching row is read, and only the first one in the query's order is kept.
    return select<R>(whereAndOrder, bind).map([](std::vector<R> rows) -> std::optional<R> {
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    });
}

template <class R> StoreResult<std::optional<R>> ModelContext::fetch(PersistentID id) const {
    return selectOne<R>("WHERE Z_PK = ?1", [id](Statement &s) { s.bind(1, id); });
}

template <class R> StoreResult<std::vector<R>> ModelContext::fetchAll() const {
    return select<R>("ORDER BY Z_PK", {});
}

template <class R> StoreResult<qint64> ModelContext::count() const {
    const QString what = QStringLiteral("Could not count %1 records").arg(recordTypeName(Table<R>::type));
    Statement &s = statement(sql<R>().count);
    if (!s.isValid())
        return failRead(what);
    Lease lease{s};
    if (s.step() != SQLITE_ROW)
        return failRead(what);
    return s.int64(0);
}

template <class R> StoreResult<qint64> ModelContext::countOwned(PersistentID owner) const {
    using T = Table<R>;
    constexpr const char *ownerColumn = RecordColumns::ownerColumn<R>();
    // Rejected at compile time for a type without an owner column.
    static_assert(ownerColumn != nullptr, "a record type with an owner");
    const QString what = QStringLiteral("Could not count %1 records").arg(recordTypeName(T::type));
    Statement &s = statement(std::string("SELECT COUNT(*) FROM ") + T::name + " WHERE " + ownerColumn + " = ?1");
    if (!s.isValid())
        return failRead(what);
    Lease lease{s};
    s.bind(1, owner);
    if (s.step() != SQLITE_ROW)
        return failRead(what);
    return s.int64(0);
}

StoreResult<std::optional<TrackedApp>> ModelContext::trackedApp(qint64 adamID) const {
    return selectOne<TrackedApp>("WHERE ZADAMID = ?1", [adamID](Statement &s) { s.bind(1, adamID); });
}

StoreResult<std::vector<Keyword>> ModelContext::keywords(PersistentID appID) const {
    return select<Keyword>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

StoreResult<std::vector<Keyword>> ModelContext::keywords(PersistentID appID, const QString &storefrontCode) const {
    return select<Keyword>("WHERE ZAPP = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, appID);
        s.bind(2, storefrontCode);
    });
}

StoreResult<std::vector<Keyword>> ModelContext::keywords(const QString &term, const QString &storefrontCode) const {
    return select<Keyword>("WHERE ZTERM = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, term);
        s.bind(2, storefrontCode);
    });
}

StoreResult<std::vector<RankSnapshot>> ModelContext::snapshots(PersistentID keywordID) const {
    return select<RankSnapshot>("WHERE ZKEYWORD = ?1 ORDER BY Z_PK",
                                [keywordID](Statement &s) { s.bind(1, keywordID); });
}

StoreResult<std::vector<RankSnapshot>> ModelContext::snapshots(PersistentID keywordID, const QDateTime &since) const {
    return select<RankSnapshot>("WHERE ZKEYWORD = ?1 AND ZFETCHEDAT >= ?2 ORDER BY ZFETCHEDAT, Z_PK",
                                [&](Statement &s) {
                                    s.bind(1, keywordID);
                                    s.bind(2, since);
                                });
}

// Among snapshots sharing the newest fetch time, the lowest row id is returned.
StoreResult<std::optional<RankSnapshot>> ModelContext::latestSnapshot(PersistentID keywordID) const {
    // Both steps are answered by the (ZKEYWORD, ZFETCHEDAT) index: the greatest
    // time, then the lowest row id among the rows with that time.
    return selectOne<RankSnapshot>(
        "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT = "
        "(SELECT MAX(ZFETCHEDAT) FROM ZRANKSNAPSHOT WHERE ZKEYWORD = ?1) ORDER BY Z_PK LIMIT 1",
        [keywordID](Statement &s) { s.bind(1, keywordID); });
}

StoreResult<std::vector<StoredPosition>> ModelContext::positions(PersistentID keywordID,
                                                                 std::optional<QDateTime> since) const {
    const QString what = QStringLiteral("Could not read the rank history");
    Statement &s = statement("SELECT ZFETCHEDAT, ZPOSITION FROM ZRANKSNAPSHOT INDEXED BY ZRANKSNAPSHOT_ZKEYWORD "
                             "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT >= ?2 ORDER BY ZFETCHEDAT, Z_PK");
    if (!s.isValid())
        return failRead(what);
    Lease lease{s};
    s.bind(1, keywordID);
    // With no start time, the smallest qint64 is bound, so every snapshot of the keyword
    // qualifies.
    s.bind(2, since ? since->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    return readPositions(s, what);
}

StoreResult<std::vector<StoredPosition>> ModelContext::readPositions(Statement &s, const QString &what) const {
    std::vector<StoredPosition> result;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        result.push_back({s.date(0), s.optionalInt64(1)});
    if (rc != SQLITE_DONE)
        return failRead(what);
    return result;
}

StoreResult<std::vector<CheckSummary>> ModelContext::checkSummaries(const std::vector<PersistentID> &keywordIDs,
                                                                    std::array<qint64, 2> moments) const {
    const QString what = QStringLiteral("Could not read the rank history");
    constexpr qint64 dayMs = 86'400'000;
    constexpr qint64 earliestTime = std::numeric_limits<qint64>::min();
    constexpr qint64 latestTime = std::numeric_limits<qint64>::max();
    // The subtraction is clamped so it cannot go below the smallest qint64. For example,
    // 1,000,000,000 gives 913,600,000.
    const auto dayBefore = [](qint64 time) { return time > earliestTime + dayMs ? time - dayMs : earliestTime; };

    // Three things are wanted per keyword, each from the checks of the day up to
    // it: the newest check (from a day before the later moment on), and the
    // newest at or before each moment. A keyword checked daily has a check in
    // each of those days, so reading them (one or two ranges of the time index)
    // answers it; a keyword without one is looked up before that day.
    struct Target {
        qint64 from;   // the day up to the target starts here
        qint64 to;     // and ends here
    };
    const qint64 later = std::max(moments[0], moments[1]);
    // Target 0 is the newest check, searched from a day before the later moment to the end of
    // time; targets 1 and 2 are the newest checks at or before each moment.
    const std::array<Target, 3> targets = {Target{dayBefore(later), latestTime},
                                           Target{dayBefore(moments[0]), moments[0]},
                                           Target{dayBefore(moments[1]), moments[1]}};
    // The ranges to read: the targets' days, overlapping ones joined.
    std::vector<Target> ranges(targets.begin(), targets.end());
    // With moments ten days apart there are two ranges: the earlier moment's day, and the later
    // moment's day merged with the open-ended newest range. Moments within a day of each other
    // collapse into one range.
    std::sort(ranges.begin(), ranges.end(), [](const Target &a, const Target &b) { return a.from < b.from; });
    std::vector<Target> merged;
    for (const Target &range : ranges) {
        if (!merged.empty() && range.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, range.to);
        else
            merged.push_back(range);
    }

    std::vector<CheckSummary> result(keywordIDs.size());
    // The row ids of the checks kept in `result`: the newest, then one per moment.
    std::vector<std::array<qint64, 3>> rows(keywordIDs.size());
    std::unordered_map<PersistentID, size_t> indexOf;
    indexOf.reserve(keywordIDs.size());
    for (size_t i = 0; i < keywordIDs.size(); ++i)
        indexOf.emplace(keywordIDs[i], i);
    const auto kept = [](CheckSummary &summary, size_t target) -> std::optional<StoredCheck> & {
        return target == 0 ? summary.newest : summary.atOrBefore[target - 1];
    };
    // Every keyword's checks in the range, from the (time, keyword, row id,
    // position) index alone, in whatever order it gives them.
    Statement &scan = statement("SELECT ZKEYWORD, ZFETCHEDAT, Z_PK, ZPOSITION FROM ZRANKSNAPSHOT "
                                "WHERE ZFETCHEDAT >= ?1 AND ZFETCHEDAT <= ?2");
    if (!scan.isValid())
        return failRead(what);
    for (const Target &range : merged) {
        Lease lease{scan};
        scan.bind(1, range.from);
        scan.bind(2, range.to);
        int rc;
        while ((rc = scan.step()) == SQLITE_ROW) {
            const auto found = indexOf.find(scan.int64(0));
            // The scan covers every keyword in the range, so rows of keywords that were not asked
            // about are skipped.
            if (found == indexOf.end())
                continue;
            CheckSummary &summary = result[found->second];
            std::array<qint64, 3> &row = rows[found->second];
            const qint64 at = scan.int64(1);
            const qint64 id = scan.int64(2);
            const std::optional<qint64> position = scan.optionalInt64(3);
            for (size_t t = 0; t < targets.size(); ++t) {
                if (at < targets[t].from || at > targets[t].to)
                    continue;
                std::optional<StoredCheck> &check = kept(summary, t);
                // A check replaces the kept one if it is newer, or equally new with a lower row
                // id, since the scan order is arbitrary.
                if (!check || at > check->fetchedAtMs || (at == check->fetchedAtMs && id < row[t])) {
                    check = StoredCheck{at, position};
                    row[t] = id;
                }
            }
        }
        if (rc != SQLITE_DONE)
            return failRead(what);
    }
    // A target without a check in its day: the keyword's newest check before that day.
    Statement &seek = statement("SELECT ZFETCHEDAT, ZPOSITION FROM ZRANKSNAPSHOT INDEXED BY ZRANKSNAPSHOT_ZKEYWORD "
                                "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT = (SELECT MAX(ZFETCHEDAT) FROM ZRANKSNAPSHOT "
                                "WHERE ZKEYWORD = ?1 AND ZFETCHEDAT < ?2) ORDER BY Z_PK LIMIT 1");
    if (!seek.isValid())
        return failRead(what);
    for (size_t i = 0; i < keywordIDs.size(); ++i) {
        for (size_t t = 0; t < targets.size(); ++t) {
            std::optional<StoredCheck> &check = kept(result[i], t);
            if (check)
                continue;
            Lease lease{seek};
            seek.bind(1, keywordIDs[i]);
            seek.bind(2, targets[t].from);
            const int rc = seek.step();
            // No earlier snapshot leaves the target empty; only a step error fails the read.
            if (rc == SQLITE_ROW)
                check = StoredCheck{seek.int64(0), seek.optionalInt64(1)};
            else if (rc != SQLITE_DONE)
                return failRead(what);
        }
    }
    return result;
}

StoreResult<std::vector<RankEvent>> ModelContext::events(PersistentID keywordID) const {
    return select<RankEvent>("WHERE ZKEYWORD = ?1 ORDER BY Z_PK", [keywordID](Statement &s) { s.bind(1, keywordID); });
}

StoreResult<std::optional<RankEvent>> ModelContext::latestEvent(PersistentID keywordID) const {
    return selectOne<RankEvent>("WHERE ZKEYWORD = ?1 AND ZAT = "
                                "(SELECT MAX(ZAT) FROM ZRANKEVENT WHERE ZKEYWORD = ?1) ORDER BY Z_PK LIMIT 1",
                                [keywordID](Statement &s) { s.bind(1, keywordID); });
}

StoreResult<std::vector<RankEvent>> ModelContext::events(const QDateTime &since) const {
    // The result spans all keywords, ordered by event time with row id as the tie-break.
    return select<RankEvent>("WHERE ZAT >= ?1 ORDER BY ZAT, Z_PK", [&](Statement &s) { s.bind(1, since); });
}

StoreResult<std::vector<KeywordSuggestion>> ModelContext::suggestions(PersistentID appID) const {
    return select<KeywordSuggestion>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

StoreResult<std::vector<KeywordSuggestion>> ModelContext::suggestions(PersistentID appID,
                                                                      const QString &storefrontCode) const {
    return select<KeywordSuggestion>("WHERE ZAPP = ?1 AND ZSTOREFRONTCODE = ?2 ORDER BY Z_PK", [&](Statement &s) {
        s.bind(1, appID);
        s.bind(2, storefrontCode);
    });
}

StoreResult<std::vector<CompetitorApp>> ModelContext::competitors(PersistentID appID) const {
    return select<CompetitorApp>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

StoreResult<std::vector<AppListing>> ModelContext::listings(PersistentID appID) const {
    return select<AppListing>("WHERE ZAPP = ?1 ORDER BY Z_PK", [appID](Statement &s) { s.bind(1, appID); });
}

StoreResult<std::optional<TermTopApps>> ModelContext::termTopApps(const QString &term,
                                                                  const QString &storefrontCode) const {
    // No ORDER BY here, so if several rows match, which one comes first is left to SQLite.
    return selectOne<TermTopApps>("WHERE ZTERM = ?1 AND ZSTOREFRONTCODE = ?2", [&](Statement &s) {
        s.bind(1, term);
        s.bind(2, storefrontCode);
    });
}

StoreResult<std::optional<HintCacheEntry>> ModelContext::hintCacheEntry(const QString &prefix,
                                                                        const QString &storefrontCode) const {
    return selectOne<HintCacheEntry>("WHERE ZPREFIX = ?1 AND ZSTOREFRONTCODE = ?2", [&](Statement &s) {
        s.bind(1, prefix);
        s.bind(2, storefrontCode);
    });
}

// The templates are defined in this file, so each record type's entry points are instantiated
// explicitly for callers elsewhere.
#define VEMRA_INSTANTIATE(R)                                                                    \
    template bool StoreWriter::insert<R>(R &);                                                  \
    template bool StoreWriter::update<R>(const R &);                                            \
    template bool StoreWriter::remove<R>(PersistentID);                                         \
    template StoreResult<std::optional<R>> ModelContext::fetch<R>(PersistentID) const;          \
    template StoreResult<std::vector<R>> ModelContext::fetchAll<R>() const;                     \
    template StoreResult<qint64> ModelContext::count<R>() const;

VEMRA_INSTANTIATE(TrackedApp)
VEMRA_INSTANTIATE(Keyword)
VEMRA_INSTANTIATE(RankSnapshot)
VEMRA_INSTANTIATE(RankEvent)
VEMRA_INSTANTIATE(KeywordSuggestion)
VEMRA_INSTANTIATE(CompetitorApp)
VEMRA_INSTANTIATE(TermTopApps)
VEMRA_INSTANTIATE(HintCacheEntry)
VEMRA_INSTANTIATE(AppListing)

template StoreResult<qint64> ModelContext::countOwned<Keyword>(PersistentID) const;
// Only types with an owner column are instantiated, since the static_assert rejects the others.
template StoreResult<qint64> ModelContext::countOwned<RankSnapshot>(PersistentID) const;
template StoreResult<qint64> ModelContext::countOwned<RankEvent>(PersistentID) const;
template StoreResult<qint64> ModelContext::countOwned<KeywordSuggestion>(PersistentID) const;
template StoreResult<qint64> ModelContext::countOwned<CompetitorApp>(PersistentID) const;
template StoreResult<qint64> ModelContext::countOwned<AppListing>(PersistentID) const;

} // namespace Vemra
