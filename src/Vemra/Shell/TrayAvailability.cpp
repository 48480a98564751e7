/*
 * Keeps a cached answer to whether a tray is shown. recheck() asks the probe again and emits only
 * when the answer differs from the cache. Three triggers call it: changes of the D-Bus service
 * name (deferred by one event-loop turn), the watcher's host signals, and, in the desktop
 * constructor only, a poll timer. The probe constructor makes no timer and no bus watch, so only
 * explicit recheck() calls move its answer.
 */
#include "Vemra/Shell/TrayAvailability.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <QTimer>

namespace Vemra {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayAvailability::TrayAvailability(QObject *parent)
    : QObject(parent), m_probe([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    // The first answer is stored without emitting availabilityChanged.
    m_available = m_probe();
    m_poll = new QTimer(this);
    m_poll->setInterval(followIntervalMs);
    // A 5 s poll needs no precision, so the coarsest timer type is enough.
    m_poll->setTimerType(Qt::VeryCoarseTimer);
    connect(m_poll, &QTimer::timeout, this, &TrayAvailability::recheck);
    // The timer is built but not started; setFollowing(true) starts it.
    watchSessionBus();
}

TrayAvailability::TrayAvailability(Probe probe, QObject *parent) : QObject(parent), m_probe(std::move(probe)) {
    m_available = m_probe();
}

void TrayAvailability::watchSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the poll can notice changes.
    if (!bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(watcherService, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    // Asked once the bus has delivered the change to everybody (Qt's own tray code included).
    const auto later = [this] { QTimer::singleShot(0, this, &TrayAvailability::recheck); };
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, later);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, later);
    // Connected with the SLOT macro because QDBusConnection::connect takes a string-based slot;
    // recheck is declared as a public slot for that.
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(watcherService, watcherPath, watcherService, QString::fromLatin1(signal), this, SLOT(recheck()));
}

void TrayAvailability::setFollowing(bool following) {
    // With the probe constructor m_poll stays null, so following is a no-op.
    if (!m_poll)
        return;
    // Starting only when inactive avoids restarting the interval, which would push back the next
    // check on repeated calls.
    if (following && !m_poll->isActive())
        m_poll->start();
    else if (!following)
        m_poll->stop();
}

void TrayAvailability::recheck() {
    const bool available = m_probe();
    if (available == m_available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

} // namespace Vemra
