/*
 * Runs at most one update check at a time. checkForUpdates sends a GET for the feed on the shared
 * network session and keeps the reply in m_reply, so canCheckForUpdates reports false until it
 * ends; a size guard watches the reply as data arrives. When the reply finishes, finish tests the
 * size cap, the network error, the HTTP status and the final address, in that order, before
 * evaluate reads the body. It then announces availability again and emits checkFinished. evaluate
 * is static and uses no network state.
 */
#include "Vemra/Shell/FeedUpdateBackend.h"

#include "Vemra/Shell/UpdateFeed.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVersionNumber>

namespace Vemra {

namespace {

Q_LOGGING_CATEGORY(updates, "com.velquarisoft.Vemra.updates")

bool isLoopback(const QUrl &url) {
    // Only the name localhost or a literal loopback address passes; any other host name is not
    // resolved, so QHostAddress is null for it and the test fails.
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A version text made of numbers only ("1.2", "1.2.0"), nothing else.
std::optional<QVersionNumber> strictVersion(const QString &text) {
    // fromString stops at the first character it cannot read and reports that index in suffix.
    // Requiring the index to equal the length rejects "1.2beta" (suffix 3 of 7), which would
    // otherwise pass as 1.2. Empty text gives a null version and is rejected.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    if (version.isNull() || suffix != text.size())
        return std::nullopt;
    return version;
}

UpdateCheckResult failure(const QString &currentVersion, const QString &detail) {
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.currentVersion = currentVersion;
    result.detail = detail;
    return result;
}

} // namespace

FeedUpdateBackend::FeedUpdateBackend(QUrl feed, QNetworkAccessManager &session, QString currentVersion,
                                     QObject *parent)
    : UpdateBackend(parent), m_feed(std::move(feed)), m_session(session), m_currentVersion(std::move(currentVersion)) {
    // Checked once here. An unusable feed leaves canCheckForUpdates false for the backend's whole
    // lifetime.
    m_feedUsable = isAcceptableFeedURL(m_feed);
}

FeedUpdateBackend::~FeedUpdateBackend() {
    if (m_reply)
        m_reply->abort();
}

std::unique_ptr<UpdateBackend> FeedUpdateBackend::makeDefault(QNetworkAccessManager &session) {
    return std::make_unique<FeedUpdateBackend>(QUrl(QString::fromUtf8(UpdateFeed::address)), session,
                                               QCoreApplication::applicationVersion());
}

bool FeedUpdateBackend::isAcceptableFeedURL(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url));
}

void FeedUpdateBackend::start() {
    // Only logs. An empty feed is an informational note and a non-empty unusable one is critical;
    // neither changes any state.
    if (m_feed.isEmpty())
        qCInfo(updates).noquote() << QStringLiteral("No update feed is configured; the update check is off.");
    else if (!m_feedUsable)
        qCCritical(updates).noquote() << QStringLiteral("The update feed address is not HTTPS: %1")
                                              .arg(m_feed.toDisplayString());
}

bool FeedUpdateBackend::canCheckForUpdates() const { return m_feedUsable && !m_reply; }

void FeedUpdateBackend::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    QNetworkRequest request(m_feed);
    // This policy refuses an HTTPS-to-HTTP redirect. finish still checks the final URL, because an
    // HTTP redirect away from a loopback feed is not refused here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_session.get(request);
    m_reply = reply;
    m_tooLarge = false;
    // Nothing beyond the cap is kept: a larger answer is cut off where it shows.
    reply->setReadBufferSize(maxFeedBytes + 1);
    // Runs on new headers and on each arrival. An announced Content-Length over the cap, or more
    // than the cap buffered, sets m_tooLarge and aborts the reply, at most once. A missing header
    // reads as 0, so then only the buffered count can trip it.
    const auto guard = [this, reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!m_tooLarge && (announced > maxFeedBytes || reply->bytesAvailable() > maxFeedBytes)) {
            m_tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, guard);
    connect(reply, &QNetworkReply::readyRead, this, guard);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    // Emitted after m_reply is set, so a listener that reads canCheckForUpdates sees false.
    emit canCheckForUpdatesChanged(false);
}

void FeedUpdateBackend::finish(QNetworkReply *reply) {
    // deleteLater keeps the reply readable for the rest of this call. Clearing m_reply first makes
    // canCheckForUpdates true again before either signal goes out.
    reply->deleteLater();
    m_reply = nullptr;
    UpdateCheckResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size test comes first because the abort of an oversized reply also sets an error, which
    // would hide the cause. The bytesAvailable test also catches a reply that finished before the
    // guard saw it.
    if (m_tooLarge || reply->bytesAvailable() > maxFeedBytes)
        result = failure(m_currentVersion, QStringLiteral("The feed's answer is larger than %1 bytes.").arg(maxFeedBytes));
    else if (reply->error() != QNetworkReply::NoError)
        result = failure(m_currentVersion, reply->errorString());
    else if (status < 200 || status > 299)
        result = failure(m_currentVersion, QStringLiteral("HTTP %1").arg(status));
    else if (!isAcceptableFeedURL(reply->url()))
        result = failure(m_currentVersion, QStringLiteral("The feed was redirected to an address that is not HTTPS."));
    else
        result = evaluate(reply->readAll(), m_currentVersion);
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        qCCritical(updates).noquote() << QStringLiteral("Update check failed: %1").arg(result.detail);
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    emit checkFinished(result);
}

UpdateCheckResult FeedUpdateBackend::evaluate(const QByteArray &body, const QString &currentVersion) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(currentVersion, QStringLiteral("The feed is not a JSON object."));
    const QJsonObject feed = document.object();
    // A missing or non-string version reads as empty, which strictVersion rejects.
    const QString latestText = feed.value(QLatin1String("version")).toString();
    const auto latest = strictVersion(latestText);
    if (!latest)
        return failure(currentVersion, QStringLiteral("The feed has no readable version."));
    const auto current = strictVersion(currentVersion);
    if (!current)
        return failure(currentVersion, QStringLiteral("The running version is unknown."));

    UpdateCheckResult result;
    result.currentVersion = currentVersion;
    // Keeps the feed's text as written, not the parsed number.
    result.latestVersion = latestText;
    if (QVersionNumber::compare(*latest, *current) <= 0) {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
        return result;
    }
    const QUrl page(feed.value(QLatin1String("url")).toString());
    // Unlike the feed, the download page must be HTTPS even on loopback. It is only checked once a
    // newer version is found.
    if (!page.isValid() || page.scheme().toLower() != QLatin1String("https") || page.host().isEmpty())
        return failure(currentVersion, QStringLiteral("The feed's download page is not an HTTPS address."));
    result.outcome = UpdateCheckResult::Outcome::updateAvailable;
    result.downloadPage = page;
    return result;
}

} // namespace Vemra
