/*
 * Builds the top-app entries of a search ranking and writes them, with the packed result ids, into
 * the one stored row of its term and storefront: store reads that row first and updates it in
 * place, or inserts a new row when there is none. existing reads the row alone, so a caller can
 * keep the previous answer before store overwrites it.
 */
#include "Vemra/Tracking/TopAppsWriter.h"

#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/PackedResultList.h"

namespace Vemra::TopAppsWriter {

namespace {

// Logs and returns false, so `write || failed(...)` yields true on success and false after
// logging.
bool failed(const StoreError &error) {
    qCCritical(Platform::Log::topApps()).noquote()
        << QStringLiteral("Top apps could not be stored: %1").arg(error.localizedDescription());
    return false;
}

} // namespace

std::vector<TopAppEntry> entries(const AppStoreClient::SearchRanking &ranking) {
    std::vector<TopAppEntry> result;
    const auto top = ranking.topApps();
    for (const auto &listing : top) {
        // The loop stops at topAppsCount, so a longer topApps() list is cut there.
        if (qsizetype(result.size()) == AppStoreClient::SearchRanking::topAppsCount)
            break;
        result.push_back({listing.id, listing.name, listing.developer, listing.iconURL, listing.ratingCount});
    }
    return result;
}

bool store(const AppStoreClient::SearchRanking &ranking, const ModelContext &context, StoreWriter &writer) {
    auto newEntries = entries(ranking);
    // An empty list leaves an existing row as it was and counts as success.
    if (newEntries.empty())
        return true;
    const auto packed = packResultIDs(ranking.appIDs);
    const QString &code = ranking.storefront.code();

    auto row = context.termTopApps(ranking.term, code);
    if (!row.ok())
        return failed(row.error());   // never write over a row we could not read
    // An existing row keeps its identity; only entries, ids and fetch time change.
    if (*row) {
        TermTopApps &stored = **row;
        stored.entries = std::move(newEntries);
        stored.resultIDs = packed;
        stored.fetchedAt = ranking.fetchedAt;
        return writer.update(stored) || failed(writer.error());
    }
    TermTopApps fresh(ranking.term, code, ranking.fetchedAt, std::move(newEntries), packed);
    return writer.insert(fresh) || failed(writer.error());
}

StoreResult<std::optional<TermTopApps>> existing(const QString &term, const QString &storefrontCode,
                                                 const ModelContext &context) {
    return context.termTopApps(term, storefrontCode);
}

} // namespace Vemra::TopAppsWriter
