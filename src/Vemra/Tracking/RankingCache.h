#pragma once
// Search result lists fetched recently, shared by the tracking runner, the
// metrics analysis and the competitor scan: a list of a term in a storefront
// younger than 900 s serves all of them instead of a second App Store request.
// Memory only, empty at every launch, no size limit; an entry goes when a
// lookup finds it too old. Main thread only.
#include "AppStoreClient/SearchRanking.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace Vemra {

class RankingCache {
public:
    static constexpr double maximumAge = 900;

    RankingCache() = default;
    RankingCache(const RankingCache &) = delete;
    RankingCache &operator=(const RankingCache &) = delete;

    // The list cached for the term (exact text) and storefront (any case) when it
    // is younger than maximumAge at `now`, unchanged (its fetchedAt stays the time
    // of its request). An older entry is dropped.
    std::optional<AppStoreClient::SearchRanking> freshRanking(const QString &term, const QString &storefrontCode,
                                                              const QDateTime &now);
    // Keeps a list just fetched under its own term and storefront code,
    // replacing an earlier list of that pair.
    void store(const AppStoreClient::SearchRanking &ranking);

    qsizetype count() const { return m_entries.size(); }

private:
    struct Key {
        QString term;
        QString storefrontCode;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) noexcept {
            return ::qHash(key.storefrontCode, ::qHash(key.term, seed));
        }
    };

    QHash<Key, AppStoreClient::SearchRanking> m_entries;
};

} // namespace Vemra
