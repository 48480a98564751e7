/*
 * Creates the shared QNetworkAccessManager on first use, parented to the application object.
 */
#include "Platform/NetworkSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace Platform {

QNetworkAccessManager &sharedNetworkSession() {
    // QPointer becomes null once the manager is deleted, so the next call builds a new one.
    static QPointer<QNetworkAccessManager> session;
    if (!session)
        session = new QNetworkAccessManager(QCoreApplication::instance());
    return *session;
}

} // namespace Platform
