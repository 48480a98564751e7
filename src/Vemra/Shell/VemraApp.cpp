#include "Vemra/Shell/VemraApp.h"

#include "Platform/AppPaths.h"
#include "Platform/Log.h"
#include "Vemra/Assistant/AssistantServer.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Shell/FeedUpdateBackend.h"
#include "Vemra/Shell/LoginItem.h"
#include "Vemra/Shell/URLSession.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/DailyActivity.h"
#include "Vemra/Tracking/NotificationCenter.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/TrackingScheduler.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Look/Look.h"
#include "VemraMCP/AssistantSettingsKeys.h"

#include <QPointer>

namespace Vemra {

VemraApp::VemraApp() : VemraApp(Surroundings{}) {}

VemraApp::VemraApp(Surroundings surroundings, QObject *parent)
    : QObject(parent),
      m_defaults(surroundings.defaults ? *surroundings.defaults : Platform::UserDefaults::standard()),
      m_clock(surroundings.clock ? surroundings.clock : Platform::Clock::system()),
      m_updateBackend(std::move(surroundings.updateBackend)) {
    // 1. The update service is built on first use (updater()).

    // 2. The look: the fonts of the resources are registered, Inter 13 becomes the
    //    default font and the widget palette follows the desktop's colour scheme.
    installLook();

    // 3. Default settings, in the registration domain only: a stored value wins.
    m_defaults.registerDefaults(TrackingSettingsKeys::registeredDefaults());

    // 4. The store: on disk, else in memory for the whole run (a failure of
    // both stops the process inside makeAppContainer). Its folder is the
    // user's alone: one that an earlier run left open to others is closed first.
    Platform::AppPaths::ensureApplicationFolder();
    Platform::AppPaths::secureApplicationFolder();
    auto [container, isInMemory] = ModelContainer::makeAppContainer();
    m_container = std::move(container);
    const bool isTemporary = isInMemory;
    ModelContext &context = m_container->mainContext();

    // 5. One URL session for all App Store traffic.
    m_session = std::make_unique<URLSession>();

    // 6. The tracking client, then the interactive client, on that session.
    const AppStoreClient::AppStoreHosts hosts =
        surroundings.hosts.value_or(AppStoreClient::AppStoreHosts::fromEnvironment());
    m_trackingClient = std::make_shared<AppStoreClient::AppStoreClient>(
        *m_session, trackingInterval, trackingRetries, trackingConcurrency, m_clock, hosts);
    m_interactiveClient = std::make_shared<AppStoreClient::AppStoreClient>(
        *m_session, interactiveInterval, interactiveRetries, interactiveConcurrency, m_clock, hosts);

    // 7. The services, in this order.
    // 7.1 Notifications: permission not yet determined, no analytics yet.
    std::shared_ptr<NotificationCenter> center = surroundings.notificationCenter
                                                     ? surroundings.notificationCenter
                                                     : std::make_shared<DBusNotificationCenter>();
    m_notifications = std::make_unique<NotificationService>(std::move(center), m_defaults);
    // 7.2 The tracking runner on the tracking client.
    m_runner = std::make_unique<TrackingRunner>(context, *m_trackingClient, *m_notifications, m_defaults, m_clock);
    // 7.3 Keyword discovery: app discoveries on the tracking client, seed searches
    //     on the interactive client.
    m_discovery = std::make_unique<DiscoveryService>(context, m_trackingClient, m_interactiveClient, m_clock);
    //     Unfinished discoveries are remembered across restarts with the store on disk.
    if (!isTemporary)
        m_discovery->setDefaults(&m_defaults);
    // 7.4 Metrics on the tracking client, user jobs on the interactive client.
    m_metrics = std::make_unique<MetricsService>(context, m_trackingClient, m_interactiveClient, m_clock);
    // 7.5 The competitor scan on the interactive client.
    m_competitorScanner = std::make_unique<CompetitorScanner>(context, m_interactiveClient, m_clock);
    // 7.6 Analytics with the build's collection configuration.
    m_analytics = std::make_unique<AnalyticsService>(AnalyticsService::defaultConfiguration(m_defaults), m_defaults,
                                                     m_clock);
    // 7.7 One ranking cache for the runner, metrics and the competitor scan.
    m_rankingCache = std::make_unique<RankingCache>();
    // 7.8 The persistent hint cache; expired answers go before anything reads it.
    m_hintCache = std::make_shared<HintCacheStore>(context, m_clock);
    m_hintCache->purge(m_clock->now());

    // 8. Wiring, in this order.
    m_runner->setMetrics(m_metrics.get());                 // 1
    m_discovery->setMetrics(m_metrics.get());              // 2
    m_runner->setAnalytics(m_analytics.get());             // 3
    m_discovery->setAnalytics(m_analytics.get());          // 4
    m_metrics->setAnalytics(m_analytics.get());            // 5
    m_competitorScanner->setAnalytics(m_analytics.get());  // 6
    m_notifications->setAnalytics(m_analytics.get());      // 7
    m_runner->setRankingCache(m_rankingCache.get());       // 8
    m_metrics->setRankingCache(m_rankingCache.get());      // 9
    m_competitorScanner->setRankingCache(m_rankingCache.get());   // 10
    m_metrics->setHintCache(m_hintCache);                  // 11
    // Keywords that discovery and the competitor scan start tracking get their
    // first check from the runner, as every other road's do.
    m_discovery->setFirstCheck(KeywordTracker::checksBy(*m_runner));
    m_competitorScanner->setFirstCheck(KeywordTracker::checksBy(*m_runner));
    // While a run saves dozens of times a second, the views refresh at most five
    // times a second rather than once per save.
    QObject::connect(m_runner.get(), &TrackingRunner::isRefreshingChanged, m_runner.get(),
                     [runner = m_runner.get(), &pacing = StorePacing::of(m_container->mainContext())] {
                         pacing.setInterval(runner->isRefreshing() ? StoreChangeBatch::busyPacingMs : 0);
                     });

    // 9. The application object holds the container, the tracking client and the services (above).

    // 10. Whether the store lives in memory only, fixed for the run.
    m_storeState = std::make_unique<StoreState>(isTemporary);

    // 11. The daily refresh: a 24-hour activity on the clock and logind's wake
    // signal. Started by the launch task, not here.
    std::shared_ptr<WakeNotifier> wake =
        surroundings.wakeNotifier ? surroundings.wakeNotifier : std::make_shared<LogindWakeNotifier>();
    m_scheduler = std::make_unique<TrackingScheduler>(
        *m_runner,
        std::make_unique<RepeatingTimerActivity>(QString::fromLatin1(TrackingScheduler::activityIdentifier), m_clock),
        std::move(wake), m_clock, m_defaults);

    // 12. Assistant tools: none when the store is temporary.
    std::optional<AssistantTools> tools;
    if (!isTemporary)
        tools = AssistantTools{m_container.get(), m_runner.get(), m_discovery.get(), m_metrics.get(), m_analytics.get(),
                               m_clock};
    // 13. The assistant server: without tools its status is unavailable.
    m_assistants = std::make_unique<AssistantServer>(std::move(tools));
    // 14. Assistant access as the user left it.
    if (m_defaults.boolValue(VemraMCP::AssistantSettingsKeys::enabled))
        m_assistants->start();
}

VemraApp::~VemraApp() = default;

bool VemraApp::isStoreTemporary() const { return m_storeState->isTemporary(); }

VemraEnvironment VemraApp::environment() {
    VemraEnvironment environment;
    environment.container = m_container.get();
    environment.appStore = m_trackingClient;
    environment.runner = m_runner.get();
    environment.scheduler = m_scheduler.get();
    environment.notifications = m_notifications.get();
    environment.discovery = m_discovery.get();
    environment.metrics = m_metrics.get();
    environment.competitorScanner = m_competitorScanner.get();
    environment.analytics = m_analytics.get();
    environment.storeState = m_storeState.get();
    environment.assistants = m_assistants.get();
    environment.loginItem = LoginItem::access();
    environment.launchTask = [app = QPointer<VemraApp>(this)] {
        if (app)
            app->runLaunchTask();
    };
    return environment;
}

void VemraApp::runLaunchTask() {
    if (m_didRunLaunchTask)
        return;
    m_didRunLaunchTask = true;
    m_scheduler->start();
    m_analytics->start();
}

UpdaterService &VemraApp::updater() {
    if (!m_updater) {
        std::unique_ptr<UpdateBackend> backend =
            m_updateBackend ? m_updateBackend(*m_session) : FeedUpdateBackend::makeDefault(*m_session);
        m_updater = std::make_unique<UpdaterService>(std::move(backend));
    }
    return *m_updater;
}

} // namespace Vemra
