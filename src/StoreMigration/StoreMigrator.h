#pragma once
// Prepares the store location before the store is opened at launch: makes sure
// the application's folder exists and, while no current store exists, copies
// the store of an earlier release ("default.store" directly in the data home) into
// the folder -- but only after checking, on a private staged copy, that the
// file holds all nine record tables of this application.
//
// The legacy file and its side files are only ever read (by copying them);
// they are never opened by SQLite, moved, changed or deleted.
//
// Failures are thrown: FileError for a file-system step, MigrationError when
// SQLite cannot read the staged copy. Both derive from std::runtime_error.
#include "StoreMigration/StoreLocation.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace StoreMigration::StoreMigrator {

enum class Plan { openStore, startFresh, copyLegacyStore };

enum class Outcome { storeAlreadyInPlace, noLegacyStore, copiedLegacyStore, legacyStoreNotVemra };

// The case name ("storeAlreadyInPlace", ...), which is also what gets logged.
QString toString(Outcome outcome);
QString toString(Plan plan);

// A file-system step failed (creating a folder, copying, moving or deleting a file).
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// SQLite could not read a database file; carries SQLite's result code.
class MigrationError : public std::runtime_error {
public:
    static MigrationError cannotReadStore(int code);
    int code() const { return m_code; }
    friend bool operator==(const MigrationError &a, const MigrationError &b) { return a.m_code == b.m_code; }

private:
    explicit MigrationError(int code);
    int m_code;
};

// The nine table names of a store of this application ("ZTRACKEDAPP", ...).
const QSet<QString> &knownTableNames();

// openStore when the store exists, else copyLegacyStore when the legacy store exists, else startFresh.
Plan plan(bool storeExists, bool legacyStoreExists);

// True when every one of the nine table names is in the set (exact, case-sensitive).
bool isVemraStore(const QSet<QString> &tableNames);

// Makes the staged copy of a legacy store usable by the application that opens
// it (the store's own check and header), before the copy is moved into place.
// False with the problem when the copy cannot be used. The copy is private: the
// adopter may open and change it (its side files may be folded into it).
using Adopter = std::function<bool(const QString &stagedStore, QString *problem)>;

// Creates the folder and, when needed, copies the legacy store. Logs the copy's
// outcome to the "persistence" category. Throws FileError or MigrationError.
// With an adopter, a copy it refuses is not placed: the outcome is
// legacyStoreNotVemra and a new store starts, the legacy file untouched.
Outcome prepare(const StoreLocation &location, const Adopter &adopt = {});

// Stages a copy of the legacy store, checks it and moves it into place.
// Returns copiedLegacyStore or legacyStoreNotVemra. Used by prepare().
Outcome copyLegacyStore(const StoreLocation &location, const Adopter &adopt = {});

// The table names of a database file; nothing when the file is not an SQLite
// database. The file is opened read-only and never checkpointed, so a "-wal"
// beside it stays as it is. Throws MigrationError for any other SQLite failure.
std::optional<QSet<QString>> tableNames(const QString &databaseFile);

} // namespace StoreMigration::StoreMigrator
