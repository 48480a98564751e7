#pragma once
// What one App Store search returns, and the readers of the search host's two
// answers: the search result page (JSON) and the autocomplete hints (property
// list). The readers are pure functions; they log nothing and throw
// AppStoreClientError::invalidResponse for answers they cannot read.
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace AppStoreClient {

struct SearchRanking {
    static constexpr qsizetype topAppsCount = 10;

    QString term;               // as the caller passed it
    Storefront storefront;      // the market searched
    QDateTime fetchedAt;        // when the answer was taken
    QList<qint64> appIDs;       // result ids in result order; may repeat an id
    qint64 totalCount = 0;      // announced results, else the number on the page
    QHash<qint64, AppSummary> apps; // listings delivered with the page, by id (independent of appIDs)

    // The listings of appIDs in result order, passing over ids without a listing,
    // at most topAppsCount; a repeated id contributes its listing again.
    QList<AppSummary> topApps() const;
    // 1-based position of the first occurrence of `appID` in appIDs.
    std::optional<qint64> position(qint64 appID) const;
};

namespace SearchRankingParser {

// The search page answer as a ranking of `term` in `storefront`, taken at `fetchedAt`.
SearchRanking parse(const QByteArray &body, const QString &term, const Storefront &storefront,
                    const QDateTime &fetchedAt);
// The top-level JSON object of an answer; failures start with `context` + ": ".
QJsonObject jsonObject(const QByteArray &body, const QString &context);
// The listings under storePlatformData/native-search-lockup/results, by id.
// Best effort: broken lockups are passed over; never fails.
QHash<qint64, AppSummary> lockupListings(const QJsonObject &page);

} // namespace SearchRankingParser

namespace SearchHintsParser {

// The terms of a hints answer (XML or binary property list), in order, as sent.
QStringList parse(const QByteArray &body);

} // namespace SearchHintsParser

} // namespace AppStoreClient
