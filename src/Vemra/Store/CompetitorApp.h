#pragma once
// One competitor the user picked for a tracked app, with the facts of its store
// listing as last fetched. Belongs to a TrackedApp; no unique key (the same App
// Store id may be stored under several apps). id() is the App Store id; stored
// identity is the persistent id.
#include "Vemra/Store/RecordTypes.h"

#include "AppStoreClient/AppSummary.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Vemra {

struct CompetitorApp {
    PersistentID persistentID = 0;

    qint64 adamID = 0;
    QString name;
    QString developer;
    std::optional<QString> subtitle;
    std::optional<QUrl> iconURL;
    QDateTime addedAt = QDateTime::currentDateTimeUtc();
    std::optional<QString> descriptionText;
    std::optional<QString> version;
    std::optional<QString> releaseNotes;
    std::optional<QDateTime> currentVersionReleaseDate;
    QList<QUrl> screenshotURLs;
    std::optional<double> averageRating;
    std::optional<qint64> ratingCount;
    QStringList genres;
    std::optional<QString> formattedPrice;
    std::optional<QString> minimumOSVersion;
    std::optional<QUrl> sellerURL;
    std::optional<QUrl> storeURL;
    std::optional<QDateTime> lastFetchedAt;
    PersistentID appID = 0;   // the owning TrackedApp; 0 = none

    CompetitorApp() = default;
    // A new row, not yet inserted; the six values are stored unchanged.
    CompetitorApp(qint64 adamID, QString name, QString developer, std::optional<QString> subtitle,
                  std::optional<QUrl> iconURL, QDateTime addedAt);

    qint64 id() const { return adamID; }

    // The stored facts as a listing: no bundle id, release date, numeric price or
    // currency; the first genre as primary genre; age rating "4+".
    AppStoreClient::AppSummary summary() const;
    // Copies the listing's facts without erasing what it lacks (empty name or
    // developer, absent fields and empty lists keep the stored value), and sets
    // lastFetchedAt to `now`. The id, addedAt and the app never change.
    void update(const AppStoreClient::AppSummary &listing, const QDateTime &now = QDateTime::currentDateTimeUtc());

    VEMRA_RECORD_IDENTITY(CompetitorApp)
};

} // namespace Vemra
