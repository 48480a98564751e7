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

private:
    QAction *m_about;
    QAction *m_checkForUpdates;
    QAction *m_settings;
    QAction *m_showPanel;
    QAction *m_quit;
};

} // namespace Vemra
