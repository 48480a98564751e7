#pragma once
// One cached App Store autocomplete answer: the hints for one prefix in one
// storefront. Unique per (prefix, storefront): inserting an entry for a pair
// that is stored already rewrites that row. No relations.
#include "Vemra/Store/RecordTypes.h"

#include <QDateTime>
#include <QStringList>

namespace Vemra {

struct HintCacheEntry {
    PersistentID persistentID = 0;

    QString prefix;                                // stored as given
    QString storefrontCode = QStringLiteral("us");
    QStringList hints;                             // answer order, repeats kept
    QDateTime fetchedAt = QDateTime::currentDateTimeUtc();

    HintCacheEntry() = default;
    // A new entry, not yet inserted: the storefront code lower-cased.
    HintCacheEntry(QString prefix, const QString &storefrontCode, QStringList hints, QDateTime fetchedAt);

    VEMRA_RECORD_IDENTITY(HintCacheEntry)
};

} // namespace Vemra
