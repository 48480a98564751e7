/*
 * Fills CompetitorViewServices from the environment, copying its pointers as they stand and, only
 * when the environment has a discovery service, giving queueForcedDiscovery a function that starts
 * discoverEach for the given app and market codes.
 */
#include "Vemra/Views/Competitors/CompetitorViewServices.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include <QPointer>

namespace Vemra {

namespace {

// One market after the other: each enqueue returns when the queue has drained.
QCoro::Task<void> discoverEach(QPointer<DiscoveryService> discovery, PersistentID appID, QStringList codes) {
    for (const QString &code : codes) {
        // Checked before each market, so if the discovery service is destroyed between two
        // enqueues the remaining codes are dropped rather than used through a dangling pointer.
        if (!discovery)
            co_return;
        co_await discovery->queue().enqueue(DiscoveryRequest{appID, code, true, std::nullopt});
    }
}

} // namespace

CompetitorViewServices CompetitorViewServices::from(const VemraEnvironment &environment) {
    CompetitorViewServices services;
    // A missing container leaves context null.
    services.context = environment.container ? &environment.container->mainContext() : nullptr;
    services.runner = environment.runner;
    services.appStore = environment.appStore;
    services.analytics = environment.analytics;
    services.scanner = environment.competitorScanner;
    // Without a discovery service queueForcedDiscovery stays empty, which the views take as
    // "nothing is queued".
    if (DiscoveryService *discovery = environment.discovery) {
        services.queueForcedDiscovery = [discovery = QPointer<DiscoveryService>(discovery)](PersistentID appID,
                                                                                          QStringList codes) {
            // The returned task is not awaited here; the caller gets no result or completion from
            // this function.
            discoverEach(discovery, appID, std::move(codes));
        };
    }
    return services;
}

} // namespace Vemra
