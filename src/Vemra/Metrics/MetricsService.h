#pragma once
// The measurement queue: popularity refreshes, suggestion analyses and store-page
// reads of the user's apps become MetricsJob values in one queue that one run
// works off, one job at a time. User jobs go first (the latest first), run on the
// interactive client and are cut off after 20 seconds; background jobs run on
// the tracking client without a time limit. Whoever enqueues waits until the
// queue has drained, including work others added meanwhile.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordMetrics/HintCache.h"
#include "Platform/Async.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Metrics/MetricsJob.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/MetricsFollowUps.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace Vemra {

class ModelContext;
class RankingCache;
class AnalyticsService;

// The app's stale terms (popularity absent or measured before the cutoff) by
// storefront code; dismissed suggestions never count. With `terms`, only those.
StoreResult<QHash<QString, QSet<QString>>> staleTermsByStorefront(const ModelContext &context, const TrackedApp &app,
                                                    const std::optional<QSet<QString>> &terms,
                                                    const QDateTime &olderThan);

class MetricsService : public QObject, public MetricsFollowUps {
    Q_OBJECT

public:
    // `interactive` defaults to `appStore` when not given.
    MetricsService(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                   std::shared_ptr<AppStoreClient::AppStoreSearching> interactive = {},
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);
    ~MetricsService() override;

    void setAnalytics(AnalyticsService *analytics) { m_analytics = analytics; }
    void setRankingCache(RankingCache *cache) { m_rankingCache = cache; }
    void setHintCache(std::shared_ptr<KeywordMetrics::HintCache> cache) { m_hintCache = std::move(cache); }
    AnalyticsService *analytics() const { return m_analytics; }
    RankingCache *rankingCache() const { return m_rankingCache; }
    const std::shared_ptr<KeywordMetrics::HintCache> &hintCache() const { return m_hintCache; }

    // Queues the job (a job equal to a waiting one is not added again) and waits
    // until the queue has drained. Cancelling `token` only stops this caller's wait.
    QCoro::Task<void> enqueue(MetricsJob job, bool inBackground, Platform::CancellationToken token = {});
    // A tracking run's follow-ups: one background popularity job per app, each
    // enqueued once the one before it has drained; stops when the service goes.
    void queuePopularity(std::vector<std::pair<PersistentID, QStringList>> termsByApp) override;
    // One user analysis of these suggestions (none: nothing happens).
    QCoro::Task<void> measure(QList<PersistentID> suggestionIDs, PersistentID appID,
                              Platform::CancellationToken token = {});
    // The `limit` best-scored suggestions never analysed, neither dismissed nor
    // flagged stale (no longer found by discovery), of the storefront when
    // given, as one analysis.
    QCoro::Task<void> analyzeUnmeasured(PersistentID appID, std::optional<AppStoreClient::Storefront> storefront,
                                        int limit, bool inBackground, Platform::CancellationToken token = {});
    // A background facts job when the subtitle or genres are missing and the facts
    // were last read more than 30 days ago.
    QCoro::Task<void> refreshFactsIfNeeded(PersistentID appID, Platform::CancellationToken token = {});
    // Drops every waiting job (a dropped user job is forgotten as one) and
    // cancels the running one. Jobs enqueued after this call still run, in a
    // new run once the cancelled one has ended.
    void cancelAll();

    std::optional<std::pair<int, int>> progress(PersistentID appID) const;
    bool isRunning() const { return m_activeAppID.has_value(); }
    bool isMeasuring(PersistentID appID) const { return m_activeAppID == appID; }

    std::optional<PersistentID> activeAppID() const { return m_activeAppID; }
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    int queuedCount() const { return m_queuedCount; }
    std::optional<QString> lastError() const { return m_lastError; }
    // For a view that has shown the last problem and dismisses it.
    void clearLastError();
    // Suggestions whose analysis is running or about to run.
    QSet<PersistentID> measuringIDs() const;
    // True from the start of a run until the queue has drained.
    bool hasRun() const { return m_running; }

    static QString slowAppStoreText();

signals:
    void activeAppIDChanged();
    void completedChanged();
    void totalChanged();
    void queuedCountChanged();
    void lastErrorChanged();
    void measuringIDsChanged();

protected:
    // Performs one job with the given client; never throws (problems become
    // lastError or log lines). Virtual so tests can stand in for the work.
    virtual QCoro::Task<void> run(MetricsJob job, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                  Platform::CancellationToken token);

    QCoro::Task<void> refreshPopularity(PersistentID appID, std::optional<QStringList> terms,
                                        std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                        Platform::CancellationToken token);
    QCoro::Task<void> analyze(PersistentID appID, QList<PersistentID> suggestionIDs,
                              std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                              Platform::CancellationToken token);
    QCoro::Task<void> refreshFacts(PersistentID appID,
                                   std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                   Platform::CancellationToken token);

    void setCompleted(int value);
    void setTotal(int value);
    void setLastError(const QString &text);
    Platform::Clock &clock() const { return *m_clock; }

private:
    void startRun();
    QCoro::Task<void> runQueue(int generation, Platform::CancellationToken token);
    QCoro::Task<void> process(MetricsJob job, Platform::CancellationToken token);
    QCoro::Task<void> waitUntilIdle(Platform::CancellationToken token);
    void setActiveAppID(std::optional<PersistentID> id);
    void setQueuedCount(int value);
    void finishJob();
    // `held`: the ids one analysis job holds in measuringIDs; each job releases
    // only its own, so a job cut off at 20 s that winds down later does not take
    // back ids a newer job holds.
    void suggestionFinished(quint64 jobSerial, QSet<PersistentID> &held, PersistentID id,
                            const std::optional<QString> &message);
    void holdMeasuring(QSet<PersistentID> &held, const QList<PersistentID> &ids);
    void releaseMeasuring(QSet<PersistentID> &held, std::optional<PersistentID> only = std::nullopt);
    void dropQueuedJobs();
    void reportPopularityProgress(quint64 jobSerial, int count, int base);
    bool isCurrentJob(quint64 jobSerial) const { return jobSerial == m_jobSerial && m_activeAppID.has_value(); }

    ModelContext &m_context;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_interactive;
    std::shared_ptr<Platform::Clock> m_clock;
    AnalyticsService *m_analytics = nullptr;
    RankingCache *m_rankingCache = nullptr;
    std::shared_ptr<KeywordMetrics::HintCache> m_hintCache;

    std::optional<PersistentID> m_activeAppID;
    int m_completed = 0;
    int m_total = 0;
    int m_queuedCount = 0;
    std::optional<QString> m_lastError;
    QHash<PersistentID, int> m_measuringCounts;   // id → number of jobs holding it

    QList<MetricsJob> m_queue;
    QSet<MetricsJob> m_userJobs;
    bool m_running = false;
    int m_generation = 0;
    quint64 m_jobSerial = 0;
    std::unique_ptr<Platform::CancellationSource> m_runCancel;
    Platform::AsyncEvent m_runEnded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
