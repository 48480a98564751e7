/*
 * Writes measured metrics and store facts into the app's keywords and suggestions through one
 * writer, taken from the context at construction. applyDifficulty and applyPopularity update every
 * matching record, refreshFacts updates the app itself after a store lookup, and save commits
 * whatever the writer holds, so several applies can form one unit. applyPopularity and
 * refreshFacts save on their own; after applyDifficulty the caller must call save. Each method
 * does nothing once the app is no longer live.
 */
#include "Vemra/Metrics/KeywordMeasurement.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Log.h"
#include "Vemra/Metrics/MetricsSupport.h"
#include "Vemra/Store/ModelContext.h"

namespace Vemra {

using MetricsSupport::liveApp;
using MetricsSupport::readFailed;
using Platform::CancellationError;

KeywordMeasurement::KeywordMeasurement(ModelContext &context,
                                       std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                                       RankingCache *rankingCache, std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_writer(context.writer()), m_appStore(std::move(appStore)), m_rankingCache(rankingCache),
      m_clock(std::move(clock)) {}

// An empty score or an app that is gone leaves everything untouched. Otherwise every keyword and
// suggestion with exactly this term and storefront code gets the score and both time stamps.
void KeywordMeasurement::applyDifficulty(std::optional<qint64> score, const QString &term,
                                         const QString &storefrontCode, PersistentID appID) {
    if (!score)
        return;
    if (!liveApp(m_context, appID))
        return;
    const QDateTime now = m_clock->now();
    // Keywords and suggestions carry the same metric fields.
    auto apply = [&](auto records) {
        // A failed read of one record kind is handed to readFailed and skips only that kind; the
        // other kind is still applied.
        if (!records.ok())
            return readFailed(records.error());
        for (auto &record : *records) {
            if (record.term != term || record.storefrontCode != storefrontCode)
                continue;
            record.difficulty = *score;
            record.difficultyUpdatedAt = now;
            record.metricsUpdatedAt = now;
            if (!m_writer.update(record))
                return;   // the unit has failed; save() reports it
        }
    };
    apply(m_context.keywords(appID, storefrontCode));
    apply(m_context.suggestions(appID, storefrontCode));
}

void KeywordMeasurement::applyPopularity(const QHash<QString, int> &values, const QString &storefrontCode,
                                         PersistentID appID) {
    if (values.isEmpty())
        return;
    if (!liveApp(m_context, appID))
        return;
    const QDateTime now = m_clock->now();
    auto apply = [&](auto records) {
        if (!records.ok())
            return readFailed(records.error());
        for (auto &record : *records) {
            // Records are matched by their exact term as a key of values, so a record whose term
            // is missing from values is left as it is.
            const auto it = values.constFind(record.term);
            if (record.storefrontCode != storefrontCode || it == values.cend())
                continue;
            record.popularity = *it;
            record.popularityUpdatedAt = now;
            record.metricsUpdatedAt = now;
            if (!m_writer.update(record))
                return;   // the unit has failed; save() reports it
        }
    };
    apply(m_context.keywords(appID, storefrontCode));
    apply(m_context.suggestions(appID, storefrontCode));
    save();
}

QCoro::Task<void> KeywordMeasurement::refreshFacts(PersistentID appID, Platform::CancellationToken token) {
    const auto app = liveApp(m_context, appID);
    if (!app)
        co_return;
    const qint64 adamID = app->adamID;
    const QString code = app->storefrontCode;
    // An unknown storefront code still gets a Storefront built from the code itself, so the lookup
    // can run.
    const AppStoreClient::Storefront storefront = AppStoreClient::Storefronts::storefront(code).value_or(
        AppStoreClient::Storefront(code.toLower(), QString(), QStringLiteral("en-") + code));

    std::optional<AppStoreClient::AppSummary> listing;
    try {
        std::optional<AppStoreClient::AppSummary> answer = co_await m_appStore->lookup(adamID, storefront, token);
        listing = std::move(answer);
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        // An error after cancellation is dropped silently. Any other error is logged, and the
        // app's facts and check time are left unchanged.
        if (token.isCancelled())
            co_return;
        qCInfo(Platform::Log::metrics()).noquote() << QStringLiteral("Store page for %1 could not be read: %2")
                                                          .arg(adamID)
                                                          .arg(AppStoreClient::userFacingMessage(error));
        co_return;
    }

    // The app may have been deleted while the lookup ran.
    auto current = liveApp(m_context, appID);
    if (!current)
        co_return;
    // The check time is stamped even when the lookup found no listing. A subtitle is replaced only
    // by a present one, and genres are filled only when empty.
    current->factsCheckedAt = m_clock->now();
    if (listing) {
        if (listing->subtitle)
            current->subtitle = listing->subtitle;
        if (current->genres.isEmpty())
            current->genres = listing->genres;
    }
    (void)m_writer.update(*current);   // a failure is reported by save()
    save();
}

bool KeywordMeasurement::save() {
    // Returns true without touching the writer when it holds no changes and has not failed.
    // Otherwise it saves and logs the writer's error when the save fails.
    if (!m_writer.hasChanges() && !m_writer.failed())
        return true;
    if (m_writer.save())
        return true;
    qCCritical(Platform::Log::metrics()).noquote()
        << QStringLiteral("Measurements could not be saved: %1").arg(m_writer.error().localizedDescription());
    return false;
}

} // namespace Vemra
