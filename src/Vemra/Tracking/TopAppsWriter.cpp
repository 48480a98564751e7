#include "Vemra/Tracking/TopAppsWriter.h"

#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/StoreReadCheck.h"

namespace Vemra::TopAppsWriter {

std::vector<TopAppEntry> entries(const AppStoreClient::SearchRanking &ranking) {
    std::vector<TopAppEntry> result;
    const auto top = ranking.topApps();
    for (const auto &listing : top) {
        if (qsizetype(result.size()) == AppStoreClient::SearchRanking::topAppsCount)
            break;
        result.push_back({listing.id, listing.name, listing.developer, listing.iconURL, listing.ratingCount});
    }
    return result;
}

void store(const AppStoreClient::SearchRanking &ranking, ModelContext &context) {
    auto newEntries = entries(ranking);
    if (newEntries.empty())
        return;
    const auto packed = packResultIDs(ranking.appIDs);
    const QString &code = ranking.storefront.code();

    const StoreReadCheck read(context);
    auto row = context.termTopApps(ranking.term, code);
    bool written = false;
    if (read.failed()) {
        written = false;   // change nothing
    } else if (row) {
        row->entries = std::move(newEntries);
        row->resultIDs = packed;
        row->fetchedAt = ranking.fetchedAt;
        written = context.update(*row);
    } else {
        TermTopApps fresh(ranking.term, code, ranking.fetchedAt, std::move(newEntries), packed);
        written = context.insert(fresh);
    }
    if (!written)
        qCCritical(Platform::Log::topApps()).noquote()
            << QStringLiteral("Top apps could not be stored: %1").arg(context.lastError().localizedDescription());
}

std::optional<TermTopApps> existing(const QString &term, const QString &storefrontCode, const ModelContext &context) {
    return context.termTopApps(term, storefrontCode);
}

} // namespace Vemra::TopAppsWriter
