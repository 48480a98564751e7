#pragma once
// What the first-run sheet takes from the application: the store's context,
// the tracking runner (its partial refresh and its failure reporter), the App
// Store client, discovery, analytics, notifications, the user defaults, the
// clock and the login item. The main window fills it from the environment with
// from(); tests fill it by hand. The sheet never constructs services.
#include "Vemra/Views/Apps/AppViewServices.h"
#include "Vemra/Views/Settings/GeneralSettings.h"

#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <functional>
#include <memory>

namespace Vemra {

class AnalyticsService;
class DiscoveryService;
class ModelContext;
class NotificationService;
class TrackingRunner;
struct VemraEnvironment;

struct OnboardingServices {
    ModelContext *context = nullptr;
    TrackingRunner *runner = nullptr;
    std::shared_ptr<AppStoreClient::AppStoreSearching> appStore;
    DiscoveryService *discovery = nullptr;          // null: no discovery, no tracking of suggestions
    AnalyticsService *analytics = nullptr;          // null: no usage events
    NotificationService *notifications = nullptr;   // null: the alert toggle stays off
    Platform::UserDefaults *defaults = nullptr;     // null: the standard defaults
    std::shared_ptr<Platform::Clock> clock;         // null: the system clock
    LoginItemAccess loginItem;                      // empty: reads as off
    // Whether the desktop shows tray icons now; null counts as no tray.
    std::function<bool()> systemTrayAvailable;

    static OnboardingServices from(const VemraEnvironment &environment);

    Platform::UserDefaults &userDefaults() const { return defaults ? *defaults : Platform::UserDefaults::standard(); }
    std::shared_ptr<Platform::Clock> timeSource() const { return clock ? clock : Platform::Clock::system(); }
    bool hasSystemTray() const { return systemTrayAvailable && systemTrayAvailable(); }
    // The same services as the apps views take them (the app search).
    AppViewServices appViews() const;
};

} // namespace Vemra
