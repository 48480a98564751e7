#pragma once
// The application object: the assembly of every service at launch and their
// owner for the life of the process.
//
// Construction is one fixed, synchronous sequence on the main thread:
//   1. the update service is only declared (built on first use, updater());
//   2. the look: the application fonts are registered, the default font and
//      the palette of the desktop's colour scheme set (installLook());
//   3. the default settings are registered ("autoRefreshEnabled" and
//      "notificationsEnabled" = true, in the registration domain only);
//   4. the application folder is made private (0700) where it is open to
//      others, then the store is built (on disk, else in memory with the
//      temporary flag);
//   5. one URL session (URLSession.h);
//   6. the tracking client (0.04 s between starts, 3 retries, 8 at once),
//      then the interactive client (0.03 s, 1 retry, 8 at once), both on that
//      session and aimed at the App Store (or VEMRA_APPSTORE_*_URL);
//   7. the services, in this order: notifications, the tracking runner,
//      discovery, metrics, the competitor scan, analytics, the ranking cache,
//      the hint-cache store (which at once purges hints older than 7 days);
//   8. the services' shared collaborators (see the wiring in VemraApp.cpp);
//   9. the application object keeps the store, the tracking client and the
//      services;
//  10. the store state;
//  11. the daily scheduler (not started: the launch task starts it);
//  12.–14. the assistant server, started when "assistants.enabled" is on.
//
// Ownership: VemraApp owns the container, the URL session, both App Store
// clients, every service and the two caches (the services hold plain
// references to them). Nothing is replaced or released before the process
// ends. Views never construct services: each scene root receives a
// VemraEnvironment (Views/Environment/VemraEnvironment.h) built by environment().
#include "AppStoreClient/AppStoreClient.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Vemra/Shell/UpdaterService.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace Vemra {

class AnalyticsService;
class AssistantServer;
class CompetitorScanner;
class DiscoveryService;
class HintCacheStore;
class MetricsService;
class ModelContainer;
class NotificationCenter;
class NotificationService;
class RankingCache;
class StoreState;
class TrackingRunner;
class TrackingScheduler;
class URLSession;
class WakeNotifier;

class VemraApp : public QObject {
    Q_OBJECT
public:
    static constexpr double trackingInterval = 0.04;
    static constexpr qint64 trackingRetries = 3;
    static constexpr qint64 trackingConcurrency = 8;
    static constexpr double interactiveInterval = 0.03;
    static constexpr qint64 interactiveRetries = 1;
    static constexpr qint64 interactiveConcurrency = 8;

    // What the process takes from its surroundings; tests replace any of it.
    struct Surroundings {
        Platform::UserDefaults *defaults = nullptr;                        // the standard defaults
        std::shared_ptr<Platform::Clock> clock;                           // the system clock
        std::optional<AppStoreClient::AppStoreHosts> hosts;               // AppStoreHosts::fromEnvironment()
        std::shared_ptr<NotificationCenter> notificationCenter;            // the desktop's, over D-Bus
        std::shared_ptr<WakeNotifier> wakeNotifier;                        // logind's sleep signal
        std::function<std::unique_ptr<UpdateBackend>(QNetworkAccessManager &)> updateBackend;   // the feed
    };

    VemraApp();
    explicit VemraApp(Surroundings surroundings, QObject *parent = nullptr);
    ~VemraApp() override;

    // The view environment: the same objects for every scene.
    VemraEnvironment environment();

    // The launch task: starts the daily scheduler, then the analytics session.
    // Only the first call has an effect.
    void runLaunchTask();
    bool didRunLaunchTask() const { return m_didRunLaunchTask; }

    // The update service, built on first use and kept.
    UpdaterService &updater();
    bool hasUpdater() const { return bool(m_updater); }

    ModelContainer &container() const { return *m_container; }
    bool isStoreTemporary() const;
    URLSession &session() const { return *m_session; }
    const std::shared_ptr<AppStoreClient::AppStoreClient> &trackingClient() const { return m_trackingClient; }
    const std::shared_ptr<AppStoreClient::AppStoreClient> &interactiveClient() const { return m_interactiveClient; }
    NotificationService &notifications() const { return *m_notifications; }
    TrackingRunner &runner() const { return *m_runner; }
    MetricsService &metrics() const { return *m_metrics; }
    DiscoveryService &discovery() const { return *m_discovery; }
    CompetitorScanner &competitorScanner() const { return *m_competitorScanner; }
    AnalyticsService &analytics() const { return *m_analytics; }
    RankingCache &rankingCache() const { return *m_rankingCache; }
    const std::shared_ptr<HintCacheStore> &hintCache() const { return m_hintCache; }
    StoreState &storeState() const { return *m_storeState; }
    TrackingScheduler &scheduler() const { return *m_scheduler; }
    AssistantServer &assistants() const { return *m_assistants; }
    Platform::UserDefaults &defaults() const { return m_defaults; }
    const std::shared_ptr<Platform::Clock> &clock() const { return m_clock; }

private:
    Platform::UserDefaults &m_defaults;
    std::shared_ptr<Platform::Clock> m_clock;
    std::function<std::unique_ptr<UpdateBackend>(QNetworkAccessManager &)> m_updateBackend;

    // Declared so that everything that holds a reference goes before what it refers to.
    std::unique_ptr<ModelContainer> m_container;
    std::unique_ptr<URLSession> m_session;
    std::shared_ptr<AppStoreClient::AppStoreClient> m_trackingClient;
    std::shared_ptr<AppStoreClient::AppStoreClient> m_interactiveClient;
    std::unique_ptr<RankingCache> m_rankingCache;
    std::shared_ptr<HintCacheStore> m_hintCache;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<TrackingRunner> m_runner;
    std::unique_ptr<MetricsService> m_metrics;
    // After metrics: discovery holds a pointer to it.
    std::unique_ptr<DiscoveryService> m_discovery;
    std::unique_ptr<CompetitorScanner> m_competitorScanner;
    std::unique_ptr<StoreState> m_storeState;
    std::unique_ptr<TrackingScheduler> m_scheduler;
    std::unique_ptr<AssistantServer> m_assistants;
    std::unique_ptr<UpdaterService> m_updater;
    bool m_didRunLaunchTask = false;
};

} // namespace Vemra
