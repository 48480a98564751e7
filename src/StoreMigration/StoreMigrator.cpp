/*
 * Decides at launch whether to open the current store, start fresh or adopt the legacy one, and
 * performs the adoption in a uniquely named staging folder inside the application folder. The
 * legacy file and its side files are copied there, the copy's table list is read through a
 * read-only SQLite connection, and an optional adopter may then refuse or rewrite the copy. Only
 * an accepted copy is moved to the target path, after stray side files there are removed. The
 * staging folder is deleted on every exit, and file-system or SQLite failures propagate as
 * exceptions.
 */
#include "StoreMigration/StoreMigrator.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace StoreMigration::StoreMigrator {

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// QDir::mkpath also succeeds when the folder already exists, so this runs harmlessly at every
// launch.
void createFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw FileError(QStringLiteral("Could not create the folder %1").arg(nativePath(path)));
}

void copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    // QFile::copy refuses to overwrite an existing destination, which the fresh staging folder
    // never holds.
    if (!source.copy(to))
        throw FileError(QStringLiteral("Could not copy %1 to %2: %3")
                            .arg(nativePath(from), nativePath(to), source.errorString()));
}

void moveFile(const QString &from, const QString &to)
{
    QFile source(from);
    // QFile::rename fails when the destination exists, which is why side files left at the target
    // are deleted before anything is moved there.
    if (!source.rename(to))
        throw FileError(QStringLiteral("Could not move %1 to %2: %3")
                            .arg(nativePath(from), nativePath(to), source.errorString()));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw FileError(QStringLiteral("Could not delete %1: %2").arg(nativePath(path), file.errorString()));
}

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

// Owns one SQLite connection and one statement; both are released on every path.
struct SqliteHandles {
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    // Finalizing a null statement and closing a null connection are no-ops in SQLite, so an early
    // return before open or prepare still cleans up.
    ~SqliteHandles()
    {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

// copyLegacyStore(), telling why an adopter refused the copy.
Outcome copyLegacyStore(const StoreLocation &location, const Adopter &adopt, QString *refusal);

} // namespace

FileError::FileError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// The message carries both the numeric code and SQLite's text for it; only the code takes part in
// equality.
MigrationError::MigrationError(int code)
    : std::runtime_error(QStringLiteral("The store could not be read (SQLite result code %1: %2)")
                             .arg(code)
                             .arg(QString::fromUtf8(sqlite3_errstr(code)))
                             .toStdString())
    , m_code(code)
{
}

MigrationError MigrationError::cannotReadStore(int code)
{
    return MigrationError(code);
}

QString toString(Outcome outcome)
{
    // The switch covers every enumerator; the empty string is returned only for a value outside
    // the enumeration.
    switch (outcome) {
    case Outcome::storeAlreadyInPlace: return QStringLiteral("storeAlreadyInPlace");
    case Outcome::noLegacyStore: return QStringLiteral("noLegacyStore");
    case Outcome::copiedLegacyStore: return QStringLiteral("copiedLegacyStore");
    case Outcome::legacyStoreNotVemra: return QStringLiteral("legacyStoreNotVemra");
    }
    return {};
}

QString toString(Plan plan)
{
    switch (plan) {
    case Plan::openStore: return QStringLiteral("openStore");
    case Plan::startFresh: return QStringLiteral("startFresh");
    case Plan::copyLegacyStore: return QStringLiteral("copyLegacyStore");
    }
    return {};
}

const QSet<QString> &knownTableNames()
{
    // Built once, thread-safely, on first use.
    static const QSet<QString> names{
        QStringLiteral("ZTRACKEDAPP"),       QStringLiteral("ZKEYWORD"),       QStringLiteral("ZRANKSNAPSHOT"),
        QStringLiteral("ZRANKEVENT"),        QStringLiteral("ZKEYWORDSUGGESTION"), QStringLiteral("ZCOMPETITORAPP"),
        QStringLiteral("ZTERMTOPAPPS"),      QStringLiteral("ZHINTCACHEENTRY"), QStringLiteral("ZAPPLISTING"),
    };
    return names;
}

Plan plan(bool storeExists, bool legacyStoreExists)
{
    if (storeExists)
        return Plan::openStore;
    return legacyStoreExists ? Plan::copyLegacyStore : Plan::startFresh;
}

bool isVemraStore(const QSet<QString> &tableNames)
{
    // QSet::contains with a set is true when all nine are present; extra tables do not disqualify
    // a store.
    return tableNames.contains(knownTableNames());
}

Outcome prepare(const StoreLocation &location, const Adopter &adopt)
{
    // Created before any check, so the folder exists whichever outcome follows.
    createFolder(location.folder());

    const bool storeExists = fileExists(location.storeURL());
    const bool legacyStoreExists = fileExists(location.legacyStoreURL());

    // An existing store wins: when both files exist, the legacy one is ignored.
    switch (plan(storeExists, legacyStoreExists)) {
    case Plan::openStore:
        return Outcome::storeAlreadyInPlace;
    case Plan::startFresh:
        return Outcome::noLegacyStore;
    case Plan::copyLegacyStore:
        break;
    }

    QString refusal;
    const Outcome outcome = copyLegacyStore(location, adopt, &refusal);
    // A non-empty refusal means the adopter rejected a copy whose tables matched; an empty one
    // means the file was not SQLite or lacked a known table.
    if (outcome == Outcome::copiedLegacyStore)
        qCInfo(Platform::Log::persistence).noquote()
            << "Copied the pre-1.0.2 store to Vemra's own folder; the original stays in place";
    else if (!refusal.isEmpty())
        qCWarning(Platform::Log::persistence).noquote()
            << QStringLiteral("The pre-1.0.2 store cannot be used (%1); starting a new store, the original stays in place")
                   .arg(refusal);
    else
        qCInfo(Platform::Log::persistence).noquote() << "default.store belongs to another app; starting a new store";
    return outcome;
}

Outcome copyLegacyStore(const StoreLocation &location, const Adopter &adopt)
{
    // No refusal pointer is passed, so an adopter's reason is dropped here.
    return copyLegacyStore(location, adopt, nullptr);
}

namespace {

Outcome copyLegacyStore(const StoreLocation &location, const Adopter &adopt, QString *refusal)
{
    // A random upper-case identifier keeps every attempt's staging folder distinct, so leftovers
    // of an interrupted attempt never collide with a new one.
    const QString staging = QDir(location.folder())
                                .filePath(QStringLiteral(".migration-")
                                          + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    createFolder(staging);

    const QString staged = QDir(staging).filePath(StoreLocation::storeFileName);
    const QString legacy = location.legacyStoreURL();
    const QString target = location.storeURL();

    auto removeStaging = [&] { QDir(staging).removeRecursively(); };

    // Stays "not ours" on every path except the full placement below.
    Outcome outcome = Outcome::legacyStoreNotVemra;
    try {
        // Side files first, so the staged store never looks complete without them.
        QStringList copiedSuffixes;
        for (const QString &suffix : StoreLocation::sidecarSuffixes) {
            const QString side = StoreLocation::sidecar(legacy, suffix);
            // A missing side file is normal; only those that exist are copied and remembered for
            // the move.
            if (fileExists(side)) {
                copyFile(side, StoreLocation::sidecar(staged, suffix));
                copiedSuffixes.append(suffix);
            }
        }
        copyFile(legacy, staged);

        // Nothing here means the copy is not an SQLite database; other SQLite failures throw and
        // reach the catch below.
        const std::optional<QSet<QString>> names = tableNames(staged);
        bool usable = names && isVemraStore(*names);
        QString problem;
        // Without an adopter, the table check alone decides.
        if (usable && adopt && !adopt(staged, &problem)) {
            // Ours by its tables, but not a store the application can open: it
            // is not placed, so the next launch does not refuse it again.
            if (refusal)
                *refusal = problem.isEmpty() ? QStringLiteral("unknown problem") : problem;
            usable = false;
        }
        if (usable) {
            // Side files left over by an interrupted attempt would not belong to the new store.
            for (const QString &suffix : StoreLocation::sidecarSuffixes) {
                const QString side = StoreLocation::sidecar(target, suffix);
                if (fileExists(side))
                    removeFile(side);
            }
            // Only the side files that came with the legacy store: reading a
            // WAL-mode copy makes SQLite create empty ones beside it.
            // (The adopter may have folded them into the store file.)
            for (const QString &suffix : copiedSuffixes)
                if (fileExists(StoreLocation::sidecar(staged, suffix)))
                    moveFile(StoreLocation::sidecar(staged, suffix), StoreLocation::sidecar(target, suffix));
            // The store file is moved last, so the target path appears only once its side files
            // are already beside it.
            moveFile(staged, target);
            outcome = Outcome::copiedLegacyStore;
        }
    } catch (...) {
        removeStaging();
        // Staging is removed before rethrowing, so a failed attempt leaves no staging folder; side
        // files already deleted or moved at the target stay that way.
        throw;
    }
    // Also reached when the copy was refused or not ours; the result of removeRecursively is not
    // checked.
    removeStaging();
    return outcome;
}

} // namespace

std::optional<QSet<QString>> tableNames(const QString &databaseFile)
{
    SqliteHandles handles;
    // Read-only: a read-write connection would checkpoint the "-wal" into the
    // file and delete it when it closes.
    int rc = sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &handles.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_NOTADB)
        return std::nullopt;
    if (rc != SQLITE_OK)
        throw MigrationError::cannotReadStore(rc);
    // Checkpointing on close is also switched off, so the copied "-wal" is left as it is for the
    // adopter and the move.
    sqlite3_db_config(handles.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    rc = sqlite3_prepare_v2(handles.db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                            &handles.statement, nullptr);
    // SQLite reads the header lazily, so a non-database file usually shows up here or at the first
    // step rather than at open.
    if (rc == SQLITE_NOTADB)
        return std::nullopt;
    if (rc != SQLITE_OK)
        throw MigrationError::cannotReadStore(rc);

    QSet<QString> names;
    while ((rc = sqlite3_step(handles.statement)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(handles.statement, 0));
        // A null name is skipped; the byte count keeps names that hold embedded characters intact.
        if (text)
            names.insert(QString::fromUtf8(text, sqlite3_column_bytes(handles.statement, 0)));
    }
    // Only a complete walk returns names; any other code after the rows is either not a database
    // or an error.
    if (rc == SQLITE_DONE)
        return names;
    if (rc == SQLITE_NOTADB)
        return std::nullopt;
    throw MigrationError::cannotReadStore(rc);
}

} // namespace StoreMigration::StoreMigrator
