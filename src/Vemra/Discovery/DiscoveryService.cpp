/*
 * Runs discovery requests through a queue and publishes their progress as observed properties. The
 * queue calls perform(), which checks the app, the storefront and, for plain requests, whether
 * discovery is due. runRequest() then sets the active app, storefront and seed, routes pipeline
 * progress into report(), and passes the outcome to finish() for the error message, analytics and
 * a background measuring pass; perform() resets the active fields afterwards. App discoveries go
 * through m_run, which records unfinished storefronts; seed searches go through m_interactiveRun,
 * raced against a timer. Coroutines copy the shared m_alive flag and stop touching members once
 * the destructor has cleared it.
 */
#include "Vemra/Discovery/DiscoveryService.h"

#include "Platform/Log.h"
#include "Platform/Observed.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/SuggestionStore.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/PreviewHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace Vemra {

using KeywordDiscovery::DiscoveryStage;
using Platform::CancellationToken;
using Platform::setObserved;

namespace {

// The outcome message used when the seed-search timer wins the race.
QString slowAppStoreText() {
    return QCoreApplication::translate("DiscoveryService", "The App Store is slow right now. Vemra kept what arrived.");
}

// The 20-second bound of a seed search: when the clock gets there first, the
// search is cut off (keeping what arrived) and the request takes the "slow"
// sentence.
struct SeedRace {
    Platform::CancellationSource cutOff;   // cancelled by the timer
    // Cancelled by seedSearchWithin()'s scope guard, which ends the timer's sleep when the search
    // returns first.
    Platform::CancellationSource timerStop;
    bool timedOut = false;
};

// A stopped sleep throws CancellationError and the task returns without touching the race.
// Otherwise timedOut is set before cutOff is cancelled, so the flag is already true when the
// cut-off search returns and seedSearchWithin() reads it.
QCoro::Task<void> raceTimer(std::shared_ptr<Platform::Clock> clock, double seconds, std::shared_ptr<SeedRace> race) {
    const CancellationToken stop = race->timerStop.token();
    try {
        co_await clock->sleep(seconds, stop);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    race->timedOut = true;
    race->cutOff.cancel();
}

// Nothing awaits this task: cancellation ends it quietly, other exceptions are logged and not
// rethrown, and a null QPointer (the metrics service was destroyed first) ends it at once.
QCoro::Task<void> measureInBackground(QPointer<MetricsService> metrics, PersistentID appID,
                                      AppStoreClient::Storefront storefront, int limit) {
    if (!metrics)
        co_return;
    try {
        co_await metrics->analyzeUnmeasured(appID, storefront, limit, true);
    } catch (const Platform::CancellationError &) {
    } catch (const std::exception &error) {
        qCCritical(Platform::Log::discovery()).noquote()
            << QStringLiteral("Measuring new suggestions failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

// m_run and m_interactiveRun read the m_appStore and m_clock members, so those must be initialised
// first. A null `interactive` client makes seed searches use m_appStore too.
DiscoveryService::DiscoveryService(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                                   std::shared_ptr<AppStoreClient::AppStoreSearching> interactive,
                                   std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_appStore(std::move(appStore)),
      m_clock(std::move(clock)),
      m_run(std::make_shared<DiscoveryRun>(context, m_appStore, options(), m_clock)),
      m_interactiveRun(
          std::make_shared<DiscoveryRun>(context, interactive ? std::move(interactive) : m_appStore, options(), m_clock)),
      m_unfinished(std::make_shared<UnfinishedDiscoveries>()),
      m_lastProgressAt(m_clock->now()) {
    // Only app discoveries get the unfinished set; seed searches neither set nor clear marks.
    m_run->setUnfinished(m_unfinished);
    // The queue drives every request through perform(). isRunning() matches a request against the
    // active app, storefront and seed.
    m_queue.setPerform([this](DiscoveryRequest request, CancellationToken token) {
        return perform(std::move(request), std::move(token));
    });
    m_queue.setIsRunning([this](const DiscoveryRequest &request) { return isRunning(request); });
}

// Clears the flag shared with suspended coroutines, so when they resume after destruction they
// return before touching this object.
DiscoveryService::~DiscoveryService() { *m_alive = false; }

// Replaces the in-memory set with one built on `defaults` and hands it to m_run. Marks held by the
// previous set are not carried over.
void DiscoveryService::setDefaults(Platform::UserDefaults *defaults) {
    m_unfinished = std::make_shared<UnfinishedDiscoveries>(defaults);
    m_run->setUnfinished(m_unfinished);
}

QString DiscoveryService::readFailedText() { return DiscoveryRun::readFailedText(); }

// Overwrites any earlier lastError with the read-failure sentence.
void DiscoveryService::readFailed(const StoreError &error) {
    qCCritical(Platform::Log::discovery()).noquote()
        << QStringLiteral("Suggestions could not be read: %1").arg(error.localizedDescription());
    setLastError(readFailedText());
}

// ---- observed state --------------------------------------------------------------

void DiscoveryService::setActiveAppID(std::optional<PersistentID> value) {
    setObserved(this, m_activeAppID, value, &DiscoveryService::activeAppIDChanged);
}

void DiscoveryService::setActiveStorefrontCode(std::optional<QString> value) {
    setObserved(this, m_activeStorefrontCode, std::move(value), &DiscoveryService::activeStorefrontCodeChanged);
}

void DiscoveryService::setActiveSeed(std::optional<QString> value) {
    setObserved(this, m_activeSeed, std::move(value), &DiscoveryService::activeSeedChanged);
}

void DiscoveryService::setCompletedRequests(int value) {
    setObserved(this, m_completedRequests, value, &DiscoveryService::completedRequestsChanged);
}

void DiscoveryService::setTotalRequests(int value) {
    setObserved(this, m_totalRequests, value, &DiscoveryService::totalRequestsChanged);
}

void DiscoveryService::setLastError(std::optional<QString> value) {
    setObserved(this, m_lastError, std::move(value), &DiscoveryService::lastErrorChanged);
}

void DiscoveryService::clearLastError() { setLastError(std::nullopt); }

void DiscoveryService::setStage(const DiscoveryStage &value) {
    setObserved(this, m_stage, value, &DiscoveryService::stageChanged);
}

void DiscoveryService::setLastProgressAt(const QDateTime &value) {
    setObserved(this, m_lastProgressAt, value, &DiscoveryService::lastProgressAtChanged);
}

// Nullopt unless the app is being discovered and a total is known; otherwise the pair is, for
// example, (3, 12).
std::optional<std::pair<int, int>> DiscoveryService::progress(PersistentID appID) const {
    if (!isDiscovering(appID) || m_totalRequests <= 0)
        return std::nullopt;
    return std::make_pair(m_completedRequests, m_totalRequests);
}

// Zero while no total is known; 3 done of 12 gives 0.25.
double DiscoveryService::fraction() const {
    return m_totalRequests <= 0 ? 0.0 : double(m_completedRequests) / double(m_totalRequests);
}

// Only a running discovery can stall: it does once the time since the last progress report exceeds
// stallSeconds, compared in milliseconds.
bool DiscoveryService::isStalled() const {
    return m_activeAppID && double(m_lastProgressAt.msecsTo(m_clock->now())) > stallSeconds * 1000.0;
}

// Discovery is due when no suggestions exist, when the storefront carries an unfinished mark, or
// when the newest discoveredAt is older than staleAfterSeconds. Stored suggestions are looked up
// by the lowercased storefront code.
bool DiscoveryService::needsDiscovery(const TrackedApp &app, const QString &storefrontCode) {
    const auto suggestions = m_context.suggestions(app.persistentID, Platform::Text::lowercasedFull(storefrontCode));
    if (!suggestions.ok()) {
        // Unreadable is not fresh: the discovery goes ahead and meets the store itself.
        readFailed(suggestions.error());
        return true;
    }
    if (suggestions->empty() || m_unfinished->contains(app.adamID, storefrontCode))
        return true;
    QDateTime newest;
    for (const KeywordSuggestion &suggestion : *suggestions)
        if (!newest.isValid() || suggestion.discoveredAt > newest)
            newest = suggestion.discoveredAt;
    return double(newest.msecsTo(m_clock->now())) > staleAfterSeconds * 1000.0;
}

// ---- requests ----------------------------------------------------------------------

QCoro::Task<void> DiscoveryService::discoverIfNeeded(TrackedApp app, QString storefrontCode,
                                                     DiscoveryQueue::Ticket ticket) {
    // Preview runs never discover. A due request is enqueued unforced, with the caller's ticket.
    if (isRunningForPreviews() || !needsDiscovery(app, storefrontCode))
        co_return;
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    DiscoveryRequest request{app.persistentID, storefrontCode, false, std::nullopt};
    co_await m_queue.enqueue(std::move(request), ticket);
}

// Enqueues a forced request for each market with no suggestions, one at a time. A market whose
// suggestions cannot be read is skipped, and the loop stops once the service has been destroyed
// during an await.
QCoro::Task<void> DiscoveryService::discoverMissingMarkets(TrackedApp app) {
    auto alive = m_alive;
    const QList<AppStoreClient::Storefront> markets = app.markets();
    for (const AppStoreClient::Storefront &market : markets) {
        const auto suggestions = m_context.suggestions(app.persistentID, market.code());
        if (!suggestions.ok()) {
            readFailed(suggestions.error());
            continue;
        }
        if (!suggestions->empty())
            continue;
        DiscoveryRequest request{app.persistentID, market.code(), true, std::nullopt};
        co_await m_queue.enqueue(std::move(request));
        if (!*alive)
            co_return;
    }
}

// A seed that normalises to empty is ignored; otherwise a forced request carrying the normalised
// seed is enqueued.
QCoro::Task<void> DiscoveryService::expand(QString seed, TrackedApp app, QString storefrontCode) {
    const QString normal = RankingEngine::KeywordNormalizer::normalize(seed);
    if (normal.isEmpty())
        co_return;
    DiscoveryRequest request{app.persistentID, storefrontCode, true, normal};
    co_await m_queue.enqueue(std::move(request));
}

// The second argument tells the queue whether the app being removed is the one now running.
void DiscoveryService::cancel(PersistentID appID) { m_queue.remove(appID, m_activeAppID == appID); }

void DiscoveryService::withdraw(DiscoveryQueue::Ticket ticket) { m_queue.withdraw(ticket); }

void DiscoveryService::cancelAll() { m_queue.removeAll(); }

// Because the seed is compared too, an app discovery (no seed) and a seed search for the same app
// and storefront never match each other.
bool DiscoveryService::isRunning(const DiscoveryRequest &request) const {
    return m_activeAppID == request.appID && m_activeStorefrontCode &&
           *m_activeStorefrontCode == request.storefrontCode && m_activeSeed == request.seed;
}

// Checks again at run time: a deleted app or unknown storefront ends the request quietly, and a
// plain, unforced request that is no longer due is skipped.
QCoro::Task<void> DiscoveryService::perform(DiscoveryRequest request, CancellationToken token) {
    auto alive = m_alive;
    const auto row = m_context.fetch<TrackedApp>(request.appID);
    if (!row.ok()) {
        readFailed(row.error());
        co_return;
    }
    if (!*row)
        co_return;
    const TrackedApp &app = **row;
    const auto storefront = AppStoreClient::Storefronts::storefront(request.storefrontCode);
    if (!storefront)
        co_return;
    if (!request.seed && !request.force && !needsDiscovery(app, request.storefrontCode))
        co_return;

    // However the request ends, the service is idle after it: also when an
    // exception escapes it (the queue logs that one and goes on).
    std::exception_ptr escaped;
    try {
        co_await runRequest(request, app, *storefront, token);
    } catch (...) {
        escaped = std::current_exception();
    }
    // When the service was destroyed during the await, resetActive() is not called.
    if (!*alive)
        co_return;
    resetActive();
    if (escaped)
        std::rethrow_exception(escaped);
}

// Resets the observed state before the run starts, including lastError, so a message from an
// earlier request does not linger while this one runs.
QCoro::Task<void> DiscoveryService::runRequest(DiscoveryRequest request, TrackedApp app,
                                               AppStoreClient::Storefront storefront, CancellationToken token) {
    auto alive = m_alive;
    const PersistentID appID = app.persistentID;
    setActiveAppID(appID);
    setActiveStorefrontCode(storefront.code());
    setActiveSeed(request.seed);
    setCompletedRequests(0);
    setTotalRequests(0);
    setLastError(std::nullopt);
    setStage(DiscoveryStage::asking());
    setLastProgressAt(m_clock->now());

    // Captures the alive flag so progress arriving after destruction is ignored.
    DiscoveryRun::ProgressReport onProgress = [this, alive, appID](int done, int planned, const DiscoveryStage &stage) {
        if (*alive)
            report(done, planned, stage, appID);
    };
    if (request.seed) {
        const DiscoveryRun::Outcome outcome =
            co_await seedSearchWithin(*request.seed, appID, storefront, std::move(onProgress), token);
        if (!*alive)
            co_return;
        finish(outcome, storefront, appID, QStringLiteral("search"), token);
    } else {
        // A local owner keeps the run alive across the co_await even if the service goes away
        // meanwhile.
        const std::shared_ptr<DiscoveryRun> run = m_run;
        const DiscoveryRun::Outcome outcome =
            co_await run->runApp(appID, storefront, expansionBudget, std::move(onProgress), token);
        if (!*alive)
            co_return;
        finish(outcome, storefront, appID, QStringLiteral("app"), token);
    }
}

// The timer task is started without being awaited; the search and the timer then race through the
// shared SeedRace.
QCoro::Task<DiscoveryRun::Outcome> DiscoveryService::seedSearchWithin(QString seed, PersistentID appID,
                                                                      AppStoreClient::Storefront storefront,
                                                                      DiscoveryRun::ProgressReport onProgress,
                                                                      CancellationToken token) {
    auto race = std::make_shared<SeedRace>();
    raceTimer(m_clock, seedSearchSeconds, race);
    // Stops the timer on every exit from this coroutine, including an exception thrown by runSeed.
    const auto stopTimer = qScopeGuard([race] { race->timerStop.cancel(); });
    const std::shared_ptr<DiscoveryRun> run = m_interactiveRun;
    const CancellationToken cutOff = race->cutOff.token();
    DiscoveryRun::Outcome outcome =
        co_await run->runSeed(std::move(seed), appID, storefront, std::move(onProgress), token, cutOff);
    // A timeout replaces the whole outcome with zero counts and the slow sentence, while the rows
    // the hooks already saved stay in the store.
    if (race->timedOut)
        outcome = DiscoveryRun::Outcome{0, 0, 0, 0, slowAppStoreText()};
    co_return outcome;
}

// Reports for any app other than the active one are ignored. The total never shrinks, and the
// completed count never falls and is capped at the total: with a total of 10 and 6 done, a report
// of done 12 and planned 8 keeps 10 and sets 10, while a report of done 4 leaves 6.
void DiscoveryService::report(int done, int planned, const DiscoveryStage &stage, PersistentID appID) {
    if (m_activeAppID != appID)
        return;
    const int total = std::max(m_totalRequests, planned);
    setTotalRequests(total);
    setCompletedRequests(std::max(m_completedRequests, std::min(done, total)));
    setStage(stage);
    setLastProgressAt(m_clock->now());
}

// The message is published even for a cancelled request. Analytics and measuring run only for
// requests that were not cancelled, and measuring needs at least one candidate.
void DiscoveryService::finish(const DiscoveryRun::Outcome &outcome, const AppStoreClient::Storefront &storefront,
                              PersistentID appID, const QString &kind, const CancellationToken &token) {
    setLastError(outcome.message);
    if (token.isCancelled())
        return;
    const int candidates = outcome.total();
    if (m_analytics)
        m_analytics->track(AnalyticsEventName::discoveryCompleted, {{QStringLiteral("candidates"), candidates},
                                                                    {QStringLiteral("market"), storefront.code()},
                                                                    {QStringLiteral("kind"), kind}});
    if (candidates < 1 || !m_metrics)
        return;
    // A task of its own, started once this request has ended; nobody waits for it.
    QPointer<MetricsService> metrics(m_metrics);
    // With m_metrics as context, the call runs on a later event-loop pass, after this request has
    // ended, and is dropped if the metrics service is destroyed before then.
    QTimer::singleShot(0, m_metrics, [metrics, appID, storefront] {
        measureInBackground(metrics, appID, storefront, measuredAfterDiscovery);
    });
}

// lastError, stage and lastProgressAt are left as they were, so the last message stays visible
// after the request.
void DiscoveryService::resetActive() {
    setActiveAppID(std::nullopt);
    setActiveStorefrontCode(std::nullopt);
    setActiveSeed(std::nullopt);
    setCompletedRequests(0);
    setTotalRequests(0);
}

// ---- suggestions -------------------------------------------------------------------

bool DiscoveryService::save(StoreWriter &writer) {
    if (writer.save())
        return true;
    saveFailed(writer.error());
    return false;
}

// Logs the store's error and shows the shared save-failure sentence.
void DiscoveryService::saveFailed(const StoreError &error) {
    qCCritical(Platform::Log::discovery()).noquote()
        << QStringLiteral("Suggestions could not be saved: %1").arg(error.localizedDescription());
    setLastError(DiscoveryRun::saveFailedText());
}

// Differs from addTermSilently() only in sending the keywordChecked event.
std::optional<KeywordSuggestion> DiscoveryService::addTerm(const QString &term, const TrackedApp &app,
                                                           const QString &storefrontCode) {
    return recordTerm(term, app, storefrontCode, true);
}

std::optional<KeywordSuggestion> DiscoveryService::addTermSilently(const QString &term, const TrackedApp &app,
                                                                   const QString &storefrontCode) {
    return recordTerm(term, app, storefrontCode, false);
}

// Normalises the term and fetches the app again. It returns nullopt for an empty term, a gone app,
// or a read or save failure. A failed writer's error is left for save() to report, as in the run's
// hooks.
std::optional<KeywordSuggestion> DiscoveryService::recordTerm(const QString &term, const TrackedApp &app,
                                                              const QString &storefrontCode, bool sendEvent) {
    const QString normal = RankingEngine::KeywordNormalizer::normalize(term);
    if (normal.isEmpty())
        return std::nullopt;
    const QString code = Platform::Text::lowercasedFull(storefrontCode);
    const auto row = m_context.fetch<TrackedApp>(app.persistentID);
    if (!row.ok()) {
        readFailed(row.error());
        return std::nullopt;
    }
    if (!*row)
        return std::nullopt;
    StoreWriter writer = m_context.writer();
    auto suggestion =
        SuggestionStore::upsertSearchedTerm(normal, **row, code, m_context, writer, m_clock->now());
    if (!suggestion.ok() && !writer.failed()) {
        readFailed(suggestion.error());
        return std::nullopt;
    }
    if (!save(writer))
        return std::nullopt;
    if (sendEvent && m_analytics)
        m_analytics->track(AnalyticsEventName::keywordChecked, {{QStringLiteral("market"), code}});
    return std::move(*suggestion);
}

// Builds a KeywordTracker for this call and maps its failure kind to the read or save message.
TrackOutcome DiscoveryService::track(const std::vector<KeywordSuggestion> &suggestions, const TrackedApp &app,
                                    KeywordsAddedSource source) {
    std::vector<TermInMarket> terms;
    terms.reserve(suggestions.size());
    for (const KeywordSuggestion &suggestion : suggestions)
        terms.push_back({suggestion.term, suggestion.storefrontCode});
    TrackOutcome outcome =
        KeywordTracker(m_context, m_firstCheck, m_analytics, m_clock).track(app.persistentID, terms, source);
    if (outcome.failure == TrackOutcome::Failure::read) {
        readFailed(outcome.error);
    } else if (outcome.failure == TrackOutcome::Failure::save) {
        saveFailed(outcome.error);
    }
    return outcome;
}

// Fetches the suggestion again by id and flags that fresh row, not the copy passed in. A
// suggestion that no longer exists is skipped without an event.
void DiscoveryService::dismiss(const KeywordSuggestion &suggestion) {
    auto row = m_context.fetch<KeywordSuggestion>(suggestion.persistentID);
    if (!row.ok()) {
        readFailed(row.error());
        return;
    }
    if (!*row)
        return;
    (*row)->isDismissed = true;
    StoreWriter writer = m_context.writer();
    (void)writer.update(**row);   // a failed write fails the save, which reports it
    save(writer);
    if (m_analytics)
        m_analytics->track(AnalyticsEventName::suggestionDismissed);
}

} // namespace Vemra
