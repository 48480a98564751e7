#pragma once
// Vemra's icon in the system tray (the symbol "chart.line.uptrend.xyaxis",
// redrawn when the colour scheme changes). Clicking it asks for the status panel; its
// context menu offers the panel, the main window, the settings and quitting.
// Where the desktop has no tray the icon simply never appears; the main
// window's "Show Status Panel" opens the panel instead.
#include <QObject>
#include <QRect>

class QMenu;
class QSystemTrayIcon;

namespace Vemra {

class AppCommands;

class SystemTray : public QObject {
    Q_OBJECT
public:
    SystemTray(const AppCommands &commands, QObject *parent = nullptr);
    ~SystemTray() override;

    // Whether the desktop currently shows tray icons.
    static bool isAvailable();
    // Where the icon is on screen; an empty rectangle when the desktop does not say.
    QRect iconGeometry() const;
    QSystemTrayIcon *icon() const { return m_icon; }

signals:
    // The user clicked the icon (the panel toggles).
    void panelRequested();
    void openMainWindowRequested();

private:
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
};

} // namespace Vemra
