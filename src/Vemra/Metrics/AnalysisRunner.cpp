/*
 * Turns suggestion ids into jobs, measures each against the App Store and writes each result as
 * soon as it is ready. run builds jobs with makeJob, then runs up to maximumInFlight of them at
 * once through forEachBounded. Each runOne awaits measure, which gathers a ranking (cached or
 * fetched) and, when needed, popularity. It then calls apply, which writes position, difficulty
 * and popularity through a KeywordMeasurement and saves. All jobs of a run share one
 * PopularityCollector and the context, and apply's failure text is handed to onJob.
 */
#include "Vemra/Metrics/AnalysisRunner.h"

#include "KeywordMetrics/DifficultyEstimator.h"
#include "KeywordMetrics/PopularityCollector.h"
#include "Platform/Async.h"
#include "Vemra/Metrics/KeywordMeasurement.h"
#include "Vemra/Metrics/MetricsSupport.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TopAppsWriter.h"

#include "Platform/Log.h"

#include <QCoreApplication>

namespace Vemra {

using Platform::CancellationError;
using Platform::CancellationToken;

using MetricsSupport::describeCaught;

AnalysisRunner::AnalysisRunner(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                               RankingCache *rankingCache, std::shared_ptr<KeywordMetrics::HintCache> hintCache,
                               std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_appStore(std::move(appStore)), m_rankingCache(rankingCache),
      m_hintCache(std::move(hintCache)), m_clock(std::move(clock)) {}

QString AnalysisRunner::noAnswerText(const QString &term) {
    return QCoreApplication::translate("AnalysisRunner", "The App Store did not answer for \u2018%1\u2019. Vemra tries again later.")
        .arg(term);
}

// Returns nothing, so run skips the id, when the suggestion cannot be read, no longer exists or
// has an unknown storefront code; a read failure is also logged.
std::optional<AnalysisRunner::Job> AnalysisRunner::makeJob(PersistentID suggestionID) {
    const auto stored = m_context.fetch<KeywordSuggestion>(suggestionID);
    if (!stored.ok()) {
        qCCritical(Platform::Log::metrics()).noquote()
            << QStringLiteral("Suggestion %1 could not be read: %2").arg(suggestionID).arg(stored.error().localizedDescription());
        return std::nullopt;
    }
    const std::optional<KeywordSuggestion> &suggestion = *stored;
    if (!suggestion)
        return std::nullopt;
    const auto storefront = AppStoreClient::Storefronts::storefront(suggestion->storefrontCode);
    if (!storefront)
        return std::nullopt;
    Job job;
    job.id = suggestionID;
    job.term = suggestion->term;
    job.storefront = *storefront;
    // Popularity is requested only for a suggestion that has none yet; position and difficulty are
    // measured every time.
    job.needsPopularity = !suggestion->popularity.has_value();
    if (m_rankingCache) {
        // A ranking 900 seconds old or older is dropped from the cache here.
        job.cachedRanking = m_rankingCache->freshRanking(suggestion->term, suggestion->storefrontCode.toLower(),
                                                         m_clock->now());
    }
    return job;
}

QCoro::Task<AnalysisRunner::Outcome> AnalysisRunner::measure(Job job, KeywordMetrics::PopularityCollector &collector,
                                                             CancellationToken token) {
    Outcome outcome{job, job.cachedRanking, std::nullopt};
    // Any failure of the ranking request, a cancellation included, leaves outcome.ranking empty.
    // apply turns that into the no-answer text unless the run was cancelled.
    if (!outcome.ranking) {
        try {
            AppStoreClient::SearchRanking ranking = co_await m_appStore->ranking(job.term, job.storefront, token);
            outcome.ranking = std::move(ranking);
        } catch (...) {
            // No ranking; the failure text is given when the outcome is written.
        }
    }
    // A cancelled run skips the popularity request, and a cancellation that arrives during it is
    // dropped without logging.
    if (job.needsPopularity && !token.isCancelled()) {
        try {
            const int popularity = co_await collector.popularity(job.term, job.storefront, token);
            outcome.popularity = popularity;
        } catch (const CancellationError &) {
        } catch (...) {
            // No popularity this time; the term stays unmeasured.
            qCCritical(Platform::Log::metrics()).noquote()
                << QStringLiteral("Popularity of ‘%1’ (%2) could not be measured: %3")
                       .arg(job.term, job.storefront.code(), describeCaught());
        }
    }
    co_return outcome;
}

std::optional<QString> AnalysisRunner::apply(const Outcome &outcome, PersistentID appID, qint64 appAdamID,
                                             bool cancelled) {
    KeywordMeasurement measurement(m_context, m_appStore, m_rankingCache, m_clock);
    const Job &job = outcome.job;
    std::optional<QString> failure;
    // Without a ranking only popularity is written, and a cancelled job reports no failure text.
    if (!outcome.ranking) {
        if (!cancelled)
            failure = noAnswerText(job.term);
    } else {
        const AppStoreClient::SearchRanking &ranking = *outcome.ranking;
        if (m_rankingCache)
            m_rankingCache->store(ranking);
        TopAppsWriter::store(ranking, m_context, measurement.writer());
        // The suggestion is read again because it may have been deleted or changed while the
        // ranking was awaited. When it is gone, only the top apps and popularity are written.
        auto stored = m_context.fetch<KeywordSuggestion>(job.id);
        if (!stored.ok())
            qCCritical(Platform::Log::metrics()).noquote()
                << QStringLiteral("Suggestion %1 could not be read: %2").arg(job.id).arg(stored.error().localizedDescription());
        if (auto suggestion = stored.valueOr(std::nullopt)) {
            const QDateTime now = m_clock->now();
            const auto breakdown = KeywordMetrics::DifficultyEstimator::breakdown(ranking, now);
            suggestion->position = ranking.position(appAdamID);
            suggestion->positionCheckedAt = now;
            // A missing breakdown leaves the old difficulty in place, while the position and its
            // check time are still updated.
            if (breakdown) {
                suggestion->difficulty = breakdown->score;
                suggestion->difficultyParts = {breakdown->ratingStrength, breakdown->titleMatchShare,
                                               breakdown->maturity, breakdown->breadth};
                suggestion->difficultyUpdatedAt = now;
            }
            suggestion->metricsUpdatedAt = now;
            // The difficulty is spread to the app's keywords and suggestions of the same term and
            // storefront only when this update succeeded.
            if (measurement.writer().update(*suggestion))
                measurement.applyDifficulty(breakdown ? std::optional<qint64>(breakdown->score) : std::nullopt,
                                            job.term, job.storefront.code(), appID);
        }
    }
    if (outcome.popularity)
        measurement.applyPopularity({{job.term, *outcome.popularity}}, job.storefront.code(), appID);
    // When popularity was written, applyPopularity has already saved, and this save finds nothing
    // pending. Otherwise it commits the top apps and suggestion changes.
    measurement.save();
    return failure;
}

QCoro::Task<void> AnalysisRunner::runOne(Job job, KeywordMetrics::PopularityCollector &collector, PersistentID appID,
                                         qint64 appAdamID, const JobFinished &onJob, CancellationToken token) {
    const Outcome outcome = co_await measure(job, collector, token);
    // The cancellation state is read after measure, so a job cancelled mid-flight is still written
    // but reported without a failure text.
    const std::optional<QString> failure = apply(outcome, appID, appAdamID, token.isCancelled());
    if (onJob)
        onJob(job.id, failure);
}

QCoro::Task<void> AnalysisRunner::run(QList<PersistentID> suggestionIDs, PersistentID appID, qint64 appAdamID,
                                      JobFinished onJob, CancellationToken token) {
    // Jobs are built before anything is awaited, so each suggestion is read once up front. An
    // empty list ends the run before a collector is made.
    QList<Job> jobs;
    for (PersistentID id : suggestionIDs) {
        if (auto job = makeJob(id))
            jobs << std::move(*job);
    }
    if (jobs.isEmpty())
        co_return;

    // Its fetches end with the run: a cancelled run caches no answer that comes later.
    KeywordMetrics::PopularityCollector collector(
        m_appStore, m_hintCache ? m_hintCache : std::make_shared<KeywordMetrics::InMemoryHintCache>(), token);
    try {
        // A new suggestion starts only after a finished one has been written.
        std::function<QCoro::Task<void>(int, CancellationToken)> body = [&](int index, CancellationToken t) {
            return runOne(jobs[index], collector, appID, appAdamID, onJob, t);
        };
        co_await Platform::forEachBounded(int(jobs.size()), maximumInFlight, token, std::move(body));
    } catch (const CancellationError &) {
    } catch (...) {
        // The suggestions in flight were written; no further one starts.
        qCCritical(Platform::Log::metrics()).noquote()
            << QStringLiteral("Analysis stopped: %1").arg(describeCaught());
    }
}

} // namespace Vemra
