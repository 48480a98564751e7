/*
 * Holds a stored competitor's listing facts and converts between them and the App Store client's
 * summary type. summary() builds a listing from the stored row, and update() merges a freshly
 * fetched listing back into it.
 */
#include "Vemra/Store/CompetitorApp.h"

namespace Vemra {

CompetitorApp::CompetitorApp(qint64 adamID_, QString name_, QString developer_, std::optional<QString> subtitle_,
                             std::optional<QUrl> iconURL_, QDateTime addedAt_)
    : adamID(adamID_),
      name(std::move(name_)),
      developer(std::move(developer_)),
      subtitle(std::move(subtitle_)),
      iconURL(std::move(iconURL_)),
      addedAt(std::move(addedAt_)) {}

// Fields the row does not store stay at the summary's defaults.
AppStoreClient::AppSummary CompetitorApp::summary() const {
    AppStoreClient::AppSummary s;
    s.id = adamID;
    s.name = name;
    s.developer = developer;
    s.subtitle = subtitle;
    s.iconURL = iconURL;
    s.descriptionText = descriptionText;
    s.genres = genres;
    s.averageRating = averageRating;
    s.ratingCount = ratingCount;
    // An empty genre list leaves the primary genre at its default rather than inventing one.
    if (!genres.isEmpty())
        s.primaryGenreName = genres.constFirst();
    s.version = version;
    s.releaseNotes = releaseNotes;
    s.currentVersionReleaseDate = currentVersionReleaseDate;
    s.screenshotURLs = screenshotURLs;
    s.minimumOSVersion = minimumOSVersion;
    s.sellerURL = sellerURL;
    s.formattedPrice = formattedPrice;
    // The row keeps no age rating, so every summary reports the same fixed value.
    s.contentAdvisoryRating = QStringLiteral("4+");
    s.storeURL = storeURL;
    return s;
}

void CompetitorApp::update(const AppStoreClient::AppSummary &l, const QDateTime &now) {
    // Only an engaged optional is copied, so a fetch that lacks a field never clears what an
    // earlier fetch stored.
    const auto take = [](auto &field, const auto &value) {
        if (value)
            field = value;
    };
    // Name, developer and the two lists are plain values, so emptiness stands in for absence here.
    if (!l.name.isEmpty())
        name = l.name;
    if (!l.developer.isEmpty())
        developer = l.developer;
    take(subtitle, l.subtitle);
    take(iconURL, l.iconURL);
    take(descriptionText, l.descriptionText);
    take(version, l.version);
    take(releaseNotes, l.releaseNotes);
    take(currentVersionReleaseDate, l.currentVersionReleaseDate);
    if (!l.screenshotURLs.isEmpty())
        screenshotURLs = l.screenshotURLs;
    take(averageRating, l.averageRating);
    take(ratingCount, l.ratingCount);
    if (!l.genres.isEmpty())
        genres = l.genres;
    take(formattedPrice, l.formattedPrice);
    take(minimumOSVersion, l.minimumOSVersion);
    take(sellerURL, l.sellerURL);
    take(storeURL, l.storeURL);
    // The fetch time is set even when the listing brought nothing new, so it records the attempt,
    // not a change.
    lastFetchedAt = now;
}

} // namespace Vemra
