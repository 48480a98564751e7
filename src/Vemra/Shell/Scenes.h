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
class VemraApp;

class Scenes : public QObject {
    Q_OBJECT
public:
    explicit Scenes(VemraApp &app, QObject *parent = nullptr);
    ~Scenes() override;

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
    MenuBarContent &panelContent() const { return *m_panelContent; }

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
    VemraApp &m_app;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<MenuBarContent> m_panelContent;
    std::unique_ptr<MenuBarContentView> m_panel;
    std::unique_ptr<SystemTray> m_tray;
    QPointer<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settings;
    SettingsTabFactory m_settingsTabs;
    QElapsedTimer m_panelHidden;
};

} // namespace Vemra
