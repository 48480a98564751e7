/*
 * Implements the timer-driven background activity and the logind-based wake notifier. schedule()
 * starts a repeat coroutine bound to a fresh cancellation source; the coroutine sleeps, runs the
 * block, waits for its completion, then sleeps again, and stops when the source is cancelled. The
 * notifier keeps observers in a shared map that each registration refers to weakly, so a
 * registration may outlive the notifier.
 */
#include "Vemra/Tracking/DailyActivity.h"

#include "Platform/Log.h"
#include "Platform/Wakeup.h"

#include <QDBusConnection>
#include <qcoro/qcorotask.h>

namespace Vemra {

namespace {

QCoro::Task<void> repeat(std::shared_ptr<Platform::Clock> clock, double interval,
                         BackgroundActivity::Block block, Platform::CancellationToken token) {
    try {
        for (;;) {
            // Cancellation raises CancellationError from the sleep or from the wait, leaving the
            // loop; the catch ends the task quietly.
            co_await clock->sleep(interval, token);
            auto finished = Platform::Wakeup::make();
            auto registration = finished->cancelWith(token);
            // The completion holds the shared pointer, keeping the wakeup alive as long as the
            // block keeps its completion.
            block([finished] { finished->fire(); });
            co_await *finished;
        }
    } catch (const Platform::CancellationError &) {
        // The activity went away.
    }
}

} // namespace

RepeatingTimerActivity::RepeatingTimerActivity(QString identifier, std::shared_ptr<Platform::Clock> clock)
    : m_identifier(std::move(identifier)), m_clock(std::move(clock)) {}

RepeatingTimerActivity::~RepeatingTimerActivity() {
    if (m_running)
        m_running->cancel();
}

void RepeatingTimerActivity::schedule(double interval, double /*tolerance*/, Block block) {
    // The tolerance lets the system batch wake-ups; a plain timer has no use for it.
    if (m_running)
        m_running->cancel();
    // A fresh source for each call; cancelling the previous one ends its loop, so only the latest
    // block keeps repeating.
    m_running = std::make_unique<Platform::CancellationSource>();
    repeat(m_clock, interval, std::move(block), m_running->token());
}

LogindWakeNotifier::LogindWakeNotifier(QObject *parent)
    : QObject(parent), m_observers(std::make_shared<std::map<std::uint64_t, std::function<void()>>>()) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        m_listening = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                  this, SLOT(prepareForSleep(bool)));
    }
}

LogindWakeNotifier::~LogindWakeNotifier() {
    if (m_listening)
        QDBusConnection::systemBus().disconnect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
}

namespace {

// The token of one registration: a real object, so that holding it reads as
// registered; dropping it unregisters.
struct WakeRegistration {
    std::weak_ptr<std::map<std::uint64_t, std::function<void()>>> observers;
    std::uint64_t id = 0;
    ~WakeRegistration() {
        // When the notifier is gone its map is too, and there is nothing to erase.
        if (auto map = observers.lock())
            map->erase(id);
    }
};

} // namespace

std::shared_ptr<void> LogindWakeNotifier::addObserver(std::function<void()> onWake) {
    const auto id = m_nextId++;
    m_observers->emplace(id, std::move(onWake));
    auto registration = std::make_shared<WakeRegistration>();
    registration->observers = m_observers;
    registration->id = id;
    return registration;
}

void LogindWakeNotifier::prepareForSleep(bool sleeping) {
    // logind sends PrepareForSleep(true) before suspending and false after resuming, so only false
    // counts as a wake.
    if (!sleeping)
        notifyObservers();
}

void LogindWakeNotifier::notifyObservers() {
    // Because the copy is taken first, an observer removed during this round is still called once.
    const auto observers = *m_observers;   // an observer may unregister while we call
    for (const auto &entry : observers)
        entry.second();
}

} // namespace Vemra
