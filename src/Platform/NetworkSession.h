#pragma once
// The process's shared HTTP session: one QNetworkAccessManager on the main
// thread, created on first use and owned by the application object. Clients
// that are not handed a session of their own send through it.
class QNetworkAccessManager;

namespace Platform {

QNetworkAccessManager &sharedNetworkSession();

} // namespace Platform
