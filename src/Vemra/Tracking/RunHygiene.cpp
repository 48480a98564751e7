/*
 * Computes a job's reference size from its keywords' latest snapshots, decides whether a new
 * ranking is long enough to record, and clears old packed result lists through the caller's
 * writer.
 */
#include "Vemra/Tracking/RunHygiene.h"

#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"

namespace Vemra::RunHygiene {

std::optional<qint64> reference(const std::vector<std::optional<RankSnapshot>> &latestSnapshots) {
    std::optional<qint64> largest;
    for (const auto &snapshot : latestSnapshots) {
        if (!snapshot || !snapshot->resultIDs)
            continue;
        // The id count is the packed size over 8, and the first list seeds the maximum; sizes 800
        // and 1600 give 100 and 200, so the reference is 200.
        const qint64 received = snapshot->resultIDs->size() / 8;
        largest = std::max(largest.value_or(received), received);
    }
    return largest;
}

bool isPlausible(const AppStoreClient::SearchRanking &ranking,
                 const std::vector<std::optional<RankSnapshot>> &latestSnapshots,
                 const std::optional<TermTopApps> &previousAnswer) {
    const auto ref = reference(latestSnapshots);
    if (!ref || *ref < plausibilityFloor)
        return true;
    // Integer half: a reference of 250 needs 125 ids and one of 101 needs 50; with no reference or
    // one below 100 every list passes.
    const qint64 needed = *ref / 2;
    if (ranking.appIDs.size() >= needed)
        return true;
    // A second short answer in a row, from a request of its own (a list reused
    // from the ranking cache is the same answer again).
    return previousAnswer && previousAnswer->fetchedAt < ranking.fetchedAt &&
           previousAnswer->rankedIDs().size() < needed;
}

bool pruneResultLists(const QDateTime &now, StoreWriter &writer) {
    // Snapshots fetched before now minus 7,776,000 s lose their lists.
    const auto cleared = writer.clearResultLists(now.addSecs(-resultListRetention));
    if (cleared.ok())
        return true;
    qCCritical(Platform::Log::tracking()).noquote()
        << QStringLiteral("Old result lists could not be pruned: %1").arg(cleared.error().localizedDescription());
    return false;
}

} // namespace Vemra::RunHygiene
