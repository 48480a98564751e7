#include "Vemra/Tracking/RunHygiene.h"

#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"

namespace Vemra::RunHygiene {

std::optional<qint64> reference(const std::vector<std::optional<RankSnapshot>> &latestSnapshots) {
    std::optional<qint64> largest;
    for (const auto &snapshot : latestSnapshots) {
        if (!snapshot || !snapshot->resultIDs)
            continue;
        const qint64 received = snapshot->resultIDs->size() / 8;
        largest = std::max(largest.value_or(received), received);
    }
    return largest;
}

bool isPlausible(const AppStoreClient::SearchRanking &ranking,
                 const std::vector<std::optional<RankSnapshot>> &latestSnapshots) {
    const auto ref = reference(latestSnapshots);
    if (!ref || *ref < plausibilityFloor)
        return true;
    return ranking.appIDs.size() >= *ref / 2;
}

bool isPlausible(const AppStoreClient::SearchRanking &ranking, const std::vector<Keyword> &keywords,
                 const ModelContext &context) {
    std::vector<std::optional<RankSnapshot>> latest;
    latest.reserve(keywords.size());
    for (const Keyword &keyword : keywords)
        latest.push_back(keyword.latestSnapshot(context));
    return isPlausible(ranking, latest);
}

void pruneResultLists(const QDateTime &now, ModelContext &context) {
    if (context.clearResultLists(now.addSecs(-resultListRetention)) < 0)
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("Old result lists could not be pruned: %1").arg(context.lastError().localizedDescription());
}

} // namespace Vemra::RunHygiene
