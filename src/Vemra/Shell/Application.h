#pragma once
// The application mode of the process entry (main.cpp chooses it when the
// process is not the assistant bridge).
namespace Vemra {

// The application's name. On X11 it is the class of its windows' WM_CLASS
// (the tray icon's too), which the installed desktop entry's StartupWMClass
// names; on Wayland the desktop file name is the windows' app id.
inline constexpr const char *applicationName = "Vemra";
inline constexpr const char *desktopFileName = "com.velquarisoft.Vemra";

// Sets the application and organisation names of the running process.
void registerApplicationIdentity();

// Runs the application on the QApplication that main() created: one instance
// per user, the assembly of the services, the scenes and the event loop.
// Returns the process exit status.
int runApplication();

} // namespace Vemra
