#pragma once
// The persistent hint cache: App Store autocomplete answers kept in the store
// for seven days, keyed by the normal form of the prefix and the lower-case
// storefront code, so popularity measured today and tomorrow (also across
// restarts) share their requests. Lives on the main thread with the context.
// Each store and purge is a unit of work of its own: a failure is logged and
// touches nobody else's changes.
#include "KeywordMetrics/HintCache.h"
#include "Platform/Clock.h"
#include "Vemra/Store/HintCacheEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Vemra {

class ModelContext;

class HintCacheStore final : public KeywordMetrics::HintCache {
public:
    static constexpr qint64 lifetimeSeconds = 604'800;   // seven days

    explicit HintCacheStore(ModelContext &context, std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    // Deletes the rows fetched more than seven days before `now` and saves. False
    // (logged) when that failed; the rows stay.
    bool purge(const QDateTime &now);
    // The stored hints when the row is younger than seven days at `now`.
    std::optional<QStringList> hints(const QString &prefix, const QString &storefront, const QDateTime &now) const;
    // Inserts or replaces the row, stamped with the current time, and saves. A
    // prefix that normalises to nothing writes nothing. False (logged) when the
    // answer could not be stored.
    // (The synchronous form of HintCache::store, for the keyword entry views.)
    bool storeHints(const QStringList &hints, const QString &prefix, const QString &storefront);
    // The row of the key; nothing when there is none or it cannot be read (a miss).
    std::optional<HintCacheEntry> entry(const QString &prefix, const QString &storefront) const;

    // HintCache
    QCoro::Task<std::optional<QStringList>> hints(QString prefix, QString storefront) override;
    QCoro::Task<void> store(QStringList hints, QString prefix, QString storefront) override;

private:
    ModelContext &m_context;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
