#pragma once
// The versioned schema of the store and its (empty) migration plan. The tables
// follow from the record descriptions in RecordColumns.h, the indexes live in
// Schema.cpp; the format is described in ModelContext.h.
#include "Vemra/Store/RecordTypes.h"

#include <QList>
#include <QString>

namespace Vemra {

namespace SQLite {
class Database;
}

struct SchemaVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // The number kept in PRAGMA user_version: major·10000 + minor·100 + patch.
    int userVersion() const { return major * 10000 + minor * 100 + patch; }
    static SchemaVersion fromUserVersion(int value) { return {value / 10000, value / 100 % 100, value % 100}; }
    QString text() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }
    friend bool operator==(const SchemaVersion &, const SchemaVersion &) = default;
};

struct VemraSchemaV1 {
    VemraSchemaV1() = delete;
    static constexpr SchemaVersion versionIdentifier{1, 0, 0};
    // The nine record types in schema order; deleting all data walks this list.
    static QList<RecordType> models();
    // Marks a store file of this application (PRAGMA application_id, "VEMR").
    static constexpr int applicationID = 0x56454D52;
};

struct VemraMigrationPlan {
    VemraMigrationPlan() = delete;
    static QList<SchemaVersion> schemas() { return {VemraSchemaV1::versionIdentifier}; }
    static int stageCount() { return 0; }   // a 1.0.0 store opens unchanged
};

namespace Schema {
// Creates every table and index and stamps the header (application id, version)
// in one transaction on an empty database.
bool create(SQLite::Database &db, QString *error);
// Creates every index that `db` lacks (a store written before the index was
// added); a store that has them all is not written to.
bool addMissingIndexes(SQLite::Database &db, QString *error);
// Whether every table of the schema exists in `db`.
bool hasAllTables(SQLite::Database &db, QString *error);
// Whether `db` (a store without our header) has every table with every column,
// reference (with its delete rule) and unique key of the schema; further
// tables and columns do not matter. Reads only.
bool isCompatible(SQLite::Database &db, QString *problem);
// Makes a compatible store ours: adds the indexes it lacks and stamps the header
// (application id, version), in one transaction.
bool adopt(SQLite::Database &db, QString *error);
} // namespace Schema

} // namespace Vemra
