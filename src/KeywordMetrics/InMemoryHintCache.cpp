/*
 * Keeps autocomplete hints in a hash keyed by prefix and storefront; the coroutine methods wrap
 * the synchronous lookup and insert.
 */
#include "KeywordMetrics/HintCache.h"

namespace KeywordMetrics {

std::optional<QStringList> InMemoryHintCache::cachedHints(const QString &prefix, const QString &storefront) const {
    const auto it = m_entries.constFind(Key{prefix, storefront});
    if (it == m_entries.cend())
        return std::nullopt;
    // A stored empty list is returned as a hit, not as no value.
    return *it;
}

void InMemoryHintCache::insert(const QStringList &hints, const QString &prefix, const QString &storefront) {
    // Replaces any answer already stored for the same key.
    m_entries.insert(Key{prefix, storefront}, hints);
}

QCoro::Task<std::optional<QStringList>> InMemoryHintCache::hints(QString prefix, QString storefront) {
    // Finishes at once with the cached lookup.
    co_return cachedHints(prefix, storefront);
}

QCoro::Task<void> InMemoryHintCache::store(QStringList hints, QString prefix, QString storefront) {
    insert(hints, prefix, storefront);
    co_return;
}

} // namespace KeywordMetrics
