#pragma once
// The GA4 Measurement Protocol client: the production analytics sink. It turns
// batches of cleaned events into JSON POST requests to the collection service
// and keeps the usage-session id the service needs in every event.
#include "Analytics/AnalyticsSink.h"

#include "Platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace Analytics {

struct GA4Configuration {
    QString measurementID;
    QString apiSecret;
    QString clientID;
    QString appVersion;
    QString platform;
    bool useDebugEndpoint = false;

    // The real collection service's origin.
    static QUrl collectionOrigin();

    // Both the measurement id and the secret keep a character after horizontal
    // white space is trimmed from their ends.
    bool isUsable() const;
    // "<origin>/mp/collect" (or "/debug/mp/collect") with the query
    // "measurement_id" then "api_secret"; none when not usable. The address
    // carries the secret: it is never logged.
    std::optional<QUrl> endpoint(const QUrl &origin = collectionOrigin()) const;
};

// A parameter that has no JSON form (a NaN or infinite double).
struct AnalyticsEncodingError : std::runtime_error {
    AnalyticsEncodingError() : std::runtime_error("An event parameter is not a finite number.") {}
};

class GA4MeasurementProtocolClient final : public AnalyticsSink {
public:
    static constexpr int maximumEventsPerRequest = 25;
    // Seconds one request may take in all, on the client's clock.
    static constexpr double requestDeadline = 60;

    // Without `session` the client makes its own (makeSession()). `origin` is
    // the collection service's origin (tests aim it at a local server); the
    // session id of startSession() is taken from `clock`.
    explicit GA4MeasurementProtocolClient(GA4Configuration configuration, QNetworkAccessManager *session = nullptr,
                                          QUrl origin = GA4Configuration::collectionOrigin(),
                                          std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());
    ~GA4MeasurementProtocolClient() override;

    // A session that keeps nothing on disk, with a 15 s transfer time-out.
    static std::unique_ptr<QNetworkAccessManager> makeSession();

    const GA4Configuration &configuration() const { return m_configuration; }
    std::optional<QString> sessionID() const { return m_sessionID; }

    // The whole seconds since 1970 (cut toward zero) become the session id.
    void startSession(const QDateTime &at);
    QCoro::Task<void> startSession() override;

    // Sends under the current session id (making one first when there is none).
    QCoro::Task<void> send(QList<AnalyticsEvent> events) override;
    // Posts the events in requests of at most 25, in order; the first failing
    // request ends the call with its error and the later ones are not sent. A
    // request still running requestDeadline seconds after it started fails as
    // a network error.
    QCoro::Task<void> send(QList<AnalyticsEvent> events, QString sessionID);

    QJsonObject makePayload(const QList<AnalyticsEvent> &events, const QString &sessionID) const;

private:
    QCoro::Task<void> post(QJsonObject payload, QUrl endpoint);

    GA4Configuration m_configuration;
    std::unique_ptr<QNetworkAccessManager> m_ownSession;
    QNetworkAccessManager *m_session;
    QUrl m_origin;
    std::shared_ptr<Platform::Clock> m_clock;
    std::optional<QString> m_sessionID;
};

} // namespace Analytics
