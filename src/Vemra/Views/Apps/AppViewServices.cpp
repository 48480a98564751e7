/*
 * Fills the apps views' services from the application environment: the container's main context
 * when a container exists, else a null context, plus the environment's runner, App Store client,
 * analytics and discovery.
 */
#include "Vemra/Views/Apps/AppViewServices.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

namespace Vemra {

AppViewServices AppViewServices::from(const VemraEnvironment &environment) {
    AppViewServices services;
    services.context = environment.container ? &environment.container->mainContext() : nullptr;
    services.runner = environment.runner;
    services.appStore = environment.appStore;
    services.analytics = environment.analytics;
    services.discovery = environment.discovery;
    return services;
}

} // namespace Vemra
