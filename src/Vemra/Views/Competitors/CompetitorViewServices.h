#pragma once
// What the competitor views (competitors tab, picker, listing inspector) take
// from the application: the store's context, the tracking runner (its
// refreshes and its reporter of failed saves), the App Store client,
// analytics, the competitor scanner, and the clock. The keyword column and
// the research tab fill it from the environment with from(); tests fill it by
// hand. The views never construct services.
//
// queueForcedDiscovery is the one way the picker asks for new keyword ideas
// after the competitors changed: a forced discovery of the app in each of the
// given markets, one after the other (the next is queued when the previous
// one's queue has drained). It is not awaited by the caller; when it is empty
// nothing is queued.
#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Clock.h"
#include "Vemra/Store/RecordTypes.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace Vemra {

class AnalyticsService;
class CompetitorScanner;
class ModelContext;
class TrackingRunner;
struct VemraEnvironment;

struct CompetitorViewServices {
    ModelContext *context = nullptr;
    TrackingRunner *runner = nullptr;
    std::shared_ptr<AppStoreClient::AppStoreSearching> appStore;
    AnalyticsService *analytics = nullptr;   // may be null: no usage events
    CompetitorScanner *scanner = nullptr;    // the competitors tab's scans, tracking and research
    std::shared_ptr<Platform::Clock> clock;  // null: the system clock
    std::function<void(PersistentID appID, QStringList marketCodes)> queueForcedDiscovery;

    static CompetitorViewServices from(const VemraEnvironment &environment);

    std::shared_ptr<Platform::Clock> timeSource() const { return clock ? clock : Platform::Clock::system(); }
};

} // namespace Vemra
