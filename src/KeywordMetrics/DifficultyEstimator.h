#pragma once
// The difficulty of a search result list: the listings among its first ten ids
// handed to KeywordDifficulty. No value when that gives nothing to go on.
#include "AppStoreClient/SearchRanking.h"
#include "KeywordMetrics/DifficultyBreakdown.h"

#include <QDateTime>

#include <optional>

namespace KeywordMetrics::DifficultyEstimator {

std::optional<KeywordMetrics::DifficultyBreakdown> breakdown(const AppStoreClient::SearchRanking &ranking,
                                                             const QDateTime &now);

} // namespace KeywordMetrics::DifficultyEstimator
