/*
 * Memory cache of search rankings keyed by term and storefront code; store replaces an entry, and
 * a lookup that finds one too old erases it.
 */
#include "Vemra/Tracking/RankingCache.h"

#include "Platform/Text.h"

namespace Vemra {

std::optional<AppStoreClient::SearchRanking> RankingCache::freshRanking(const QString &term,
                                                                        const QString &storefrontCode,
                                                                        const QDateTime &now) {
    // The lookup lowercases the code but store keys by ranking.storefront.code() unchanged, so a
    // hit needs that code to be lowercase already.
    const Key key{term, Platform::Text::lowercasedFull(storefrontCode)};
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    const QDateTime &fetchedAt = it->fetchedAt;
    // An invalid time on either side counts as too old; fetched 899 s before `now` is a hit, 900 s
    // is erased.
    if (fetchedAt.isValid() && now.isValid() && double(fetchedAt.msecsTo(now)) < maximumAge * 1000.0)
        return *it;
    m_entries.erase(it);
    return std::nullopt;
}

void RankingCache::store(const AppStoreClient::SearchRanking &ranking) {
    m_entries.insert(Key{ranking.term, ranking.storefront.code()}, ranking);
}

} // namespace Vemra
