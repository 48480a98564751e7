/*
 * Puts two time limits on every request: Qt's transfer timeout, set for the whole manager, which
 * aborts a transfer that stays idle too long, and a single-shot timer per reply that bounds its
 * total duration. The cache is switched off.
 */
#include "Vemra/Shell/URLSession.h"

#include <QNetworkReply>
#include <QTimer>

namespace Vemra {

URLSession::URLSession(QObject *parent, int resourceTimeoutMs)
    : QNetworkAccessManager(parent), m_resourceTimeoutMs(resourceTimeoutMs) {
    setTransferTimeout(requestTimeoutMs);
    setCache(nullptr);
}

QNetworkReply *URLSession::createRequest(Operation operation, const QNetworkRequest &request,
                                         QIODevice *outgoingData) {
    // The timer is a child of the reply, so it is deleted with the reply, and it stops once the
    // reply finishes.
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    // The whole-transfer bound; the timer belongs to the reply and goes with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    // With the default 30000 ms, a download still receiving data at 30 s is aborted all the same.
    deadline->start(m_resourceTimeoutMs);
    return reply;
}

} // namespace Vemra
