/*
 * Copies fields from one service bundle into another: from() fills an OnboardingServices from the
 * application environment, and appViews() passes a subset on to the apps views. Each copy refers
 * to the same service objects as its source.
 */
#include "Vemra/Views/Onboarding/OnboardingServices.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

namespace Vemra {

OnboardingServices OnboardingServices::from(const VemraEnvironment &environment) {
    OnboardingServices services;
    // A missing container leaves the context null instead of dereferencing it.
    services.context = environment.container ? &environment.container->mainContext() : nullptr;
    services.runner = environment.runner;
    services.appStore = environment.appStore;
    services.discovery = environment.discovery;
    services.analytics = environment.analytics;
    services.notifications = environment.notifications;
    services.loginItem = environment.loginItem;
    services.systemTrayAvailable = environment.systemTrayAvailable;
    // defaults and clock stay unset here, so userDefaults() and timeSource() fall back to the
    // standard defaults and the system clock.
    return services;
}

AppViewServices OnboardingServices::appViews() const {
    AppViewServices services;
    services.context = context;
    services.runner = runner;
    services.appStore = appStore;
    services.analytics = analytics;
    services.defaults = defaults;
    services.clock = clock;
    return services;
}

} // namespace Vemra
