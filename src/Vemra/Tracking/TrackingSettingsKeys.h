#pragma once
// The user-defaults keys of tracking, each spelt here once for every reader
// and writer (the scheduler, the runner, notifications, the settings tab).
#include <QLatin1StringView>
#include <QVariantMap>

namespace Vemra::TrackingSettingsKeys {

// The daily automatic refresh; a Boolean, on when absent.
inline constexpr QLatin1StringView autoRefreshEnabled("autoRefreshEnabled");
// Rank notifications; a Boolean, on when absent.
inline constexpr QLatin1StringView notificationsEnabled("notificationsEnabled");
// When the last full refresh with a successful check ended; a time.
inline constexpr QLatin1StringView lastRefreshAt("lastRefreshAt");

// The defaults the application registers at launch: both switches on.
inline QVariantMap registeredDefaults() {
    return {{autoRefreshEnabled, true}, {notificationsEnabled, true}};
}

} // namespace Vemra::TrackingSettingsKeys
