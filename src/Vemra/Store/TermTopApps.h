#pragma once
// What the latest App Store search for one (term, storefront) returned: the top
// apps with their facts and the whole ordered result list (packed). At most one
// row per (term, storefront); no relations.
#include "Vemra/Store/RecordTypes.h"

#include "KeywordMetrics/TermRanking.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <optional>
#include <vector>

namespace Vemra {

// One top app inside a TermTopApps row; kept in the row as a JSON object with
// the keys "adamID", "name", "developer" and, when present, "iconURL" and
// "ratingCount". Identified by adamID in lists; equal when all five fields are.
struct TopAppEntry {
    qint64 adamID = 0;
    QString name;
    QString developer;
    std::optional<QUrl> iconURL;
    std::optional<qint64> ratingCount;

    qint64 id() const { return adamID; }

    QJsonObject toJson() const;
    // Fails (absent, with `error`) when "adamID" is not an integer or "name" or
    // "developer" is missing or not text; "iconURL" and "ratingCount" may be missing or null.
    static std::optional<TopAppEntry> fromJson(const QJsonObject &object, QString *error = nullptr);

    friend bool operator==(const TopAppEntry &, const TopAppEntry &) = default;
};
size_t qHash(const TopAppEntry &entry, size_t seed = 0);

struct TermTopApps {
    PersistentID persistentID = 0;

    QString term;                                  // stored as given
    QString storefrontCode = QStringLiteral("us");
    QDateTime fetchedAt = QDateTime::currentDateTimeUtc();
    std::vector<TopAppEntry> entries;              // result order
    std::optional<QByteArray> resultIDs;           // packed result list

    TermTopApps() = default;
    // A new row, not yet inserted: the storefront code lower-cased, the rest as given.
    TermTopApps(QString term, const QString &storefrontCode, QDateTime fetchedAt,
                std::vector<TopAppEntry> entries, std::optional<QByteArray> resultIDs);

    // The ranked ids: the packed list when it holds at least one id, else the
    // entries' ids in entry order.
    QList<qint64> rankedIDs() const;
    // The row as a ranking value: term, storefront code, fetch time and rankedIDs().
    KeywordMetrics::TermRanking ranking() const;

    VEMRA_RECORD_IDENTITY(TermTopApps)
};

} // namespace Vemra
