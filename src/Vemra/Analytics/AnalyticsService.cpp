#include "Vemra/Analytics/AnalyticsService.h"

#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Analytics/GA4Credentials.h"

#include "Analytics/AnalyticsQueue.h"
#include "Analytics/AnalyticsSink.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>

namespace Vemra {

AnalyticsService::AnalyticsService(std::optional<Analytics::GA4Configuration> configuration,
                                   Platform::UserDefaults &defaults, std::shared_ptr<Platform::Clock> clock,
                                   QUrl collectionOrigin, QObject *parent)
    : QObject(parent), m_defaults(defaults) {
    // A build without credentials has a configuration that is not usable; it
    // gets the null sink, so nothing is sent and no send ever fails.
    m_isConfigured = configuration && configuration->isUsable();
    std::shared_ptr<Analytics::AnalyticsSink> sink;
    if (m_isConfigured)
        sink = std::make_shared<Analytics::GA4MeasurementProtocolClient>(*configuration, nullptr,
                                                                         std::move(collectionOrigin), clock);
    else
        sink = std::make_shared<Analytics::NoAnalyticsSink>();

    // Only a stored Boolean true lets events in; the answer is read afresh at
    // every track and every send, and is false once the service has gone.
    std::weak_ptr<bool> alive = m_alive;
    Platform::UserDefaults *store = &m_defaults;
    auto isEnabled = [alive, store] {
        return !alive.expired() && store->storedBool(AnalyticsSettingsKeys::enabled).value_or(false);
    };

    m_queue = Analytics::AnalyticsQueue::create(std::move(sink), std::move(isEnabled), flushInterval, batchSize,
                                                std::move(clock));
    if (!m_isConfigured)
        qCInfo(Platform::Log::analytics()).noquote() << "No GA4 credentials, analytics stay off.";
}

AnalyticsService::~AnalyticsService() = default;

Analytics::GA4Configuration AnalyticsService::defaultConfiguration(Platform::UserDefaults &defaults) {
    const QString version = QCoreApplication::applicationVersion();
    return Analytics::GA4Configuration{
        QString::fromUtf8(GA4Credentials::measurementID),
        QString::fromUtf8(GA4Credentials::apiSecret),
        clientID(defaults),
        version.isEmpty() ? QStringLiteral("0") : version,
        platformName(),
        false,
    };
}

QString AnalyticsService::clientID(Platform::UserDefaults &defaults) {
    const QVariant stored = defaults.value(AnalyticsSettingsKeys::clientID);
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(AnalyticsSettingsKeys::clientID, made);
    return made;
}

QString AnalyticsService::platformName() {
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macos");
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("windows");
    return kernel;
}

void AnalyticsService::start() {
    if (!m_queue || m_didStart)
        return;
    setDidStart(true);
    // The session start is queued before "app_open", so the event opens the new session.
    m_queue->startSession();
    track(AnalyticsEventName::appOpen);
    if (!m_terminationObserver)
        m_terminationObserver = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                                        &AnalyticsService::flushForTermination);
}

void AnalyticsService::setEnabled(bool enabled) {
    m_defaults.setValue(AnalyticsSettingsKeys::promptShown, true);
    m_defaults.setValue(AnalyticsSettingsKeys::enabled, enabled);
    if (enabled) {
        setDidStart(false);
        start();
        track(AnalyticsEventName::settingsChanged,
              {{QStringLiteral("setting"), QStringLiteral("analytics")}, {QStringLiteral("value"), true}});
    } else if (m_queue) {
        // Events tracked before opting out never leave, even if the user opts
        // in again before the next send.
        m_queue->discardBuffered();
    }
}

void AnalyticsService::track(AnalyticsEventName name, const Analytics::AnalyticsParams &params) {
    if (m_queue)
        m_queue->track(wireName(name), params);
}

int AnalyticsService::bufferedCount() const { return m_queue ? m_queue->bufferedCount() : 0; }

void AnalyticsService::flushForTermination() {
    // Not awaited: the flush gets out only if the process lives long enough.
    if (m_queue)
        m_queue->flush();
}

void AnalyticsService::setDidStart(bool value) {
    if (m_didStart == value)
        return;
    m_didStart = value;
    emit didStartChanged();
}

} // namespace Vemra
