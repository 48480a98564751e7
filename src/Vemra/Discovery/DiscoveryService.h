#pragma once
// The application's one front for keyword discovery, built once at launch and
// kept for the life of the process. Views, onboarding and the assistant tools
// call it and never build discovery objects of their own.
//
//  - Queues discovery requests and runs them one at a time (queue()): a
//    discovery of a whole app in one storefront, or a search around one seed.
//    App discoveries run on the tracking client without a time limit; seed
//    searches run on the interactive client and are cut off after 20 s
//    (keeping what they stored).
//  - Shows what runs, how far it is, what it does and its last message as
//    observed properties (a signal per property, emitted only on change);
//    views redraw from them instead of receiving errors.
//  - Records searched terms, dismisses suggestions (SuggestionStore) and
//    turns suggestions into tracked keywords (KeywordTracker).
//  - After a discovery that found candidates, asks metrics to measure the 10
//    best unmeasured suggestions of that storefront in the background, and
//    sends "discovery_completed".
//
// The asynchronous operations that queue a request return when the queue has
// drained (not merely when their own request is done). Storefront codes are
// lower-cased at every entry point. No operation throws; problems reach the
// views only as lastError(): a failed save as "The suggestions could not be
// saved.", a failed read as "The suggestions could not be read.". Main thread
// only.
//
// A storefront needs a discovery when it has no suggestion, when its newest
// one is older than 7 days, or when its last app discovery stored part of its
// result and then did not finish (every request failed, it was cancelled):
// the dates of those rows do not make the storefront fresh.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordDiscovery/DiscoveryTypes.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Discovery/DiscoveryQueue.h"
#include "Vemra/Discovery/DiscoveryRun.h"
#include "Vemra/Discovery/UnfinishedDiscoveries.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/KeywordTracker.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vemra {

class AnalyticsService;
class MetricsService;
class ModelContext;

class DiscoveryService : public QObject {
    Q_OBJECT

public:
    // The options of both discoverers: 8 seeds, 40 autocomplete seeds, a sample
    // of 20 search results, 150 candidates.
    static KeywordDiscovery::DiscoveryOptions options() { return {8, 40, 20, 150}; }
    static constexpr int expansionBudget = 3 * KeywordDiscovery::TermExpander::queriesPerSeed;   // 81
    static constexpr double seedSearchSeconds = 20.0;
    static constexpr double staleAfterSeconds = 604800.0;   // 7 days
    static constexpr double stallSeconds = 3.0;
    static constexpr int measuredAfterDiscovery = 10;

    // `interactive` defaults to `appStore`. `clock` gives every time stamp, the
    // 20-second bound and the stall test.
    DiscoveryService(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                     std::shared_ptr<AppStoreClient::AppStoreSearching> interactive = {},
                     std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);
    ~DiscoveryService() override;

    // Set once by the application after construction.
    void setMetrics(MetricsService *metrics) { m_metrics = metrics; }
    // Where the unfinished storefronts are kept across restarts; without it
    // only for the life of the service.
    void setDefaults(Platform::UserDefaults *defaults);
    void setAnalytics(AnalyticsService *analytics) { m_analytics = analytics; }
    // How tracked suggestions get their first rank check (the application:
    // the tracking runner's); without it none is started.
    void setFirstCheck(KeywordTracker::FirstCheck firstCheck) { m_firstCheck = std::move(firstCheck); }
    const KeywordTracker::FirstCheck &firstCheck() const { return m_firstCheck; }
    MetricsService *metrics() const { return m_metrics; }
    AnalyticsService *analytics() const { return m_analytics; }

    // The one queue of discovery requests; views and assistant tools may
    // enqueue a DiscoveryRequest on it directly.
    DiscoveryQueue &queue() { return m_queue; }

    // ---- requests (each returns when the queue has drained) ----------------------
    // An app discovery without force when the storefront needs one (nothing in
    // the preview host). With a ticket the caller can withdraw its request.
    QCoro::Task<void> discoverIfNeeded(TrackedApp app, QString storefrontCode, DiscoveryQueue::Ticket ticket = 0);
    // A forced app discovery for each of the app's markets without any
    // suggestion, one after the other.
    QCoro::Task<void> discoverMissingMarkets(TrackedApp app);
    // A seed search around the normalised seed (nothing for a blank one).
    QCoro::Task<void> expand(QString seed, TrackedApp app, QString storefrontCode);
    // Drops the app's waiting requests and cancels its running one; other
    // apps' requests go on.
    void cancel(PersistentID appID);
    // Withdraws the requests queued with the ticket: one no other caller asked
    // for is dropped (cancelled when it runs); equal requests of other callers go on.
    void withdraw(DiscoveryQueue::Ticket ticket);
    // Drops every waiting request and cancels the running one (deleting all data).
    void cancelAll();

    // ---- suggestions -------------------------------------------------------------
    // Records the normalised term as a searched suggestion of the app in the
    // storefront (an existing one is reused, un-dismissed), saves and sends
    // "keyword_checked". Nothing for a blank term, an app that is gone or a
    // failed save (then lastError says so).
    std::optional<KeywordSuggestion> addTerm(const QString &term, const TrackedApp &app, const QString &storefrontCode);
    // The same without the usage event (onboarding).
    std::optional<KeywordSuggestion> addTermSilently(const QString &term, const TrackedApp &app,
                                                     const QString &storefrontCode);
    // Tracks the suggestions' terms in their storefronts (KeywordTracker: a
    // term already tracked creates nothing; either way its open suggestions
    // go), saves, sends "keywords_added" with `source` and starts the first
    // check of the new keywords. A failed read or save stores nothing and
    // leaves its message in lastError.
    TrackOutcome track(const std::vector<KeywordSuggestion> &suggestions, const TrackedApp &app,
                       KeywordsAddedSource source);
    // Marks the suggestion dismissed, saves, sends "suggestion_dismissed".
    void dismiss(const KeywordSuggestion &suggestion);

    // ---- observed state ----------------------------------------------------------
    std::optional<PersistentID> activeAppID() const { return m_activeAppID; }
    std::optional<QString> activeStorefrontCode() const { return m_activeStorefrontCode; }
    std::optional<QString> activeSeed() const { return m_activeSeed; }
    int completedRequests() const { return m_completedRequests; }
    int totalRequests() const { return m_totalRequests; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The running (or last) request's stage; its label() is the status line.
    const KeywordDiscovery::DiscoveryStage &stage() const { return m_stage; }
    QDateTime lastProgressAt() const { return m_lastProgressAt; }
    // For a view that has shown the last message and dismisses it.
    void clearLastError();

    // (completed, total) while the app's request runs and total is above 0.
    std::optional<std::pair<int, int>> progress(PersistentID appID) const;
    // completed ÷ total; 0 while total is 0.
    double fraction() const;
    bool isDiscovering(PersistentID appID) const { return m_activeAppID == appID; }
    // A request runs and its last progress is more than 3 s old.
    bool isStalled() const;
    // Whether the storefront needs a discovery (see above; dismissed and stale
    // suggestions count). Suggestions that cannot be read need one (and lastError says so).
    bool needsDiscovery(const TrackedApp &app, const QString &storefrontCode);

    // The progress handler of the running request: ignored unless `appID` is
    // the active app; both counters only grow and completed never passes total.
    void report(int done, int planned, const KeywordDiscovery::DiscoveryStage &stage, PersistentID appID);

    // "The suggestions could not be read."
    static QString readFailedText();

    const DiscoveryRun &appRun() const { return *m_run; }
    const DiscoveryRun &interactiveRun() const { return *m_interactiveRun; }

signals:
    void activeAppIDChanged();
    void activeStorefrontCodeChanged();
    void activeSeedChanged();
    void completedRequestsChanged();
    void totalRequestsChanged();
    void lastErrorChanged();
    void stageChanged();
    void lastProgressAtChanged();

private:
    std::optional<KeywordSuggestion> recordTerm(const QString &term, const TrackedApp &app,
                                                const QString &storefrontCode, bool sendEvent);
    QCoro::Task<void> perform(DiscoveryRequest request, Platform::CancellationToken token);
    // A request that passed perform's checks, from setting the active state to finish().
    QCoro::Task<void> runRequest(DiscoveryRequest request, TrackedApp app, AppStoreClient::Storefront storefront,
                                 Platform::CancellationToken token);
    QCoro::Task<DiscoveryRun::Outcome> seedSearchWithin(QString seed, PersistentID appID,
                                                        AppStoreClient::Storefront storefront,
                                                        DiscoveryRun::ProgressReport onProgress,
                                                        Platform::CancellationToken token);
    bool isRunning(const DiscoveryRequest &request) const;
    void finish(const DiscoveryRun::Outcome &outcome, const AppStoreClient::Storefront &storefront,
                PersistentID appID, const QString &kind, const Platform::CancellationToken &token);
    void resetActive();
    bool save(StoreWriter &writer);
    void saveFailed(const StoreError &error);
    void readFailed(const StoreError &error);

    void setActiveAppID(std::optional<PersistentID> value);
    void setActiveStorefrontCode(std::optional<QString> value);
    void setActiveSeed(std::optional<QString> value);
    void setCompletedRequests(int value);
    void setTotalRequests(int value);
    void setLastError(std::optional<QString> value);
    void setStage(const KeywordDiscovery::DiscoveryStage &value);
    void setLastProgressAt(const QDateTime &value);

    ModelContext &m_context;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    std::shared_ptr<Platform::Clock> m_clock;
    // Shared with the request that runs on them, so a request winding down
    // after the service went away still has its pipeline.
    std::shared_ptr<DiscoveryRun> m_run;
    std::shared_ptr<DiscoveryRun> m_interactiveRun;
    MetricsService *m_metrics = nullptr;
    AnalyticsService *m_analytics = nullptr;
    KeywordTracker::FirstCheck m_firstCheck;
    DiscoveryQueue m_queue;
    std::shared_ptr<UnfinishedDiscoveries> m_unfinished;

    std::optional<PersistentID> m_activeAppID;
    std::optional<QString> m_activeStorefrontCode;
    std::optional<QString> m_activeSeed;
    int m_completedRequests = 0;
    int m_totalRequests = 0;
    std::optional<QString> m_lastError;
    KeywordDiscovery::DiscoveryStage m_stage = KeywordDiscovery::DiscoveryStage::asking();
    QDateTime m_lastProgressAt;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
