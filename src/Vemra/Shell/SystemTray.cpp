/*
 * Keeps one tray icon and its context menu and turns the icon's activations into signals. The icon
 * is a child of this object. The menu is a widget and cannot have a QObject parent, so the
 * destructor deletes it. The menu mixes one local action with actions taken from AppCommands,
 * which it does not own.
 */
#include "Vemra/Shell/SystemTray.h"

#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Shell/AppIcon.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace Vemra {

SystemTray::SystemTray(const AppCommands &commands, QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu) {
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setIcon(trayIcon());
    // Using the icon as the connection's context ends the connection when the icon is destroyed.
    connect(&Appearance::shared(), &Appearance::schemeChanged, m_icon, [this] { m_icon->setIcon(trayIcon()); });
    m_icon->setToolTip(tr("Vemra"));

    m_menu->setObjectName(QStringLiteral("trayMenu"));
    QAction *open = m_menu->addAction(tr("Open Vemra"));
    open->setObjectName(QStringLiteral("trayMenu.open"));
    connect(open, &QAction::triggered, this, &SystemTray::openMainWindowRequested);
    m_menu->addAction(commands.showPanel());
    m_menu->addSeparator();
    m_menu->addAction(commands.settings());
    m_menu->addSeparator();
    m_menu->addAction(commands.quit());
    m_icon->setContextMenu(m_menu);

    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single click or double click asks for the panel. Context clicks open the menu,
        // and middle clicks do nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit panelRequested();
    });
    // Shown whether or not a tray exists now: a tray that appears later picks it up.
    m_icon->show();
}

// The icon is hidden before its context menu is deleted. The icon itself goes later, as a child,
// when the QObject base is destroyed.
SystemTray::~SystemTray() {
    m_icon->hide();
    delete m_menu;
}

bool SystemTray::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QRect SystemTray::iconGeometry() const { return m_icon->geometry(); }

} // namespace Vemra
