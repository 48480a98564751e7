#pragma once
// The update check of this platform: a version feed read over HTTPS.
//
// The feed's address is build-time configuration (VEMRA_UPDATE_FEED_URL, see
// Shell.cmake), empty by default. Without a usable address the backend can
// never check. With one, a check fetches the feed, a JSON object
//
//   {"version": "1.2.0", "url": "https://example.com/download"}
//
// compares "version" with the running version and reports an update with its
// download page ("url", HTTPS only), "up to date", or a failure. It never
// downloads or runs anything: the most it does is hand the download page to
// the caller, who may open it in the browser.
//
// The feed must be HTTPS; plain HTTP is accepted only for a loopback host
// (tests serve the feed on 127.0.0.1). Its answer is a few dozen bytes: one
// larger than maxFeedBytes is cut off as soon as that shows (its announced
// length, or what has arrived) and the check fails. Main thread only.
#include "Vemra/Shell/UpdaterService.h"

#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace Vemra {

class FeedUpdateBackend final : public UpdateBackend {
    Q_OBJECT
public:
    static constexpr int timeoutMs = 30'000;
    static constexpr qint64 maxFeedBytes = 8 * 1024;

    FeedUpdateBackend(QUrl feed, QNetworkAccessManager &session, QString currentVersion, QObject *parent = nullptr);
    ~FeedUpdateBackend() override;

    // The build's feed on `session` for the running version.
    static std::unique_ptr<UpdateBackend> makeDefault(QNetworkAccessManager &session);

    void start() override;
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;

    // Whether `url` may serve the feed or a download page (HTTPS, or HTTP on a loopback host).
    static bool isAcceptableFeedURL(const QUrl &url);
    // Reads a feed answer against the running version.
    static UpdateCheckResult evaluate(const QByteArray &body, const QString &currentVersion);

private:
    void finish(QNetworkReply *reply);

    QUrl m_feed;
    bool m_feedUsable = false;
    QNetworkAccessManager &m_session;
    QString m_currentVersion;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLarge = false;
};

} // namespace Vemra
