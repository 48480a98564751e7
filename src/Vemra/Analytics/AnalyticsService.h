#pragma once
// The application's one front door to usage analytics.
//
// It owns the analytics queue and, through it, the GA4 client (or the null
// sink when the build has no usable credentials). Nothing leaves the machine
// unless the user default "analyticsEnabled" holds the Boolean true. The
// service records the opt-in, keeps the installation's client id
// ("analyticsClientID"), starts usage sessions and flushes when the
// application quits. Main thread only.
#include "Vemra/Analytics/AnalyticsEventName.h"
#include "Vemra/Analytics/KeywordsAddedEvent.h"

#include "Analytics/AnalyticsEvent.h"
#include "Analytics/GA4Client.h"

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace Analytics {
class AnalyticsQueue;
}

namespace Vemra {

class AnalyticsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool didStart READ didStart NOTIFY didStartChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)

public:
    static constexpr double flushInterval = 10.0;
    static constexpr int batchSize = 20;

    // Without a usable configuration the events go to the null sink. `defaults`
    // must outlive the service; `clock` drives the flush timer and session ids;
    // `collectionOrigin` is where the GA4 client sends (tests: a local server).
    explicit AnalyticsService(std::optional<Analytics::GA4Configuration> configuration,
                              Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                              std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(),
                              QUrl collectionOrigin = Analytics::GA4Configuration::collectionOrigin(),
                              QObject *parent = nullptr);
    ~AnalyticsService() override;

    // The build's credentials, this installation's client id, the application
    // version ("0" when unknown) and this platform's name.
    static Analytics::GA4Configuration defaultConfiguration(
        Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    // The stored client id; a new upper-case UUID is made and stored when none is.
    static QString clientID(Platform::UserDefaults &defaults = Platform::UserDefaults::standard());
    // "linux", "macos", "windows", or the kernel's own name elsewhere.
    static QString platformName();

    // Starts a usage session and tracks "app_open" once per launch (and again
    // after each opt-in); installs the quit-time flush.
    void start();
    // Records the answer to the opt-in question. Opting in starts a fresh
    // session; opting out drops whatever is still buffered.
    void setEnabled(bool enabled);
    // Hands one event to the queue; returns at once.
    void track(AnalyticsEventName name, const Analytics::AnalyticsParams &params = {});
    void track(const UsageEvent &event) { track(event.name, event.params); }

    bool didStart() const { return m_didStart; }
    bool isConfigured() const { return m_isConfigured; }
    bool hasTerminationObserver() const { return bool(m_terminationObserver); }
    int bufferedCount() const;

public slots:
    // Starts a final flush without waiting for it (the application is quitting).
    void flushForTermination();

signals:
    void didStartChanged();

private:
    void setDidStart(bool value);

    Platform::UserDefaults &m_defaults;
    std::shared_ptr<Analytics::AnalyticsQueue> m_queue;
    QMetaObject::Connection m_terminationObserver;
    bool m_didStart = false;
    bool m_isConfigured = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
