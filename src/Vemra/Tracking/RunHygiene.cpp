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

bool pruneResultLists(const QDateTime &now, StoreWriter &writer) {
    const auto cleared = writer.clearResultLists(now.addSecs(-resultListRetention));
    if (cleared.ok())
        return true;
    qCCritical(Platform::Log::tracking()).noquote()
        << QStringLiteral("Old result lists could not be pruned: %1").arg(cleared.error().localizedDescription());
    return false;
}

} // namespace Vemra::RunHygiene
