/*
 * Forms the store's four kinds of requests and sends each through one shared pipeline. Each public
 * operation builds its request, throwing invalidURL when none can be formed, then awaits send()
 * and hands the body to a parser. send() holds a gate slot while waitForTurn() reserves a start
 * time from the shared m_nextAllowedStart and data() performs one transfer. It then frees the slot
 * and retries 429 and 5xx answers after a back-off. AppStoreKey supplies one process-wide client.
 */
#include "AppStoreClient/AppStoreClient.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Platform/Log.h"
#include "Platform/NetworkSession.h"
#include "Platform/Wakeup.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cctype>

namespace AppStoreClient {

using Platform::CancellationToken;

// ---- hosts ---------------------------------------------------------------

AppStoreHosts AppStoreHosts::standard() {
    return {QUrl(QStringLiteral("https://search.itunes.apple.com")), QUrl(QStringLiteral("https://itunes.apple.com"))};
}

AppStoreHosts AppStoreHosts::fromEnvironment() {
    AppStoreHosts hosts = standard();
    // An unset or empty variable keeps the standard host. A value without scheme or host is not
    // checked here; it later makes makeRequest() return nothing, so the operation throws
    // invalidURL.
    if (const QString search = qEnvironmentVariable("VEMRA_APPSTORE_SEARCH_URL"); !search.isEmpty())
        hosts.search = QUrl(search);
    if (const QString lookup = qEnvironmentVariable("VEMRA_APPSTORE_LOOKUP_URL"); !lookup.isEmpty())
        hosts.lookup = QUrl(lookup);
    return hosts;
}

// ---- requests ------------------------------------------------------------

namespace {

using QueryItems = QList<QPair<QString, QString>>;

// The host's base address with `path` appended and every query value
// percent-encoded, so that '+', '&', '=', '#' and non-ASCII text arrive as given.
std::optional<QNetworkRequest> makeRequest(const QUrl &host, const char *path, const QueryItems &items) {
    // A relative value such as "/search" has neither a scheme nor a host, so it yields no request.
    if (!host.isValid() || host.scheme().isEmpty() || host.host().isEmpty())
        return std::nullopt;
    QUrl url = host;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QLatin1String(path));
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // For example, the term "a+b&c" becomes "term=a%2Bb%26c", so the server cannot read '+' as
        // a space or '&' as a new item.
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // In strict mode anything malformed makes the URL invalid, which the check below catches,
    // instead of being silently corrected.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    url.setFragment(QString());
    if (!url.isValid())
        return std::nullopt;
    QNetworkRequest request(url);
    // The answer is always fetched from the network and never stored, so repeated queries see
    // fresh answers.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(AppStoreClient::transferTimeoutMs);
    return request;
}

// Only the search host's two requests get these headers; lookup and app search pass the storefront
// as a country code instead.
void addStoreHeaders(QNetworkRequest &request, const Storefront &storefront) {
    for (const auto &[name, value] : AppStoreClient::storeHeaders(storefront))
        request.setRawHeader(name, value);
}

} // namespace

QList<QPair<QByteArray, QByteArray>> AppStoreClient::storeHeaders(const Storefront &storefront) {
    return {
        {"X-Apple-Store-Front", storefront.storefrontID().toUtf8() + ",29"},
        {"Accept-Language", storefront.locale().toUtf8()},
        {"User-Agent", userAgent},
    };
}

std::optional<QNetworkRequest> AppStoreClient::searchPageRequest(const QString &term,
                                                                 const Storefront &storefront) const {
    auto request = makeRequest(m_hosts.search, searchPagePath,
                               {{"clientApplication", "Software"}, {"media", "software"}, {"term", term}});
    if (request)
        addStoreHeaders(*request, storefront);
    return request;
}

std::optional<QNetworkRequest> AppStoreClient::hintsRequest(const QString &term, const Storefront &storefront) const {
    auto request = makeRequest(m_hosts.search, hintsPath, {{"clientApplication", "Software"}, {"term", term}});
    if (request)
        addStoreHeaders(*request, storefront);
    return request;
}

std::optional<QNetworkRequest> AppStoreClient::lookupRequest(qint64 id, const Storefront &storefront) const {
    return makeRequest(m_hosts.lookup, lookupPath, {{"id", QString::number(id)}, {"country", storefront.code()}});
}

std::optional<QNetworkRequest> AppStoreClient::appSearchRequest(const QString &term, const Storefront &storefront,
                                                                qint64 limit) const {
    return makeRequest(m_hosts.lookup, appSearchPath,
                       {{"term", term},
                        {"entity", "software"},
                        {"country", storefront.code()},
                        {"limit", QString::number(limit)}});
}

// For example, "120" gives 120, "1.5" gives 1.5 and "-3" gives -3, which send() then ignores; "
// 120" and "120s" give nothing.
std::optional<double> AppStoreClient::parseRetryAfter(const QByteArray &value) {
    // QByteArray::toDouble reads C-locale numbers whatever the process locale,
    // but forgives blanks around the number, which must not count here.
    if (value.isEmpty() || std::isspace(static_cast<unsigned char>(value.front()))
        || std::isspace(static_cast<unsigned char>(value.back())))
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// ---- the client ----------------------------------------------------------

AppStoreClient::AppStoreClient(QNetworkAccessManager &session, double minimumInterval, qint64 maxRetries,
                               qint64 maxConcurrentRequests, std::shared_ptr<Platform::Clock> clock,
                               AppStoreHosts hosts)
    : m_session(session),
      m_minimumInterval(minimumInterval),
      m_maxRetries(maxRetries),
      m_maxConcurrentRequests(std::max<qint64>(1, maxConcurrentRequests)),
      m_gate(m_maxConcurrentRequests),
      m_clock(clock ? std::move(clock) : Platform::Clock::system()),
      m_hosts(std::move(hosts)) {}

QCoro::Task<SearchRanking> AppStoreClient::ranking(QString term, Storefront storefront, CancellationToken token) {
    auto request = searchPageRequest(term, storefront);
    if (!request)
        throw AppStoreClientError::invalidURL();
    const QByteArray body = co_await send(*request, token);
    const QDateTime fetchedAt = m_clock->now();
    co_return SearchRankingParser::parse(body, term, storefront, fetchedAt);
}

QCoro::Task<QStringList> AppStoreClient::hints(QString term, Storefront storefront, CancellationToken token) {
    auto request = hintsRequest(term, storefront);
    if (!request)
        throw AppStoreClientError::invalidURL();
    const QByteArray body = co_await send(*request, token);
    co_return SearchHintsParser::parse(body);
}

QCoro::Task<std::optional<AppSummary>> AppStoreClient::lookup(qint64 id, Storefront storefront,
                                                              CancellationToken token) {
    auto request = lookupRequest(id, storefront);
    if (!request)
        throw AppStoreClientError::invalidURL();
    const QByteArray body = co_await send(*request, token);
    const QList<AppSummary> listings = ITunesResultsParser::parse(body);
    // No listing gives nothing; when there are several, only the first is returned.
    if (listings.isEmpty())
        co_return std::nullopt;
    co_return listings.front();
}

QCoro::Task<QList<AppSummary>> AppStoreClient::searchApps(QString term, Storefront storefront, qint64 limit,
                                                          CancellationToken token) {
    // The same clamped limit is sent and enforced: any extra results the server returns are
    // trimmed below.
    limit = std::max<qint64>(0, limit);
    auto request = appSearchRequest(term, storefront, limit);
    if (!request)
        throw AppStoreClientError::invalidURL();
    const QByteArray body = co_await send(*request, token);
    QList<AppSummary> listings = ITunesResultsParser::parse(body);
    if (listings.size() > limit)
        listings.resize(qsizetype(limit));
    co_return listings;
}

QCoro::Task<QByteArray> AppStoreClient::send(QNetworkRequest request, CancellationToken token) {
    qint64 retries = 0;
    for (;;) {
        // The slot is taken again on every attempt, so a retry queues behind other requests.
        co_await m_gate.acquire(token);
        Answer answer;
        try {
            co_await waitForTurn(token);
            answer = co_await data(request, token);
        } catch (...) {
            m_gate.release();
            throw;
        }
        // The slot goes back before any back-off: others go on meanwhile.
        m_gate.release();

        const int status = answer.status;
        if (status >= 200 && status <= 299)
            co_return answer.body;
        // Other statuses, such as 404, fail at once without a retry.
        const bool retryable = status == 429 || (status >= 500 && status <= 599);
        if (!retryable)
            throw AppStoreClientError::httpStatus(status);

        // retries counts repeats after the first try. With m_maxRetries 3 a request makes at most
        // four transfers; with 0 or less it makes one.
        if (retries < m_maxRetries) {
            ++retries;
            const std::optional<double> retryAfter = answer.retryAfter;
            // Retry-After wins when present and not negative: "10" waits 10 s and "1000" waits 300
            // s. Otherwise the wait doubles: 2, 4, 8 s, and on the ninth retry 2^9 = 512 is capped
            // to 300 s.
            const double delay = retryAfter && *retryAfter >= 0
                                     ? std::min(*retryAfter, maximumBackoff)
                                     : std::min(std::pow(2.0, double(retries)), maximumBackoff);
            qCCritical(Platform::Log::appStore()).noquote()
                << QString::asprintf("HTTP %lld from App Store, retrying in %fs (attempt %lld of %lld).",
                                     static_cast<long long>(status), delay, static_cast<long long>(retries),
                                     static_cast<long long>(m_maxRetries));
            // No slot is held while sleeping; cancellation here ends send() with the token's
            // error.
            co_await m_clock->sleep(delay, token);
            continue;
        }
        // Once retries run out, 429 and 503 become rateLimited errors carrying the last
        // Retry-After value; 500, 502 and the other statuses stay httpStatus errors.
        if (status == 429 || status == 503)
            throw AppStoreClientError::rateLimited(answer.retryAfter);
        throw AppStoreClientError::httpStatus(status);
    }
}

QCoro::Task<void> AppStoreClient::waitForTurn(CancellationToken token) {
    token.throwIfCancelled();
    const double now = m_clock->uptime();
    // Example with an interval of 0.25: a first call at uptime 10 starts at once and reserves
    // 10.25 plus jitter. A second call at 10.01 gets that start time and sleeps about 0.24 s.
    const double start = m_nextAllowedStart >= now ? m_nextAllowedStart : now;
    const double jitter = QRandomGenerator::global()->bounded(0.02);
    // Reserved before waiting, so concurrent requests take successive start times.
    m_nextAllowedStart = start + m_minimumInterval + jitter;
    if (start - now > 0)
        co_await m_clock->sleep(start - now, token);
}

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<AppStoreClient::Answer> AppStoreClient::data(QNetworkRequest request, CancellationToken token) {
    token.throwIfCancelled();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_session.get(request));
    auto finished = Platform::Wakeup::make();
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [finished] { finished->fire(); });
    // The guard follows the reply's lifetime, so a cancellation arriving after the reply is gone
    // aborts nothing.
    QPointer<QNetworkReply> guard(reply.get());
    auto registration = token.onCancel([finished, guard] {
        // fire(true) makes the await below throw CancellationError, and the abort ends the
        // transfer in flight.
        finished->fire(true);
        if (guard)
            guard->abort();
    });
    // A reply that finished before the connection was made would not signal again; firing here
    // keeps the await from hanging.
    if (reply->isFinished())
        finished->fire();
    co_await *finished;   // throws CancellationError when cancelled

    // An HTTP status decides whenever one arrived: Qt also reports answers such
    // as 400, 407 or 418 as protocol or proxy errors. Without a status, or when
    // a successful answer broke off, the connection failed.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const bool successful = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    // Examples: a 404 with a content error returns an Answer with status 404. A 200 cut off by a
    // closed connection and a host lookup failure with no status both become network errors.
    if (error != QNetworkReply::NoError && (!status.isValid() || successful)) {
        if (error == QNetworkReply::OperationCanceledError)   // only the time-out aborts it here
            throw AppStoreClientError::network(QStringLiteral("The request timed out."));
        throw AppStoreClientError::network(reply->errorString());
    }
    // There is no error and yet no status: the transfer ended without an HTTP answer.
    if (!status.isValid())
        throw AppStoreClientError::invalidResponse(QStringLiteral("Response was not an HTTP response."));

    Answer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    if (reply->hasRawHeader("Retry-After"))
        answer.retryAfter = parseRetryAfter(reply->rawHeader("Retry-After"));
    co_return answer;
}

// ---- the environment's client --------------------------------------------

std::shared_ptr<AppStoreSearching> AppStoreKey::defaultValue() {
    // The client is a function-local static: it is built on the first call, built only once even
    // when calls race, and kept until the process ends.
    static const std::shared_ptr<AppStoreSearching> client = std::make_shared<AppStoreClient>(
        Platform::sharedNetworkSession(), 0.25, 3, 4, Platform::Clock::system(), AppStoreHosts::fromEnvironment());
    return client;
}

} // namespace AppStoreClient
