#pragma once
// The user's own store texts (name, subtitle, keyword field) of one app in one
// storefront. Belongs to a TrackedApp; no unique key; texts stored unchanged.
#include "Vemra/Store/RecordTypes.h"

#include "Insights/StoreListing.h"

#include <QDateTime>

namespace Vemra {

struct AppListing {
    PersistentID persistentID = 0;

    QString storefrontCode = QStringLiteral("us");
    QString name;
    QString subtitle;
    QString keywordField;
    QDateTime updatedAt = QDateTime::currentDateTimeUtc();
    PersistentID appID = 0;   // the owning TrackedApp; 0 = none

    AppListing() = default;
    // A new listing, not yet inserted: the code lower-cased, the texts unchanged.
    AppListing(const QString &storefrontCode, QString name, QString subtitle, QString keywordField,
               QDateTime updatedAt);

    // Whether the keyword field holds anything besides white space and line breaks.
    bool hasKeywordField() const;
    // The three texts, unchanged, for the metadata audit.
    Insights::StoreListing storeListing() const { return {name, subtitle, keywordField}; }

    VEMRA_RECORD_IDENTITY(AppListing)
};

} // namespace Vemra
