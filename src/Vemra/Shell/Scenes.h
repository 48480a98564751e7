#pragma once
// The three scenes of the application and its commands:
//  - the window "main" (MainWindow), opened at launch and reopened on demand;
//  - the system tray icon with its panel (MenuBarContentView), present for the
//    whole run;
//  - the settings window (SettingsWindow), opened by "Settings…".
// Every root gets the application's VemraEnvironment, so whichever is shown
// first runs the launch task. The windows carry the application's icon
// (AppIcon.h). Scenes lives on the main thread and must be destroyed before
// the VemraApp it was built from.
//
// Quitting: "Quit Vemra" (menu, tray, panel, Ctrl+Q), the termination signals
// handed to quitOnTerminationSignals(), and closing the main window while
// the desktop has no system tray all end the event loop the same way, so
// whatever waits for the application's end (a pending listing save, the usage
// counts) runs. The windows are not asked to close first: whatever is open (the
// first-run sheet, which refuses to close until its flow ends, a confirmation,
// a save panel in its own event loop, the settings window) goes with the
// application, and nothing in it counts as chosen. Ctrl+Q works whichever
// window of the application has the keyboard (AppCommands.h). A further signal
// joins the quit under way; only the same signal twice ends the process at once
// (TerminationSignals.h). With a tray, the closed window leaves Vemra in the
// tray; when that tray goes away, the main window comes back.
//
// The main window's frame is kept in the user defaults under "mainWindow.frame"
// (QWidget::saveGeometry) when it closes and when the application quits, and
// restored when it opens, fitted to the screens there are then; without a
// stored frame the window opens at its default size, shrunk to the screen.
#include "Vemra/Shell/SettingsWindow.h"
#include "Vemra/Shell/UpdaterService.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

namespace Vemra {

class AppCommands;
class MainWindow;
class MenuBarContent;
class MenuBarContentView;
class SystemTray;
class TerminationSignals;
class TrayAvailability;
class VemraApp;
struct VemraEnvironment;

class Scenes : public QObject {
    Q_OBJECT
public:
    static constexpr const char *frameKey = "mainWindow.frame";

    explicit Scenes(VemraApp &app, QObject *parent = nullptr);
    // With `tray` telling whether the desktop has a system tray (tests).
    Scenes(VemraApp &app, std::unique_ptr<TrayAvailability> tray, QObject *parent = nullptr);
    ~Scenes() override;

    // The application's environment, with the tray's availability.
    VemraEnvironment environment() const;

    // The normal quit path: "Quit Vemra".
    void requestQuit();
    // Routes the termination signals (SIGTERM, SIGINT, SIGHUP) into requestQuit().
    void quitOnTerminationSignals(TerminationSignals &source);
    TrayAvailability &trayAvailability() const { return *m_trayAvailability; }

    // Opens the main window (a new one when it was closed); with `activate` it
    // also comes to the front and takes the focus.
    MainWindow *openMainWindow(bool activate = true);
    MainWindow *mainWindow() const;

    // Opens the status panel next to `anchor` (screen coordinates).
    void showPanel(const QRect &anchor);
    // The tray icon's click: opens the panel at the icon, or closes it.
    void togglePanelAtTray();
    // The menu's "Show Status Panel": opens the panel under the main window's menu bar.
    void showPanelFromMenu();
    MenuBarContentView &panel() const { return *m_panel; }

    SettingsWindow *openSettings();
    SettingsWindow *settingsWindow() const;
    // The settings views' seam: what fills the settings tabs from the next
    // opening of the settings window on.
    void setSettingsTabFactory(SettingsTabFactory factory) { m_settingsTabs = std::move(factory); }

    AppCommands &commands() const { return *m_commands; }
    SystemTray &tray() const { return *m_tray; }

    void showAbout();
    void presentUpdateResult(const UpdateCheckResult &result);

private:
    // What "Quit Vemra" does.
    void quit();
    void endEventLoop();
    void mainWindowClosed();
    void trayAvailabilityChanged(bool available);
    void placeMainWindow(MainWindow *window);
    void saveMainWindowFrame();

    VemraApp &m_app;
    std::unique_ptr<TrayAvailability> m_trayAvailability;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<MenuBarContent> m_panelContent;
    std::unique_ptr<MenuBarContentView> m_panel;
    std::unique_ptr<SystemTray> m_tray;
    QPointer<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settings;
    SettingsTabFactory m_settingsTabs;
    QElapsedTimer m_panelHidden;
    bool m_quitting = false;
};

} // namespace Vemra
