#pragma once
// Whether the desktop shows tray icons now, followed while Vemra runs.
//
// The answer is Qt's (QSystemTrayIcon::isSystemTrayAvailable()): a
// StatusNotifierItem host on the session bus or an XEmbed tray on the X
// screen. It is asked again when the bus name "org.kde.StatusNotifierWatcher"
// comes or goes or its watcher announces or loses a host, and, while
// following (setFollowing), every few seconds, for the X trays that say
// nothing on the bus. availabilityChanged() reports each change of the answer.
//
// Tests hand in a probe of their own and call recheck() after changing what it
// answers. Main thread only.
#include <QObject>

#include <functional>

class QTimer;

namespace Vemra {

class TrayAvailability : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<bool()>;

    // With the desktop's probe, followed as described above.
    explicit TrayAvailability(QObject *parent = nullptr);
    // With `probe`, asked at construction and at each recheck(); nothing is followed.
    explicit TrayAvailability(Probe probe, QObject *parent = nullptr);

    static constexpr int followIntervalMs = 5'000;

    bool isAvailable() const { return m_available; }
    // Asks again every followIntervalMs while on (desktop probe only).
    void setFollowing(bool following);

public slots:
    // Asks the probe again; emits availabilityChanged() when the answer differs.
    void recheck();

signals:
    void availabilityChanged(bool available);

private:
    void watchSessionBus();

    Probe m_probe;
    bool m_available = false;
    QTimer *m_poll = nullptr;   // desktop probe only
};

} // namespace Vemra
