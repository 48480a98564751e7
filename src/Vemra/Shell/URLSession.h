#pragma once
// The one HTTP session of the application's App Store traffic, shared by the
// tracking and the interactive App Store client.
//
//  - request time-out 15 s: a transfer that receives nothing for that long is
//    aborted (a request may set a longer one of its own, as the App Store
//    client does);
//  - resource time-out 30 s: no transfer lasts longer than that as a whole;
//  - no waiting for connectivity: without a network a request fails at once
//    (Qt's behaviour; nothing to configure);
//  - no cache.
// An aborted transfer ends with QNetworkReply::OperationCanceledError, which the
// App Store client reports as a time-out. Main thread only.
#include <QNetworkAccessManager>

namespace Vemra {

class URLSession final : public QNetworkAccessManager {
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 15'000;
    static constexpr int resourceTimeoutMs = 30'000;

    explicit URLSession(QObject *parent = nullptr, int resourceTimeoutMs = URLSession::resourceTimeoutMs);

    int resourceTimeout() const { return m_resourceTimeoutMs; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    int m_resourceTimeoutMs;
};

} // namespace Vemra
