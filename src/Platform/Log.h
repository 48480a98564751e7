#pragma once
// Logging categories of the application: one per area, each named
// "com.velquarisoft.Vemra.<area>". Messages carry their dynamic values inline.
#include <QLoggingCategory>

namespace Platform::Log {

Q_DECLARE_LOGGING_CATEGORY(appStore)
Q_DECLARE_LOGGING_CATEGORY(tracking)
Q_DECLARE_LOGGING_CATEGORY(scheduler)
Q_DECLARE_LOGGING_CATEGORY(topApps)
Q_DECLARE_LOGGING_CATEGORY(notifications)
Q_DECLARE_LOGGING_CATEGORY(exporting)
Q_DECLARE_LOGGING_CATEGORY(discovery)
Q_DECLARE_LOGGING_CATEGORY(competitors)
Q_DECLARE_LOGGING_CATEGORY(metrics)
Q_DECLARE_LOGGING_CATEGORY(popularity)
Q_DECLARE_LOGGING_CATEGORY(hints)
Q_DECLARE_LOGGING_CATEGORY(persistence)
Q_DECLARE_LOGGING_CATEGORY(preferences)
Q_DECLARE_LOGGING_CATEGORY(assistants)
Q_DECLARE_LOGGING_CATEGORY(analytics)
Q_DECLARE_LOGGING_CATEGORY(icons)
Q_DECLARE_LOGGING_CATEGORY(fonts)
Q_DECLARE_LOGGING_CATEGORY(loginItem)

// The prefix every category name starts with.
inline constexpr const char *subsystem = "com.velquarisoft.Vemra";

} // namespace Platform::Log
