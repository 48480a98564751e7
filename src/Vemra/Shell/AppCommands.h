#pragma once
// The application's commands, one QAction each, shared by the main window's
// menu, the tray icon's menu and the settings window (so the shortcuts work in
// every window):
//   "About Vemra"                            action.about
//   "Check for Updates…" (after About; enabled
//     while the update service can check)    action.checkForUpdates
//   "Settings…"  Ctrl+,                      action.settings
//   "Show Status Panel" (the tray panel, for
//     desktops without a system tray)        action.showPanel
//   "Quit Vemra"  Ctrl+Q                     action.quit
// The actions only emit; the scenes decide what happens.
//
// "Quit Vemra" is the application's, not a window's: its Ctrl+Q works in
// whichever window has the keyboard, a sheet, a confirmation, a save panel or
// an alert that blocks the window below it included. The action is an
// application shortcut and joins every window and dialog the application
// shows (a shortcut only fires through a window that no modal one blocks, and
// the one in front is never blocked); menus and other popups are left alone.
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace Vemra {

class UpdaterService;

class AppCommands : public QObject {
    Q_OBJECT
public:
    explicit AppCommands(UpdaterService &updater, QObject *parent = nullptr);

    QAction *about() const { return m_about; }
    QAction *checkForUpdates() const { return m_checkForUpdates; }
    QAction *settings() const { return m_settings; }
    QAction *showPanel() const { return m_showPanel; }
    QAction *quit() const { return m_quit; }

    // The application menu: About, Check for Updates…, Settings…, Show Status Panel, Quit Vemra.
    void fillApplicationMenu(QMenu *menu) const;
    // Makes the shortcuts work while `window` is active.
    void addShortcutsTo(QWidget *window) const;

protected:
    // Gives "Quit Vemra" to each window as it is shown.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *m_about;
    QAction *m_checkForUpdates;
    QAction *m_settings;
    QAction *m_showPanel;
    QAction *m_quit;
};

} // namespace Vemra
