#pragma once
// One App Store listing, the value every part of the application passes around:
// in search rankings, in lookup and app-search answers, in the top-app lists and
// as the summary of stored apps and competitors.
//
// A plain value: build it with designated initialisers, compare and hash it over
// all 23 fields. Listings read from a search page fill only id through
// releaseDate (without the price and version fields); lookup answers fill all
// but subtitle.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace AppStoreClient {

struct AppSummary {
    qint64 id = 0;
    QString name;
    QString developer;
    std::optional<QString> subtitle;
    std::optional<QString> bundleID;
    std::optional<QUrl> iconURL;
    std::optional<QString> descriptionText;
    QStringList genres;
    std::optional<double> averageRating;
    std::optional<qint64> ratingCount;
    std::optional<QDateTime> releaseDate;
    std::optional<QString> primaryGenreName;
    std::optional<QString> version;
    std::optional<QString> releaseNotes;
    std::optional<QDateTime> currentVersionReleaseDate;
    QList<QUrl> screenshotURLs;
    std::optional<QString> minimumOSVersion;
    std::optional<QUrl> sellerURL;
    std::optional<QString> formattedPrice;
    std::optional<double> primaryPrice;
    std::optional<QString> currency;
    std::optional<QString> contentAdvisoryRating;
    std::optional<QUrl> storeURL;

    friend bool operator==(const AppSummary &, const AppSummary &) = default;

    // Keys are the field names. id, name, developer, genres and screenshotURLs are
    // always written, the rest only when present; dates as ISO 8601 UTC with
    // milliseconds, URLs as text.
    QJsonObject toJson() const;
    // Needs id, name and developer; missing or null lists become empty, other
    // missing or null fields absent; a value of the wrong kind fails (nothing is
    // returned and `error` says which key).
    static std::optional<AppSummary> fromJson(const QJsonObject &object, QString *error = nullptr);
};

size_t qHash(const AppSummary &summary, size_t seed = 0) noexcept;

// Reads the JSON answer of the public lookup and app-search service into its
// listings, one per entry of "results", in the answer's order.
namespace ITunesResultsParser {
// Throws AppStoreClientError::invalidResponse ("iTunes result: …") when the
// answer cannot be decoded; no partial list is returned.
QList<AppSummary> parse(const QByteArray &body);
} // namespace ITunesResultsParser

} // namespace AppStoreClient

template <>
struct std::hash<AppStoreClient::AppSummary> {
    size_t operator()(const AppStoreClient::AppSummary &s) const noexcept { return AppStoreClient::qHash(s); }
};
