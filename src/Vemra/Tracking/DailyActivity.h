#pragma once
// The two system hooks of the daily refresh, behind interfaces so that tests
// drive them on virtual time:
//
//  - BackgroundActivity: a repeating activity. The system calls the block with
//    a completion handler; the next run is not started before the handler of
//    the previous one was called. RepeatingTimerActivity is the implementation
//    of this platform: a timer on a Platform::Clock.
//  - WakeNotifier: tells its observers that the machine woke from sleep.
//    LogindWakeNotifier listens for logind's PrepareForSleep(false) on the
//    system bus; without a system bus or logind it simply never fires.
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace Vemra {

class BackgroundActivity {
public:
    using Completion = std::function<void()>;
    using Block = std::function<void(Completion)>;

    virtual ~BackgroundActivity() = default;
    virtual QString identifier() const = 0;
    // Schedules `block` to run every `interval` seconds (within `tolerance`),
    // for as long as the activity lives. A second call replaces the first.
    virtual void schedule(double interval, double tolerance, Block block) = 0;
};

class RepeatingTimerActivity final : public BackgroundActivity {
public:
    RepeatingTimerActivity(QString identifier, std::shared_ptr<Platform::Clock> clock);
    ~RepeatingTimerActivity() override;

    QString identifier() const override { return m_identifier; }
    void schedule(double interval, double tolerance, Block block) override;

private:
    QString m_identifier;
    std::shared_ptr<Platform::Clock> m_clock;
    std::unique_ptr<Platform::CancellationSource> m_running;
};

class WakeNotifier {
public:
    virtual ~WakeNotifier() = default;
    // Calls `onWake` on the main thread after every wake from sleep, while the
    // returned token lives.
    [[nodiscard]] virtual std::shared_ptr<void> addObserver(std::function<void()> onWake) = 0;
};

class LogindWakeNotifier final : public QObject, public WakeNotifier {
    Q_OBJECT
public:
    explicit LogindWakeNotifier(QObject *parent = nullptr);
    ~LogindWakeNotifier() override;

    std::shared_ptr<void> addObserver(std::function<void()> onWake) override;

private slots:
    void prepareForSleep(bool sleeping);

private:
    void notifyObservers();

    bool m_listening = false;
    std::uint64_t m_nextId = 1;
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> m_observers;
};

} // namespace Vemra
