#pragma once
// The application's places on disk. The data home is the XDG data home
// (XDG_DATA_HOME, else ~/.local/share); the application's own
// folder is "com.velquarisoft.Vemra" inside it. Tests move both by pointing
// XDG_DATA_HOME/HOME at a temporary folder.
//
// The application folder holds the store, the sockets and the instance lock:
// it is private to the user (0700). Folders above it are created as the
// user's umask says and never changed.
#include <QString>

namespace Platform::AppPaths {

inline constexpr const char *bundleIdentifier = "com.velquarisoft.Vemra";

QString dataHome();             // the XDG data home, without creating it
QString applicationFolder();    // <data home>/com.velquarisoft.Vemra, without creating it
// Creates the application folder (0700) when missing; false when it cannot be created.
bool ensureApplicationFolder(QString *error = nullptr);
// When the application folder exists and other accounts may enter or read it,
// takes their access away and logs it (category persistence). Only that folder
// is changed. False when it was open and could not be changed (logged too).
bool secureApplicationFolder();

} // namespace Platform::AppPaths
