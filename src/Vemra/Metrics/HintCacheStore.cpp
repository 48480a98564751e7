#include "Vemra/Metrics/HintCacheStore.h"

#include "Platform/Log.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "Vemra/Store/ModelContext.h"

namespace Vemra {

namespace {

QString prefixKey(const QString &prefix) {
    return RankingEngine::KeywordNormalizer::normalize(prefix);
}

QString storefrontKey(const QString &storefront) {
    return storefront.toLower();
}

} // namespace

HintCacheStore::HintCacheStore(ModelContext &context, std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_clock(std::move(clock)) {}

std::optional<HintCacheEntry> HintCacheStore::entry(const QString &prefix, const QString &storefront) const {
    // A failed fetch counts as no row: the caller asks the App Store instead.
    return m_context.hintCacheEntry(prefixKey(prefix), storefrontKey(storefront));
}

std::optional<QStringList> HintCacheStore::hints(const QString &prefix, const QString &storefront,
                                                 const QDateTime &now) const {
    const auto row = entry(prefix, storefront);
    if (!row)
        return std::nullopt;
    if (row->fetchedAt.msecsTo(now) < lifetimeSeconds * 1000)
        return row->hints;
    return std::nullopt;   // expired; the row stays until it is replaced or purged
}

void HintCacheStore::storeHints(const QStringList &hints, const QString &prefix, const QString &storefront) {
    const QString key = prefixKey(prefix);
    if (key.isEmpty())
        return;
    const QDateTime now = m_clock->now();
    if (auto row = entry(key, storefront)) {
        row->hints = hints;
        row->fetchedAt = now;
        m_context.update(*row);
    } else {
        HintCacheEntry fresh(key, storefront, hints, now);
        m_context.insert(fresh);
    }
    save();
}

void HintCacheStore::purge(const QDateTime &now) {
    const QDateTime cutoff = now.addSecs(-lifetimeSeconds);
    if (m_context.removeHintCacheEntries(cutoff) < 0) {
        qCInfo(Platform::Log::hints()).noquote()
            << QStringLiteral("Hint cache could not be purged: %1").arg(m_context.lastError().localizedDescription());
        return;
    }
    save();
}

void HintCacheStore::save() {
    if (!m_context.hasChanges())
        return;
    if (!m_context.save()) {
        qCCritical(Platform::Log::hints()).noquote()
            << QStringLiteral("Hint cache could not be saved: %1").arg(m_context.lastError().localizedDescription());
    }
}

QCoro::Task<std::optional<QStringList>> HintCacheStore::hints(QString prefix, QString storefront) {
    co_return hints(prefix, storefront, m_clock->now());
}

QCoro::Task<void> HintCacheStore::store(QStringList hints, QString prefix, QString storefront) {
    storeHints(hints, prefix, storefront);
    co_return;
}

} // namespace Vemra
