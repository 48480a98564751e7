#pragma once
// What the apps views (add-app sheet, sidebar, markets editor) take from the
// application: the store's context, the tracking runner (its refreshes and its
// failure reporter), the App Store client, analytics, the discovery service
// (the markets editor queues discoveries), the user defaults and the clock.
// The main window fills it from the environment with from(); tests fill it by
// hand. The views never construct services.
#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <memory>

namespace Vemra {

class AnalyticsService;
class DiscoveryService;
class ModelContext;
class TrackingRunner;
struct VemraEnvironment;

struct AppViewServices {
    ModelContext *context = nullptr;
    TrackingRunner *runner = nullptr;
    std::shared_ptr<AppStoreClient::AppStoreSearching> appStore;
    AnalyticsService *analytics = nullptr;   // may be null: no usage events
    DiscoveryService *discovery = nullptr;   // may be null: no discovery is queued
    Platform::UserDefaults *defaults = nullptr;   // null: the standard defaults
    std::shared_ptr<Platform::Clock> clock;       // null: the system clock

    static AppViewServices from(const VemraEnvironment &environment);

    Platform::UserDefaults &userDefaults() const { return defaults ? *defaults : Platform::UserDefaults::standard(); }
    std::shared_ptr<Platform::Clock> timeSource() const { return clock ? clock : Platform::Clock::system(); }
};

} // namespace Vemra
