#pragma once
// Shared vocabulary of the stored records.
//
// Every record is a plain value struct. It is identified, compared and hashed
// by its persistent id: the row id of its table (0 while it is not yet
// inserted). Two values with the same persistent id denote the same stored row,
// whatever their other fields say; compare fields explicitly where needed.
// Relations are stored as the parent's persistent id in the child (`appID`,
// `keywordID`; 0 = absent).
#include <QFlags>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <functional>

namespace Vemra {

using PersistentID = qint64;

// The nine record types, in the order of the schema's model list.
enum class RecordType : quint16 {
    TrackedApp = 1 << 0,
    Keyword = 1 << 1,
    RankSnapshot = 1 << 2,
    RankEvent = 1 << 3,
    KeywordSuggestion = 1 << 4,
    CompetitorApp = 1 << 5,
    TermTopApps = 1 << 6,
    HintCacheEntry = 1 << 7,
    AppListing = 1 << 8,
};
Q_DECLARE_FLAGS(RecordTypes, RecordType)
Q_DECLARE_OPERATORS_FOR_FLAGS(RecordTypes)

// The type's name ("TrackedApp", ...).
QString recordTypeName(RecordType type);
// The type's table: "Z" followed by the name in capitals ("ZTRACKEDAPP", ...).
QString recordTableName(RecordType type);

// Identity of records: equal and hashed by persistent id. Used by every record type.
#define VEMRA_RECORD_IDENTITY(Type)                                                                 \
    friend bool operator==(const Type &a, const Type &b) { return a.persistentID == b.persistentID; } \
    friend size_t qHash(const Type &r, size_t seed = 0) { return ::qHash(r.persistentID, seed); }

} // namespace Vemra

Q_DECLARE_METATYPE(Vemra::RecordTypes)
