#include "Vemra/Metrics/KeywordMeasurement.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"

namespace Vemra {

using Platform::CancellationError;

KeywordMeasurement::KeywordMeasurement(ModelContext &context,
                                       std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                                       RankingCache *rankingCache, std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_appStore(std::move(appStore)), m_rankingCache(rankingCache), m_clock(std::move(clock)) {}

void KeywordMeasurement::applyDifficulty(std::optional<qint64> score, const QString &term,
                                         const QString &storefrontCode, PersistentID appID) {
    if (!score)
        return;
    const auto app = m_context.fetch<TrackedApp>(appID);
    if (!app)
        return;
    const QDateTime now = m_clock->now();
    // Keywords and suggestions carry the same metric fields.
    auto apply = [&](auto records) {
        for (auto &record : records) {
            if (record.term != term || record.storefrontCode != storefrontCode)
                continue;
            record.difficulty = *score;
            record.difficultyUpdatedAt = now;
            record.metricsUpdatedAt = now;
            m_context.update(record);
        }
    };
    apply(m_context.keywords(appID, storefrontCode));
    apply(m_context.suggestions(appID, storefrontCode));
}

void KeywordMeasurement::applyPopularity(const QHash<QString, int> &values, const QString &storefrontCode,
                                         PersistentID appID) {
    if (values.isEmpty())
        return;
    const auto app = m_context.fetch<TrackedApp>(appID);
    if (!app)
        return;
    const QDateTime now = m_clock->now();
    auto apply = [&](auto records) {
        for (auto &record : records) {
            const auto it = values.constFind(record.term);
            if (record.storefrontCode != storefrontCode || it == values.cend())
                continue;
            record.popularity = *it;
            record.popularityUpdatedAt = now;
            record.metricsUpdatedAt = now;
            m_context.update(record);
        }
    };
    apply(m_context.keywords(appID, storefrontCode));
    apply(m_context.suggestions(appID, storefrontCode));
    save();
}

QCoro::Task<void> KeywordMeasurement::refreshFacts(PersistentID appID, Platform::CancellationToken token) {
    const auto app = m_context.fetch<TrackedApp>(appID);
    if (!app)
        co_return;
    const qint64 adamID = app->adamID;
    const QString code = app->storefrontCode;
    const AppStoreClient::Storefront storefront = AppStoreClient::Storefronts::storefront(code).value_or(
        AppStoreClient::Storefront(code.toLower(), QString(), QStringLiteral("en-") + code));

    std::optional<AppStoreClient::AppSummary> listing;
    try {
        std::optional<AppStoreClient::AppSummary> answer = co_await m_appStore->lookup(adamID, storefront, token);
        listing = std::move(answer);
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        if (token.isCancelled())
            co_return;
        qCInfo(Platform::Log::metrics()).noquote() << QStringLiteral("Store page for %1 could not be read: %2")
                                                          .arg(adamID)
                                                          .arg(AppStoreClient::userFacingMessage(error));
        co_return;
    }

    // The app may have been deleted while the lookup ran.
    auto current = m_context.fetch<TrackedApp>(appID);
    if (!current)
        co_return;
    current->factsCheckedAt = m_clock->now();
    if (listing) {
        if (listing->subtitle)
            current->subtitle = listing->subtitle;
        if (current->genres.isEmpty())
            current->genres = listing->genres;
    }
    m_context.update(*current);
    save();
}

void KeywordMeasurement::save() {
    if (!m_context.hasChanges())
        return;
    if (!m_context.save()) {
        qCCritical(Platform::Log::metrics()).noquote()
            << QStringLiteral("Measurements could not be saved: %1").arg(m_context.lastError().localizedDescription());
    }
}

} // namespace Vemra
