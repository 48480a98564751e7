#pragma once
// The application's places on disk. Application Support is the generic data
// location (XDG_DATA_HOME, else ~/.local/share on Linux); the application's own
// folder is "com.velquarisoft.Vemra" inside it. Tests move both by pointing
// XDG_DATA_HOME/HOME at a temporary folder.
#include <QString>

namespace Platform::AppPaths {

inline constexpr const char *bundleIdentifier = "com.velquarisoft.Vemra";

QString applicationSupport();   // the generic data location, without creating it
QString applicationFolder();    // <Application Support>/com.velquarisoft.Vemra, without creating it
// Creates the application folder when missing; false when it cannot be created.
bool ensureApplicationFolder(QString *error = nullptr);

} // namespace Platform::AppPaths
