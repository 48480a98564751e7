/*
 * Defines the logging categories declared in Log.h, one per area. Each category's full name is the
 * subsystem prefix, a dot and the area, and Qt's logging rules enable or silence a category by
 * that full name.
 */
#include "Platform/Log.h"

namespace Platform::Log {

// The C++ name and the area suffix usually match, but not always: exporting logs under "export".
// The prefix is spelled out in each literal instead of using Log::subsystem, so changing the
// prefix means editing every line here and the constant.
Q_LOGGING_CATEGORY(appStore, "com.velquarisoft.Vemra.AppStore")
Q_LOGGING_CATEGORY(tracking, "com.velquarisoft.Vemra.tracking")
Q_LOGGING_CATEGORY(scheduler, "com.velquarisoft.Vemra.scheduler")
Q_LOGGING_CATEGORY(topApps, "com.velquarisoft.Vemra.topApps")
Q_LOGGING_CATEGORY(notifications, "com.velquarisoft.Vemra.notifications")
Q_LOGGING_CATEGORY(exporting, "com.velquarisoft.Vemra.export")
Q_LOGGING_CATEGORY(discovery, "com.velquarisoft.Vemra.discovery")
Q_LOGGING_CATEGORY(competitors, "com.velquarisoft.Vemra.competitors")
Q_LOGGING_CATEGORY(metrics, "com.velquarisoft.Vemra.metrics")
Q_LOGGING_CATEGORY(popularity, "com.velquarisoft.Vemra.popularity")
Q_LOGGING_CATEGORY(hints, "com.velquarisoft.Vemra.hints")
Q_LOGGING_CATEGORY(persistence, "com.velquarisoft.Vemra.persistence")
Q_LOGGING_CATEGORY(preferences, "com.velquarisoft.Vemra.preferences")
Q_LOGGING_CATEGORY(assistants, "com.velquarisoft.Vemra.assistants")
Q_LOGGING_CATEGORY(analytics, "com.velquarisoft.Vemra.analytics")
Q_LOGGING_CATEGORY(icons, "com.velquarisoft.Vemra.icons")
Q_LOGGING_CATEGORY(fonts, "com.velquarisoft.Vemra.fonts")
Q_LOGGING_CATEGORY(loginItem, "com.velquarisoft.Vemra.loginItem")

} // namespace Platform::Log
