#pragma once
// Checks ranks. A run takes keyword ids, drops paused keywords, asks the App
// Store once per distinct (term, storefront) pair (or takes a list younger than
// 900 s from the shared ranking cache), stores the term's top apps and, unless
// the list is implausibly short, records a snapshot with the packed result list
// and the rank events of every keyword of the pair and refreshes its
// difficulty. It saves after every job. A full run with at least one good job
// then records the time of the last refresh and prunes old result lists.
// Finally it reports the run to analytics, hands the run's new events to the
// notification service as alerts, marks the delivered ones notified and queues
// popularity measurements for the run's terms.
//
// One run at a time: a refresh asked for during a run is queued (a queued full
// refresh covers every keyword) and starts when the run ends; the caller of the
// running refresh also waits for the queued runs. Failures never reach the
// caller: each failed job leaves its message in lastErrorMessage and the run
// goes on. Each job writes through a writer of its own and saves it; a job
// whose write or save fails records nothing (no snapshot, no event, no alert)
// and counts as failed. Main thread only; every store access goes through the
// one context.
//
// stopRun() (deleting all data) ends the running run early: the request in
// flight is cancelled and the remaining jobs send nothing and write nothing;
// queued refreshes are dropped. Otherwise a job always stores its term's top
// apps before it reads its keywords again.
#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "RankingEngine/FetchPlanner.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/MetricsFollowUps.h"
#include "Vemra/Tracking/TrackingScheduler.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Vemra {

class AnalyticsService;
class NotificationService;
class RankingCache;

class TrackingRunner : public QObject, public RefreshTarget {
    Q_OBJECT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(int completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QDateTime lastRefreshAt READ lastRefreshAtValue NOTIFY lastRefreshAtChanged)
    Q_PROPERTY(QString lastErrorMessage READ lastErrorMessageValue NOTIFY lastErrorMessageChanged)
public:
    TrackingRunner(ModelContext &context, AppStoreClient::AppStoreSearching &appStore,
                   NotificationService &notifications,
                   Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);
    ~TrackingRunner() override;

    // Optional collaborators, set after construction; each step that needs one is
    // skipped while it is absent.
    void setMetrics(MetricsFollowUps *metrics) { m_metrics = metrics; }
    void setAnalytics(AnalyticsService *analytics) { m_analytics = analytics; }
    void setRankingCache(RankingCache *cache) { m_rankingCache = cache; }
    MetricsFollowUps *metrics() const { return m_metrics; }
    AnalyticsService *analytics() const { return m_analytics; }
    RankingCache *rankingCache() const { return m_rankingCache; }

    // The ids of every keyword; an empty list (and the message) when they cannot be read.
    QList<PersistentID> allKeywordIDs();
    // Runs a refresh of these keywords, or queues it behind the active run (and
    // then returns at once). `full` only when every keyword was asked for.
    QCoro::Task<void> refresh(QList<PersistentID> ids, bool full);
    QCoro::Task<void> refresh(const std::vector<Keyword> &keywords);
    // Every keyword of the app, in every storefront.
    QCoro::Task<void> refresh(const TrackedApp &app);
    // Stops the running run (see above) and drops the queued refreshes. A
    // refresh asked for afterwards runs as usual.
    void stopRun();
    // The shared reporter for failed saves and deletes of the views: logs the
    // error and shows it in lastErrorMessage.
    void report(const std::exception &error);
    void report(const StoreError &error);
    // Views may also set the message directly (a failed export's own message,
    // already logged); observers hear of a change only.
    void setLastErrorMessage(std::optional<QString> value);

    bool isRefreshing() const { return m_isRefreshing; }
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    QString progressText() const;
    std::optional<QDateTime> lastRefreshAt() const override { return m_lastRefreshAt; }
    std::optional<QString> lastErrorMessage() const { return m_lastErrorMessage; }
    const QList<PersistentID> &pendingIDs() const { return m_pendingIDs; }
    bool pendingFullRun() const { return m_pendingFullRun; }

    // A full refresh of every keyword. When the keyword list cannot be read the
    // run has nothing to do and its message stays visible.
    QCoro::Task<void> refreshAllKeywords() override;

    // For the properties (an invalid date and a null text mean absent).
    QDateTime lastRefreshAtValue() const { return m_lastRefreshAt.value_or(QDateTime()); }
    QString lastErrorMessageValue() const { return m_lastErrorMessage.value_or(QString()); }

signals:
    void isRefreshingChanged();
    void completedChanged();
    void totalChanged();
    void progressChanged();
    void lastRefreshAtChanged();
    void lastErrorMessageChanged();
    void pendingChanged();

private:
    struct JobOutcome {
        bool good = false;
        std::vector<RankEvent> events;
    };

    QCoro::Task<void> start(QList<PersistentID> ids, bool full, std::optional<QString> message);
    QCoro::Task<void> performRun(QList<PersistentID> ids, bool full, std::optional<QString> message);
    StoreResult<QList<PersistentID>> keywordIDs();
    StoreResult<std::vector<Keyword>> keywords(const QList<PersistentID> &ids) const;
    QCoro::Task<JobOutcome> runJob(RankingEngine::FetchJob job, QSet<PersistentID> activeIDs, StoreWriter &writer,
                                   Platform::CancellationToken stop);
    StoreResult<std::vector<RankEvent>> record(const AppStoreClient::SearchRanking &ranking,
                                               std::vector<Keyword> &keywords,
                                               const std::vector<std::optional<RankSnapshot>> &latest,
                                               StoreWriter &writer);
    void readFailed(const RankingEngine::FetchJob &job, const StoreError &error);
    bool saveRun(StoreWriter &writer);
    QCoro::Task<void> deliverAlerts(std::vector<RankEvent> events);
    void queueMetricsFollowUps(const QList<PersistentID> &activeIDs);
    QCoro::Task<void> startQueuedRun();
    static QString keywordListMessage();

    void setRefreshing(bool value);
    void setCompleted(int value);
    void setTotal(int value);
    void setLastRefreshAt(std::optional<QDateTime> value);

    ModelContext &m_context;
    AppStoreClient::AppStoreSearching &m_appStore;
    NotificationService &m_notifications;
    Platform::UserDefaults &m_defaults;
    std::shared_ptr<Platform::Clock> m_clock;
    MetricsFollowUps *m_metrics = nullptr;
    AnalyticsService *m_analytics = nullptr;
    RankingCache *m_rankingCache = nullptr;

    bool m_isRefreshing = false;
    int m_completed = 0;
    int m_total = 0;
    std::optional<QDateTime> m_lastRefreshAt;
    std::optional<QString> m_lastErrorMessage;
    QList<PersistentID> m_pendingIDs;
    bool m_pendingFullRun = false;
    std::unique_ptr<Platform::CancellationSource> m_runStop;   // the running run's
};

} // namespace Vemra
