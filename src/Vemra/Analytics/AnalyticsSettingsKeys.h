#pragma once
// The user-defaults keys of usage analytics, each spelt here once for every
// reader and writer (the service, the settings tab, the main window's prompt).
#include <QLatin1StringView>

namespace Vemra::AnalyticsSettingsKeys {

// Whether usage statistics are shared; a Boolean, off when absent.
inline constexpr QLatin1StringView enabled("analyticsEnabled");
// Whether the user has answered the prompt; a Boolean, false when absent.
inline constexpr QLatin1StringView promptShown("analyticsPromptShown");
// The installation's anonymous id, a UUID made on first use.
inline constexpr QLatin1StringView clientID("analyticsClientID");

} // namespace Vemra::AnalyticsSettingsKeys
