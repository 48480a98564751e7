#pragma once
// The user-defaults keys the views own, each spelt here once for every reader
// and writer. The per-app view preferences build theirs in PerAppPreferences.
#include <QLatin1StringView>

namespace Vemra::ViewSettingsKeys {

// Whether onboarding has been finished or skipped; a Boolean, false when absent.
inline constexpr QLatin1StringView onboardingCompleted("onboardingCompleted");
// The storefront code last chosen when adding an app.
inline constexpr QLatin1StringView lastAddedMarketCode("lastAddedMarketCode");

} // namespace Vemra::ViewSettingsKeys
