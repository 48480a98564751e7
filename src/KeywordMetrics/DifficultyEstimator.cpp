/*
 * Takes at most topAppsCount ids from a search ranking, looks up their listings, and turns
 * KeywordDifficulty's breakdown into a value, or none when it is unknown.
 */
#include "KeywordMetrics/DifficultyEstimator.h"

#include "KeywordMetrics/KeywordDifficulty.h"

#include <algorithm>

namespace KeywordMetrics::DifficultyEstimator {

std::optional<KeywordMetrics::DifficultyBreakdown> breakdown(const AppStoreClient::SearchRanking &ranking,
                                                             const QDateTime &now) {
    // Ids without a listing are skipped, not replaced by ids further down.
    const qsizetype count = std::min<qsizetype>(AppStoreClient::SearchRanking::topAppsCount, ranking.appIDs.size());
    QList<AppStoreClient::AppSummary> listings;
    // Missing listings shrink the list, and fewer than three listings give the unknown breakdown.
    for (qsizetype index = 0; index < count; ++index) {
        const auto it = ranking.apps.constFind(ranking.appIDs[index]);
        if (it != ranking.apps.cend())
            listings << *it;
    }
    const auto result = KeywordDifficulty::breakdown(ranking.term, listings, ranking.totalCount, now);
    // isUnknown compares all five fields with zero.
    if (result.isUnknown())
        return std::nullopt;
    return result;
}

} // namespace KeywordMetrics::DifficultyEstimator
