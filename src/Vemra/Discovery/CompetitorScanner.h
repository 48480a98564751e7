#pragma once
// Fills the stored top-app lists (TermTopApps) that the competitor tab reads,
// for one tracked app in one storefront: it chooses at most 30 search terms
// (the first 20 words and phrases of the chosen competitors' names and
// subtitles, then the app's tracked keywords, then its best researched
// suggestions), leaves out every term whose stored list is less than 7 days
// old, and asks the App Store for each remaining term's results with at most
// four requests in flight (a ranking cached less than 900 s ago is reused).
// Each answer stores the term's top apps, updates the difficulty of the app's
// keyword and suggestion rows that carry the term and goes into the shared
// ranking cache. The scan writes no position of the user's app.
//
// Besides the scan: research (keep a term as a suggestion from a competitor
// title) and track (start tracking a term, through KeywordTracker).
//
// Observed properties (a signal each, emitted only on change; the per-result
// step of completed() always emits). Views read them and never receive errors:
// a failed save reads "The result could not be saved.", a failed read "The
// stored terms could not be read."
// Storefront codes are lower-cased at every entry point. Main thread only.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Async.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/KeywordTracker.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vemra {

class AnalyticsService;
class ModelContext;
class RankingCache;
struct StoreError;
class StoreWriter;

class CompetitorScanner : public QObject {
    Q_OBJECT

public:
    static constexpr int listingTerms = 20;
    static constexpr int maximumTerms = 30;
    static constexpr double freshListSeconds = 604800.0;   // 7 days
    static constexpr double cachedRankingSeconds = 900.0;
    static constexpr int inFlight = 4;

    CompetitorScanner(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                      std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);
    ~CompetitorScanner() override;

    // Set once by the application after construction.
    void setAnalytics(AnalyticsService *analytics) { m_analytics = analytics; }
    void setRankingCache(RankingCache *cache) { m_rankingCache = cache; }
    // How a tracked term gets its first rank check (the application: the
    // tracking runner's); without it none is started.
    void setFirstCheck(KeywordTracker::FirstCheck firstCheck) { m_firstCheck = std::move(firstCheck); }
    const KeywordTracker::FirstCheck &firstCheck() const { return m_firstCheck; }
    AnalyticsService *analytics() const { return m_analytics; }
    RankingCache *rankingCache() const { return m_rankingCache; }
    const std::shared_ptr<AppStoreClient::AppStoreSearching> &appStore() const { return m_appStore; }

    // ---- scans -----------------------------------------------------------------------
    // What views call: waits while another scan runs, then scans. Returns when
    // this scan is over. Scans never overlap this way.
    QCoro::Task<void> requestScan(PersistentID appID, AppStoreClient::Storefront market);
    // Cancels the running scan: no further term starts, the running ones are
    // written, no usage event is sent.
    void cancelScan();
    // Stops every scan (deleting all data): the running one starts no further
    // term and writes nothing more, waiting requestScan() callers return
    // without scanning.
    void stopAll();
    // One scan, now (requestScan serialises them). Never throws; returns when the
    // scan is over. Nothing happens for an app that is gone.
    QCoro::Task<void> scan(PersistentID appID, AppStoreClient::Storefront market,
                           Platform::CancellationToken token = {});

    // ---- one-term actions ----------------------------------------------------------------
    // Keeps the term as a suggestion with the source "competitorTitle" and the
    // name "research", which keeps it through later discoveries (an existing,
    // not dismissed one gains both) and saves. True when a new
    // suggestion was stored; false for a blank or tracked term, an existing row
    // or a failed save (then lastError says so).
    bool research(const QString &term, const TrackedApp &app, const QString &market);
    // Tracks the term in the storefront (KeywordTracker: the app's open
    // suggestions of exactly that term there go), saves, sends
    // "keywords_added" (source "competitors") and starts the new keyword's
    // first check. Nothing is created for a blank or tracked term; a failed
    // read or save stores nothing and lastError says so.
    TrackOutcome track(const QString &term, const TrackedApp &app, const QString &market);

    // ---- term choice -----------------------------------------------------------------------
    // At most 30 distinct normalised terms: the first 20 competitor listing
    // terms, the app's keywords of the storefront, its not dismissed, not
    // brand-like suggestions there by score; terms with a fresh stored list
    // (younger than 7 days and holding results) left out.
    QStringList jobs(const TrackedApp &app, const QString &market) const;
    // Words and two-word phrases of the competitors' names and subtitles, most
    // competitors first (ties in plain text order), without any phrase holding a
    // brand word of the app or of any competitor. Each competitor counts once.
    static QStringList competitorTerms(const QList<AppStoreClient::AppSummary> &competitors,
                                       const std::optional<AppStoreClient::AppSummary> &own);
    static bool containsBrandToken(const QString &phrase, const QSet<QString> &brandTokens);

    // ---- observed state ------------------------------------------------------------------
    std::optional<PersistentID> activeAppID() const { return m_activeAppID; }
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    std::optional<QString> lastError() const { return m_lastError; }
    // True from the moment a scan is requested until it is over.
    bool isBusy() const { return m_busy; }
    // For a view that has shown the last message and dismisses it.
    void clearLastError();

    bool isScanning(PersistentID appID) const { return m_activeAppID == appID; }
    std::optional<std::pair<int, int>> progress(PersistentID appID) const;
    double fraction() const;

    // "Nothing left to check in <country>. Pick more competitors or research more keywords first."
    static QString nothingToCheckText(const AppStoreClient::Storefront &market);
    // "The App Store did not answer for every term. Vemra kept what arrived."
    static QString unansweredText();
    // "The result could not be saved."
    static QString saveFailedText();
    // "The stored terms could not be read."
    static QString readFailedText();

signals:
    void activeAppIDChanged();
    void completedChanged();
    void totalChanged();
    void lastErrorChanged();
    void busyChanged();

private:
    // `unreadable` is set when some stored data could not be read.
    QStringList jobs(const TrackedApp &app, const QString &market, bool &unreadable) const;
    bool isRecentlyScanned(const QString &term, const QString &market, const QDateTime &cutoff,
                           bool &unreadable) const;
    static void logReadFailure(const StoreError &error);
    void readFailed(const StoreError &error);
    QCoro::Task<void> runJobs(QStringList terms, PersistentID appID, AppStoreClient::Storefront market,
                              Platform::CancellationToken token);
    void apply(const std::optional<AppStoreClient::SearchRanking> &ranking, PersistentID appID);
    void finish();
    bool save(StoreWriter &writer);
    void saveFailed(const StoreError &error);

    void setActiveAppID(std::optional<PersistentID> value);
    void setCompleted(int value, bool always = false);
    void setTotal(int value);
    void setLastError(std::optional<QString> value);
    void setBusy(bool value);

    ModelContext &m_context;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    std::shared_ptr<Platform::Clock> m_clock;
    AnalyticsService *m_analytics = nullptr;
    RankingCache *m_rankingCache = nullptr;
    KeywordTracker::FirstCheck m_firstCheck;

    std::optional<PersistentID> m_activeAppID;
    int m_completed = 0;
    int m_total = 0;
    std::optional<QString> m_lastError;
    bool m_busy = false;
    std::unique_ptr<Platform::CancellationSource> m_scanCancel;
    quint64 m_stops = 0;   // stopAll() calls so far
    Platform::AsyncEvent m_scanEnded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
