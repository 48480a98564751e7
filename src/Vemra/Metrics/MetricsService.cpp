/*
 * Keeps one queue of MetricsJob values and works it off in a single coroutine run. enqueue adds a
 * job: user jobs go to the front, background jobs to the back, and an equal job that is still
 * waiting is not added twice. It starts a run when none is going, and every enqueuer then waits on
 * m_runEnded until that run has drained the queue. process sets the observed state for each job,
 * runs user jobs on the interactive client under a deadline and background jobs on the tracking
 * client, then clears the state. run dispatches by kind to refreshPopularity, analyze or
 * refreshFacts. Their late callbacks check the job serial and the shared m_alive flag before
 * touching anything.
 */
#include "Vemra/Metrics/MetricsService.h"

#include "KeywordMetrics/PopularityCollector.h"
#include "Platform/Log.h"
#include "Platform/Text.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Metrics/AnalysisRunner.h"
#include "Vemra/Metrics/KeywordMeasurement.h"
#include "Vemra/Metrics/MetricsSupport.h"
#include "Vemra/Store/ModelContext.h"

#include <QCoreApplication>
#include <QPointer>

namespace Vemra {

using Platform::CancellationError;
using Platform::CancellationToken;

using MetricsSupport::describeCaught;
using MetricsSupport::liveApp;
using MetricsSupport::readFailed;

namespace {
// Seconds a user job may run before process reports the App Store as slow.
constexpr double userJobSeconds = 20.0;
// A term whose popularity was measured more than this many seconds before now counts as stale in
// refreshPopularity.
constexpr qint64 popularityLifetimeSeconds = 604'800;   // 7 days
// refreshFactsIfNeeded compares this against factsCheckedAt in milliseconds, so it is multiplied
// by 1000 there.
constexpr qint64 factsLifetimeSeconds = 2'592'000;      // 30 days

// Runs on its own; whoever queued the jobs does not wait for it.
QCoro::Task<void> enqueueInTurn(QPointer<MetricsService> metrics, std::vector<MetricsJob> jobs) {
    // Each job is enqueued only after the wait for the one before it has returned, so one app's
    // popularity job follows another instead of all entering the queue at once. Moving out of the
    // vector is fine because this coroutine owns it.
    for (MetricsJob &job : jobs) {
        // The QPointer turns null once the service is destroyed, and the service can go between
        // two jobs, so this is checked before each enqueue.
        if (!metrics)
            co_return;
        try {
            // The wait ends only when the whole queue has drained, not just this job.
            co_await metrics->enqueue(std::move(job), true);
        } catch (const std::exception &) {
            co_return;   // the service went away while we waited
        }
    }
}
} // namespace

// The initialiser for m_interactive reads m_appStore, which works because m_appStore is declared,
// and so initialised, first. Without an interactive client, user and background jobs share one
// client.
MetricsService::MetricsService(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                               std::shared_ptr<AppStoreClient::AppStoreSearching> interactive,
                               std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent), m_context(context), m_appStore(std::move(appStore)),
      m_interactive(interactive ? std::move(interactive) : m_appStore), m_clock(std::move(clock)) {}

// The flag is cleared first, so every coroutine or callback still holding m_alive returns without
// touching this object. Then the queue is emptied and the running job cancelled.
MetricsService::~MetricsService() {
    *m_alive = false;
    dropQueuedJobs();
    if (m_runCancel)
        m_runCancel->cancel();
}

// Becomes lastError when a user job passes its deadline. It is translated in the MetricsService
// context.
QString MetricsService::slowAppStoreText() {
    return QCoreApplication::translate("MetricsService", "The App Store is slow right now. Vemra kept what arrived.");
}

// ---- observed state --------------------------------------------------------

void MetricsService::setActiveAppID(std::optional<PersistentID> id) {
    // This setter and the ones below emit their signal only on a real change, so views are not
    // refreshed for repeated values.
    if (m_activeAppID == id)
        return;
    m_activeAppID = id;
    emit activeAppIDChanged();
}

void MetricsService::setCompleted(int value) {
    if (m_completed == value)
        return;
    m_completed = value;
    emit completedChanged();
}

void MetricsService::setTotal(int value) {
    if (m_total == value)
        return;
    m_total = value;
    emit totalChanged();
}

void MetricsService::setQueuedCount(int value) {
    if (m_queuedCount == value)
        return;
    m_queuedCount = value;
    emit queuedCountChanged();
}

void MetricsService::setLastError(const QString &text) {
    if (m_lastError == text)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

void MetricsService::clearLastError() {
    // An absent error is already clear, so no signal is sent.
    if (!m_lastError)
        return;
    m_lastError.reset();
    emit lastErrorChanged();
}

QSet<PersistentID> MetricsService::measuringIDs() const {
    QSet<PersistentID> ids;
    // Only the keys matter. An id is present exactly while at least one analysis job holds it,
    // because releaseMeasuring erases entries that drop to zero.
    for (auto it = m_measuringCounts.cbegin(); it != m_measuringCounts.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

std::optional<std::pair<int, int>> MetricsService::progress(PersistentID appID) const {
    // Progress exists only for the app whose job is active, and only once that job has set a
    // positive total. For example, an analysis of 3 suggestions with one done gives (1, 3).
    if (!isMeasuring(appID) || m_total <= 0)
        return std::nullopt;
    return std::make_pair(m_completed, m_total);
}

// ---- queue -----------------------------------------------------------------

QCoro::Task<void> MetricsService::enqueue(MetricsJob job, bool inBackground, CancellationToken token) {
    // The match uses MetricsJob equality: same kind, app and payload. A running job has already
    // left m_queue, so an equal job enqueued while it runs is queued again.
    if (m_queue.contains(job)) {
        // Merged with the waiting job, which keeps its place and its kind.
        co_await waitUntilIdle(token);
        co_return;
    }
    if (inBackground) {
        m_queue.append(job);
    } else {
        // A user job goes to the front, so the latest user job runs next. m_userJobs marks it so
        // process picks the interactive client and the deadline.
        m_queue.prepend(job);
        m_userJobs.insert(job);
    }
    setQueuedCount(int(m_queue.size()));
    // Only one run exists at a time. A job added during a run is picked up by that run's loop.
    if (!m_running)
        startRun();
    // Waits for the full drain even if this job finishes earlier, including jobs added by others.
    co_await waitUntilIdle(token);
}

void MetricsService::queuePopularity(std::vector<std::pair<PersistentID, QStringList>> termsByApp) {
    std::vector<MetricsJob> jobs;
    jobs.reserve(termsByApp.size());
    for (auto &[appID, terms] : termsByApp)
        jobs.push_back(MetricsJob::popularity(appID, std::move(terms)));
    // The task is started without being awaited, so this returns at once.
    enqueueInTurn(QPointer<MetricsService>(this), std::move(jobs));
}

QCoro::Task<void> MetricsService::waitUntilIdle(CancellationToken token) {
    // Rechecked after each wake, because another enqueue or a restarted run may have set m_running
    // again before this waiter resumes.
    while (m_running)
        co_await m_runEnded.wait(token);
}

// Each run gets a new generation and a new cancellation source. The fresh source means jobs
// enqueued after cancelAll do not start out cancelled.
void MetricsService::startRun() {
    m_running = true;
    ++m_generation;
    m_runCancel = std::make_unique<Platform::CancellationSource>();
    runQueue(m_generation, m_runCancel->token());
}

QCoro::Task<void> MetricsService::runQueue(int generation, CancellationToken token) {
    // The copy keeps the flag alive past the service. It is checked after each await because the
    // destructor can run while a job is suspended.
    auto alive = m_alive;
    while (!m_queue.isEmpty() && !token.isCancelled()) {
        // The job is taken out before it is processed, so a running job is no longer in m_queue.
        MetricsJob job = m_queue.takeFirst();
        co_await process(std::move(job), token);
        if (!*alive)
            co_return;
        setQueuedCount(int(m_queue.size()));
    }
    // A newer run now owns the shared state; ending here would clear its flags.
    if (m_generation != generation)
        co_return;
    if (token.isCancelled() && !m_queue.isEmpty()) {
        // Jobs that arrived after cancelAll() and while the cancelled run wound
        // down: they were not part of the cancel, so they get a run of their own.
        startRun();
        co_return;
    }
    // Reached when the queue drains normally, or when it is cancelled with nothing left. It clears
    // leftover user marks and wakes every waiting enqueuer.
    dropQueuedJobs();
    setQueuedCount(0);
    // Cleared before notifyAll, so woken waiters see the run as ended.
    m_running = false;
    m_runCancel.reset();
    m_runEnded.notifyAll();
}

QCoro::Task<void> MetricsService::process(MetricsJob job, CancellationToken token) {
    auto alive = m_alive;
    // The serial marks the current job. Callbacks from an earlier job carry an older serial, and
    // isCurrentJob ignores them.
    ++m_jobSerial;
    setActiveAppID(job.appID);
    setCompleted(0);
    setTotal(0);
    // remove both tests and forgets the mark, so an equal job enqueued later in the background is
    // not treated as a user's.
    const bool isUserJob = m_userJobs.remove(job);
    if (!isUserJob) {
        try {
            // A background job has only the run's token, with no deadline.
            co_await run(job, m_appStore, token);
        } catch (const CancellationError &) {
        } catch (...) {
            qCCritical(Platform::Log::metrics()).noquote()
                << QStringLiteral("Metrics job failed: %1").arg(describeCaught());
        }
    } else {
        try {
            // The caller's wait is bounded for real: at the deadline the job is
            // cancelled and left to wind down on its own, keeping what it stored.
            // Named, not a temporary of the co_await expression: GCC 12 may
            // destroy such temporaries twice.
            auto client = m_interactive;
            // The lambda copies the job and the client, so the work still has them when it keeps
            // running past the deadline.
            std::function<QCoro::Task<void>(CancellationToken)> work = [this, job, client](CancellationToken t) {
                return run(job, client, t);
            };
            const auto outcome = co_await Platform::runWithin(*m_clock, userJobSeconds, token, std::move(work));
            // The service may have been destroyed during the wait; if so, nothing of it may be
            // touched.
            if (!*alive)
                co_return;
            // A timeout is not logged as a failure; it only sets the slow-store text.
            if (outcome == Platform::RaceOutcome::timedOut)
                setLastError(slowAppStoreText());
        } catch (const CancellationError &) {
        } catch (...) {
            qCCritical(Platform::Log::metrics()).noquote()
                << QStringLiteral("Metrics job failed: %1").arg(describeCaught());
        }
    }
    if (!*alive)
        co_return;
    // Reached after success, cancellation and failure alike, so the active app and progress are
    // always cleared.
    finishJob();
}

void MetricsService::finishJob() {
    setActiveAppID(std::nullopt);
    setCompleted(0);
    setTotal(0);
}

void MetricsService::dropQueuedJobs() {
    // A dropped job is no longer a user's: the same work enqueued later in the
    // background must run as background work.
    for (const MetricsJob &job : std::as_const(m_queue))
        m_userJobs.remove(job);
    m_queue.clear();
}

// Does not wait. The running job stops at its next cancellation check, and m_running stays true
// until the run's end wakes the waiters.
void MetricsService::cancelAll() {
    dropQueuedJobs();
    setQueuedCount(0);
    if (m_runCancel)
        m_runCancel->cancel();
}

// ---- entry points ------------------------------------------------------------

QCoro::Task<void> MetricsService::measure(QList<PersistentID> suggestionIDs, PersistentID appID,
                                          CancellationToken token) {
    // With no suggestions no job is made, so the caller does not wait for the queue.
    if (suggestionIDs.isEmpty())
        co_return;
    // Always a user job: it goes to the front, uses the interactive client and has a deadline.
    MetricsJob job = MetricsJob::analyze(appID, std::move(suggestionIDs));
    co_await enqueue(std::move(job), false, token);
}

QCoro::Task<void> MetricsService::analyzeUnmeasured(PersistentID appID,
                                                    std::optional<AppStoreClient::Storefront> storefront, int limit,
                                                    bool inBackground, CancellationToken token) {
    const auto app = liveApp(m_context, appID);
    if (!app)
        co_return;
    auto suggestions = app->suggestions(m_context);
    // A failed read is reported through readFailed, and nothing is queued.
    if (!suggestions.ok()) {
        readFailed(suggestions.error());
        co_return;
    }
    std::vector<KeywordSuggestion> candidates;
    for (KeywordSuggestion &suggestion : *suggestions) {
        // A stale suggestion is one discovery no longer finds: not worth a request.
        if (suggestion.isDismissed || suggestion.isStale || suggestion.positionCheckedAt)
            continue;
        // Codes compare exactly, in their stored form.
        if (storefront && suggestion.storefrontCode != storefront->code())
            continue;
        candidates.push_back(std::move(suggestion));
    }
    // Sorts by higher score first. stable_sort keeps the stored order among equal scores, so ties
    // pick the same suggestions each time.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const KeywordSuggestion &a, const KeywordSuggestion &b) { return a.score > b.score; });
    QList<PersistentID> ids;
    for (const KeywordSuggestion &suggestion : candidates) {
        // A negative limit acts as zero, which leaves ids empty and enqueues nothing. For example,
        // limit 2 with scores 9, 7, 7 takes the 9 and the first 7.
        if (ids.size() >= std::max(limit, 0))
            break;
        ids << suggestion.persistentID;
    }
    if (ids.isEmpty())
        co_return;
    MetricsJob job = MetricsJob::analyze(appID, std::move(ids));
    co_await enqueue(std::move(job), inBackground, token);
}

QCoro::Task<void> MetricsService::refreshFactsIfNeeded(PersistentID appID, CancellationToken token) {
    const auto app = liveApp(m_context, appID);
    if (!app)
        co_return;
    // Facts are read only while the subtitle or the genres are missing.
    if (app->subtitle && !app->genres.isEmpty())
        co_return;
    const QDateTime now = m_clock->now();
    // An app never checked is due at once. Otherwise facts checked 31 days ago are due, and facts
    // checked 29 days ago are not.
    const bool due = !app->factsCheckedAt || app->factsCheckedAt->msecsTo(now) > factsLifetimeSeconds * 1000;
    if (!due)
        co_return;
    MetricsJob job = MetricsJob::facts(appID);
    co_await enqueue(std::move(job), true, token);
}

// ---- jobs ------------------------------------------------------------------------

QCoro::Task<void> MetricsService::run(MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                      CancellationToken token) {
    try {
        // Cancellation ends the job quietly, and standard exceptions are logged here. Anything
        // else reaches process, which logs it.
        switch (job.kind) {
        case MetricsJob::Kind::popularity:
            co_await refreshPopularity(job.appID, job.terms, client, token);
            break;
        case MetricsJob::Kind::analyze:
            co_await analyze(job.appID, job.suggestionIDs, client, token);
            break;
        case MetricsJob::Kind::facts:
            co_await refreshFacts(job.appID, client, token);
            break;
        }
    } catch (const CancellationError &) {
    } catch (const std::exception &error) {
        qCCritical(Platform::Log::metrics()).noquote()
            << QStringLiteral("Metrics job failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

// Each group is a set, so a term held by both a keyword and a suggestion in one storefront counts
// once. The same term in another storefront lands in that storefront's own group.
StoreResult<QHash<QString, QSet<QString>>> staleTermsByStorefront(const ModelContext &context,
                                                                 const TrackedApp &app,
                                                                 const std::optional<QSet<QString>> &terms,
                                                                 const QDateTime &olderThan) {
    const auto keywords = app.keywords(context);
    if (!keywords.ok())
        return keywords.error();
    const auto suggestions = app.suggestions(context);
    if (!suggestions.ok())
        return suggestions.error();
    QHash<QString, QSet<QString>> groups;
    auto consider = [&](const QString &term, const QString &code, const std::optional<qint64> &popularity,
                        const std::optional<QDateTime> &updatedAt) {
        // A row is stale when its popularity was never measured, its time is missing, or that time
        // lies before olderThan.
        const bool stale = !popularity || !updatedAt || *updatedAt < olderThan;
        if (!stale)
            return;
        // The optional filter only narrows the result; an empty filter set keeps nothing.
        if (terms && !terms->contains(term))
            return;
        groups[code].insert(term);
    };
    for (const Keyword &keyword : *keywords)
        consider(keyword.term, keyword.storefrontCode, keyword.popularity, keyword.popularityUpdatedAt);
    for (const KeywordSuggestion &suggestion : *suggestions) {
        if (suggestion.isDismissed)
            continue;
        consider(suggestion.term, suggestion.storefrontCode, suggestion.popularity, suggestion.popularityUpdatedAt);
    }
    return groups;
}

QCoro::Task<void> MetricsService::refreshPopularity(PersistentID appID, std::optional<QStringList> terms,
                                                    std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                                    CancellationToken token) {
    const auto app = liveApp(m_context, appID);
    if (!app)
        co_return;
    std::optional<QSet<QString>> filter;
    // Without a list, every stale term is refreshed; with one, terms are matched exactly.
    if (terms)
        filter = QSet<QString>(terms->begin(), terms->end());
    const QDateTime cutoff = m_clock->now().addSecs(-popularityLifetimeSeconds);
    const auto stale = staleTermsByStorefront(m_context, *app, filter, cutoff);
    if (!stale.ok()) {
        readFailed(stale.error());
        co_return;
    }
    const QHash<QString, QSet<QString>> &groups = *stale;
    if (groups.isEmpty())
        co_return;

    // Captured now so this job's progress stops updating once process starts another job.
    const quint64 serial = m_jobSerial;
    int total = 0;
    // Terms are counted per storefront, so a term in two storefronts counts twice. For example, us
    // with 3 terms and de with 2 gives 5.
    for (const auto &group : groups)
        total += int(group.size());
    setTotal(total);

    auto alive = m_alive;
    KeywordMeasurement measurement(m_context, client, m_rankingCache, m_clock);
    // Its fetches end with the job: a cancelled job caches no answer that comes later.
    KeywordMetrics::PopularityCollector collector(
        client, m_hintCache ? m_hintCache : std::make_shared<KeywordMetrics::InMemoryHintCache>(), token);

    QStringList codes = groups.keys();
    // Storefronts and their terms are worked in a fixed order, so the same data is always
    // processed the same way.
    std::sort(codes.begin(), codes.end(), Platform::Text::scalarOrderLess);
    int done = 0;
    for (const QString &code : codes) {
        // Storefronts already done were saved by applyPopularity, so a cancel keeps them.
        if (token.isCancelled())
            co_return;
        const QSet<QString> &group = groups[code];
        const auto storefront = AppStoreClient::Storefronts::storefront(code);
        if (!storefront) {
            qCCritical(Platform::Log::metrics()).noquote()
                << QStringLiteral("Unknown storefront %1, skipping its terms.").arg(code);
            // An unknown storefront's terms still count as done, so completed can reach total.
            done += int(group.size());
            if (isCurrentJob(serial))
                setCompleted(done);
            continue;
        }
        QStringList list(group.begin(), group.end());
        std::sort(list.begin(), list.end(), Platform::Text::scalarOrderLess);
        // The offset for this storefront's progress. With 3 terms done before it, a count of 2
        // reports 5.
        const int base = done;
        // The callback checks alive before using this, because the collector may call it after the
        // service is gone.
        KeywordMetrics::PopularityCollector::Progress progress = [this, alive, serial, base](int count, int) {
            if (*alive)
                reportPopularityProgress(serial, count, base);
        };
        const QHash<QString, int> values = co_await collector.popularity(list, *storefront, progress, token);
        if (!*alive)
            co_return;
        // Writes and saves this storefront's values before the next one starts.
        measurement.applyPopularity(values, code, appID);
        done += int(group.size());
    }
    // done includes the terms of skipped storefronts.
    qCInfo(Platform::Log::metrics()).noquote() << QStringLiteral("Popularity refreshed for %1 terms.").arg(done);
}

void MetricsService::reportPopularityProgress(quint64 jobSerial, int count, int base) {
    if (isCurrentJob(jobSerial))
        setCompleted(base + count);
}

QCoro::Task<void> MetricsService::analyze(PersistentID appID, QList<PersistentID> suggestionIDs,
                                          std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                          CancellationToken token) {
    const auto app = liveApp(m_context, appID);
    if (!app)
        co_return;
    const quint64 serial = m_jobSerial;
    setTotal(int(suggestionIDs.size()));
    if (m_analytics)
        m_analytics->track(AnalyticsEventName::suggestionsAnalyzed, {{QStringLiteral("count"), qint64(suggestionIDs.size())}});
    // The ids this job holds in measuringIDs; shared with the callback, which may
    // still be called after the job was cut off.
    auto held = std::make_shared<QSet<PersistentID>>();
    // Held before the runner starts, so measuringIDs shows the ids while they wait their turn.
    holdMeasuring(*held, suggestionIDs);

    auto alive = m_alive;
    AnalysisRunner runner(m_context, client, m_rankingCache, m_hintCache, m_clock);
    // held is shared, so a job cut off by the deadline still releases only its own ids when it
    // winds down later.
    AnalysisRunner::JobFinished finished = [this, alive, serial, held](PersistentID id,
                                                                        const std::optional<QString> &failure) {
        if (*alive)
            suggestionFinished(serial, *held, id, failure);
    };
    const qint64 adamID = app->adamID;
    co_await runner.run(suggestionIDs, appID, adamID, finished, token);
    if (!*alive)
        co_return;
    // Also the ids for which the runner made no job, and any left by a cancellation.
    releaseMeasuring(*held);
}

void MetricsService::suggestionFinished(quint64 jobSerial, QSet<PersistentID> &held, PersistentID id,
                                        const std::optional<QString> &message) {
    // Releases only this id, and only if this job still holds it.
    releaseMeasuring(held, id);
    // Only the current job moves the counter; a job that passed its deadline and still finishes
    // suggestions leaves it alone.
    if (isCurrentJob(jobSerial))
        setCompleted(m_completed + 1);
    // A failure message becomes lastError; the latest one wins.
    if (message)
        setLastError(*message);
}

void MetricsService::holdMeasuring(QSet<PersistentID> &held, const QList<PersistentID> &ids) {
    bool changed = false;
    for (PersistentID id : ids) {
        if (held.contains(id))
            continue;
        held.insert(id);
        // Each job counts an id once. The signal fires only when an id goes from unheld to held:
        // two jobs holding id 5 give a count of 2, and the view changes only at the first.
        changed = ++m_measuringCounts[id] == 1 || changed;
    }
    if (changed)
        emit measuringIDsChanged();
}

void MetricsService::releaseMeasuring(QSet<PersistentID> &held, std::optional<PersistentID> only) {
    // Copied to a list first, because held is changed inside the loop.
    const QList<PersistentID> ids = only ? QList<PersistentID>{*only} : held.values();
    bool changed = false;
    for (PersistentID id : ids) {
        // Ids this job does not hold are skipped, so a repeated release does nothing.
        if (!held.remove(id))
            continue;
        const auto it = m_measuringCounts.find(id);
        if (it == m_measuringCounts.end())
            continue;
        // The id leaves measuringIDs only when its last holder releases it.
        if (--*it == 0) {
            m_measuringCounts.erase(it);
            changed = true;
        }
    }
    if (changed)
        emit measuringIDsChanged();
}

QCoro::Task<void> MetricsService::refreshFacts(PersistentID appID,
                                               std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                               CancellationToken token) {
    // A fresh measurement for each facts job. Its refreshFacts handles an app that is gone or a
    // lookup that fails, and it does not throw.
    KeywordMeasurement measurement(m_context, client, m_rankingCache, m_clock);
    co_await measurement.refreshFacts(appID, token);
}

} // namespace Vemra
