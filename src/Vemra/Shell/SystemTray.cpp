#include "Vemra/Shell/SystemTray.h"

#include "Vemra/Shell/AppCommands.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace Vemra {

namespace {

// The tray symbol, a rising line chart over two axes, drawn at the sizes trays ask for.
QIcon trayIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 24.0;
        QPen pen(QColor(0x2b, 0x2b, 0x2b), 2.0 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // A light halo keeps the symbol legible on dark and light trays alike.
        QPen halo(QColor(255, 255, 255, 200), 4.0 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPainterPath axes;
        axes.moveTo(3 * s, 3 * s);
        axes.lineTo(3 * s, 21 * s);
        axes.lineTo(21 * s, 21 * s);
        QPainterPath line;
        line.moveTo(6 * s, 16 * s);
        line.lineTo(11 * s, 11 * s);
        line.lineTo(14 * s, 14 * s);
        line.lineTo(20 * s, 6 * s);
        for (const QPen &p : {halo, pen}) {
            painter.setPen(p);
            painter.drawPath(axes);
            painter.drawPath(line);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

SystemTray::SystemTray(const AppCommands &commands, QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu) {
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setIcon(trayIcon());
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
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit panelRequested();
    });
    // Shown whether or not a tray exists now: a tray that appears later picks it up.
    m_icon->show();
}

SystemTray::~SystemTray() {
    m_icon->hide();
    delete m_menu;
}

bool SystemTray::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QRect SystemTray::iconGeometry() const { return m_icon->geometry(); }

} // namespace Vemra
