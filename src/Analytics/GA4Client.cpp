/*
 * Turns analytics batches into JSON POST requests for the collection service. send() first makes a
 * session id from the clock when none exists and fails with invalidEndpoint when the configuration
 * yields no address. It then splits the events into chunks of 25, which makePayload() encodes and
 * post() sends one after another. post() waits for the reply while a detached deadline task may
 * abort it. A deadline abort, a status outside 200–299 or a transport failure each become an
 * AnalyticsError.
 */
#include "Analytics/GA4Client.h"

#include "Platform/Cancellation.h"
#include "Platform/Log.h"
#include "Platform/Wakeup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace Analytics {

namespace {

// Tabs and Unicode space separators count as blank; line breaks do not, so a value of just "\n"
// still has content.
bool isHorizontalSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// An empty string has no content, because all_of over an empty range is true.
bool hasContent(const QString &text) { return !std::all_of(text.begin(), text.end(), isHorizontalSpace); }

// The reply is deleted with deleteLater rather than delete, so the event loop destroys it and not
// code that may still be inside its signal.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Aborts `reply` once `seconds` have passed on `clock`, unless `token` is cancelled first.
QCoro::Task<void> abortAtDeadline(std::shared_ptr<Platform::Clock> clock, double seconds,
                                  Platform::CancellationToken token, QPointer<QNetworkReply> reply,
                                  std::shared_ptr<bool> timedOut) {
    // post() cancels the token once the reply has finished; the sleep then throws and the reply is
    // left untouched.
    try {
        co_await clock->sleep(seconds, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    // The QPointer is null if the reply was destroyed meanwhile, and an already finished reply is
    // never marked as timed out.
    if (reply && !reply->isFinished()) {
        *timedOut = true;
        reply->abort();
    }
}

} // namespace

QUrl GA4Configuration::collectionOrigin() { return QUrl(QStringLiteral("https://www.google-analytics.com")); }

bool GA4Configuration::isUsable() const { return hasContent(measurementID) && hasContent(apiSecret); }

std::optional<QUrl> GA4Configuration::endpoint(const QUrl &origin) const {
    if (!isUsable())
        return std::nullopt;
    QUrl url = origin;
    url.setPath(useDebugEndpoint ? QStringLiteral("/debug/mp/collect") : QStringLiteral("/mp/collect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("measurement_id"), QString::fromLatin1(QUrl::toPercentEncoding(measurementID)));
    query.addQueryItem(QStringLiteral("api_secret"), QString::fromLatin1(QUrl::toPercentEncoding(apiSecret)));
    url.setQuery(query);
    return url;
}

// m_ownSession is declared before m_session, so it exists when m_session takes its address; a
// passed-in session is not owned and has to outlive the client.
GA4MeasurementProtocolClient::GA4MeasurementProtocolClient(GA4Configuration configuration,
                                                           QNetworkAccessManager *session, QUrl origin,
                                                           std::shared_ptr<Platform::Clock> clock)
    : m_configuration(std::move(configuration)), m_ownSession(session ? nullptr : makeSession()),
      m_session(session ? session : m_ownSession.get()), m_origin(std::move(origin)),
      m_clock(clock ? std::move(clock) : Platform::Clock::system()) {}

GA4MeasurementProtocolClient::~GA4MeasurementProtocolClient() = default;

std::unique_ptr<QNetworkAccessManager> GA4MeasurementProtocolClient::makeSession() {
    // No disk cache and an in-memory cookie jar are the manager's defaults.
    auto session = std::make_unique<QNetworkAccessManager>();
    // 15 000 ms: a transfer that receives no bytes for that long is aborted, unless a request sets
    // its own value.
    session->setTransferTimeout(15'000);
    return session;
}

// For example, 1 700 000 000 999 ms gives "1700000000" and -1 500 ms gives "-1".
void GA4MeasurementProtocolClient::startSession(const QDateTime &at) {
    // Integer division cuts toward zero, also before 1970.
    m_sessionID = QString::number(at.toMSecsSinceEpoch() / 1000);
}

QCoro::Task<void> GA4MeasurementProtocolClient::startSession() {
    startSession(m_clock->now());
    co_return;
}

QCoro::Task<void> GA4MeasurementProtocolClient::send(QList<AnalyticsEvent> events) {
    // The session id is made on the first send, so events sent before any startSession() still
    // share one id.
    if (!m_sessionID)
        startSession(m_clock->now());
    co_await send(std::move(events), *m_sessionID);
}

QCoro::Task<void> GA4MeasurementProtocolClient::send(QList<AnalyticsEvent> events, QString sessionID) {
    const auto endpoint = m_configuration.endpoint(m_origin);
    if (!endpoint)
        throw AnalyticsError::invalidEndpoint();
    // For 60 events the requests carry 25, 25 and 10. An empty list posts nothing, but an unusable
    // configuration still throws first.
    for (qsizetype start = 0; start < events.size(); start += maximumEventsPerRequest)
        co_await post(makePayload(events.mid(start, maximumEventsPerRequest), sessionID), *endpoint);
}

QJsonObject GA4MeasurementProtocolClient::makePayload(const QList<AnalyticsEvent> &events,
                                                      const QString &sessionID) const {
    QJsonArray eventArray;
    for (const auto &event : events) {
        // The parameters are copied, so the caller's event keeps its own. Every event in the
        // payload gets the same session id and a fixed engagement time of 100 ms.
        AnalyticsParams params = event.params;
        params.insert(QStringLiteral("session_id"), sessionID);
        params.insert(QStringLiteral("engagement_time_msec"), 100);
        QJsonObject jsonParams;
        for (auto it = params.begin(); it != params.end(); ++it) {
            // The check runs per chunk, so earlier chunks may already be posted when a later one
            // throws.
            if (!it.value().isFinite())
                throw AnalyticsEncodingError();
            jsonParams.insert(it.key(), it.value().encode());
        }
        eventArray.append(QJsonObject{{QStringLiteral("name"), event.name}, {QStringLiteral("params"), jsonParams}});
    }
    const QJsonObject userProperties{
        {QStringLiteral("app_version"), QJsonObject{{QStringLiteral("value"), m_configuration.appVersion}}},
        {QStringLiteral("platform"), QJsonObject{{QStringLiteral("value"), m_configuration.platform}}},
    };
    return QJsonObject{
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("user_properties"), userProperties},
        {QStringLiteral("events"), eventArray},
    };
}

QCoro::Task<void> GA4MeasurementProtocolClient::post(QJsonObject payload, QUrl endpoint) {
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // This per-request transfer time-out takes the place of the session's 15 s default.
    request.setTransferTimeout(60'000);
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_session->post(request, body));
    // The transfer time-out only notices a server that falls silent; one that
    // trickles bytes is cut off by a deadline on the whole request.
    auto finished = Platform::Wakeup::make();
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [finished] { finished->fire(); });
    // A reply that finished before the connection was made would never signal again; firing here
    // keeps the await from hanging.
    if (reply->isFinished())
        finished->fire();
    Platform::CancellationSource deadline;
    auto timedOut = std::make_shared<bool>(false);
    // The task is not awaited: it runs alongside this one and sleeps until the deadline or until
    // it is cancelled below.
    abortAtDeadline(m_clock, requestDeadline, deadline.token(), reply.get(), timedOut);
    co_await *finished;
    // Stops the deadline task once the reply has finished, whether normally or through the task's
    // own abort.
    deadline.cancel();
    if (*timedOut)
        throw AnalyticsError::network(QStringLiteral("The request timed out."));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status decides even when Qt also reports an error, so a 404 becomes httpStatus(404) rather
    // than a network error.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299)
            co_return;
        qCCritical(Platform::Log::analytics()).noquote() << QStringLiteral("GA4 answered HTTP %1.").arg(code);
        throw AnalyticsError::httpStatus(code);
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The address carries the secret; keep it out of the readable text.
        QString text = reply->errorString();
        // Both the readable and the encoded form of the address may appear in the text; each is
        // replaced by the address without its query.
        text.replace(endpoint.toString(), endpoint.toString(QUrl::RemoveQuery));
        text.replace(QString::fromUtf8(endpoint.toEncoded()), endpoint.toString(QUrl::RemoveQuery));
        throw AnalyticsError::network(text);
    }
    throw AnalyticsError::network(QStringLiteral("Response was not an HTTP response."));
}

} // namespace Analytics
