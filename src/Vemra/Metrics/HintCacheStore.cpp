/*
 * Reads and writes HintCacheEntry rows through the context, keyed by the normalised prefix and the
 * lower-cased storefront. The synchronous hints and storeHints do the work; the HintCache
 * coroutine overrides only call them, using the clock's time. Each write and purge takes its own
 * writer and saves it at once.
 */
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
    return m_context.hintCacheEntry(prefixKey(prefix), storefrontKey(storefront)).valueOr(std::nullopt);
}

std::optional<QStringList> HintCacheStore::hints(const QString &prefix, const QString &storefront,
                                                 const QDateTime &now) const {
    const auto row = entry(prefix, storefront);
    if (!row)
        return std::nullopt;
    // Fresh means younger than 604,800 seconds: a row fetched six days and 23 hours before now is
    // returned, while one fetched exactly seven days before is not.
    if (row->fetchedAt.msecsTo(now) < lifetimeSeconds * 1000)
        return row->hints;
    return std::nullopt;   // expired; the row stays until it is replaced or purged
}

bool HintCacheStore::storeHints(const QStringList &hints, const QString &prefix, const QString &storefront) {
    const QString key = prefixKey(prefix);
    // A prefix with no normal form is not an error, so this reports success without writing.
    if (key.isEmpty())
        return true;
    const QDateTime now = m_clock->now();
    StoreWriter writer = m_context.writer();
    // A row that cannot be read counts as none: the insert rewrites the row of
    // the same key anyway.
    bool written = false;
    // An existing row is updated in place and keeps its key; otherwise a new row is inserted with
    // the current time.
    if (auto row = entry(key, storefront)) {
        row->hints = hints;
        row->fetchedAt = now;
        written = writer.update(*row);
    } else {
        HintCacheEntry fresh(key, storefront, hints, now);
        written = writer.insert(fresh);
    }
    // A failed update or insert skips the save and is logged with the writer's error.
    if (written && writer.save())
        return true;
    qCCritical(Platform::Log::hints()).noquote()
        << QStringLiteral("Hint cache could not be saved: %1").arg(writer.error().localizedDescription());
    return false;
}

bool HintCacheStore::purge(const QDateTime &now) {
    // Rows fetched before now minus seven days are removed. A failed removal discards the writer,
    // so nothing partial is saved.
    const QDateTime cutoff = now.addSecs(-lifetimeSeconds);
    StoreWriter writer = m_context.writer();
    const auto removed = writer.removeHintCacheEntries(cutoff);
    if (!removed.ok()) {
        qCInfo(Platform::Log::hints()).noquote()
            << QStringLiteral("Hint cache could not be purged: %1").arg(removed.error().localizedDescription());
        writer.discard();
        return false;
    }
    if (writer.save())
        return true;
    qCCritical(Platform::Log::hints()).noquote()
        << QStringLiteral("Hint cache could not be saved: %1").arg(writer.error().localizedDescription());
    return false;
}

QCoro::Task<std::optional<QStringList>> HintCacheStore::hints(QString prefix, QString storefront) {
    co_return hints(prefix, storefront, m_clock->now());
}

QCoro::Task<void> HintCacheStore::store(QStringList hints, QString prefix, QString storefront) {
    storeHints(hints, prefix, storefront);
    co_return;
}

} // namespace Vemra
