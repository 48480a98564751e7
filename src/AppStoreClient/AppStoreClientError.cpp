/*
 * Each factory builds an error of one kind, stores that kind's payload, then calls finish().
 * finish() renders description() once into m_what, so what() returns a pointer into the error's
 * own std::string, and every copy carries its own text. description() is the technical text meant
 * for logs. userFacingMessage turns any exception into a translated sentence for the user,
 * choosing a fixed sentence per kind. Its exception_ptr overload rethrows the stored exception to
 * recover its dynamic type first.
 */
#include "AppStoreClient/AppStoreClientError.h"

#include <QCoreApplication>

namespace AppStoreClient {

// The payload must be stored before finish() runs; with the two steps swapped, httpStatus(404)
// would cache "HTTP status 0" as its what() text.
AppStoreClientError AppStoreClientError::httpStatus(int status) {
    AppStoreClientError e(Kind::httpStatus);
    e.m_status = status;
    e.finish();
    return e;
}

AppStoreClientError AppStoreClientError::rateLimited(std::optional<double> retryAfter) {
    AppStoreClientError e(Kind::rateLimited);
    e.m_retryAfter = retryAfter;
    e.finish();
    return e;
}

AppStoreClientError AppStoreClientError::invalidResponse(const QString &message) {
    AppStoreClientError e(Kind::invalidResponse);
    e.m_message = message;
    e.finish();
    return e;
}

AppStoreClientError AppStoreClientError::network(const QString &message) {
    AppStoreClientError e(Kind::network);
    e.m_message = message;
    e.finish();
    return e;
}

AppStoreClientError AppStoreClientError::invalidURL() {
    AppStoreClientError e(Kind::invalidURL);
    e.finish();
    return e;
}

QString AppStoreClientError::description() const {
    switch (m_kind) {
    case Kind::httpStatus:
        return QStringLiteral("HTTP status %1").arg(m_status);
    case Kind::rateLimited:
        // A present Retry-After is formatted by QString::arg(double), so 2.5 reads "Rate limited
        // (Retry-After 2.5)".
        return m_retryAfter ? QStringLiteral("Rate limited (Retry-After %1)").arg(*m_retryAfter)
                            : QStringLiteral("Rate limited");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response: ") + m_message;
    case Kind::network:
        return QStringLiteral("Network failure: ") + m_message;
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// what() hands out m_what's buffer, so this must run after the last change to the payload.
void AppStoreClientError::finish() {
    m_what = description().toStdString();
}

QString userFacingMessage(const std::exception &error) {
    // Any exception that is not an AppStoreClientError falls back to its own what() text, read as
    // UTF-8.
    const auto *storeError = dynamic_cast<const AppStoreClientError *>(&error);
    if (!storeError)
        return QString::fromUtf8(error.what());
    switch (storeError->kind()) {
    case AppStoreClientError::Kind::httpStatus:
        return QCoreApplication::translate(
                   "AppStoreClient", "The App Store answered with status %1. Vemra tries again with the next run.")
            .arg(storeError->status());
    case AppStoreClientError::Kind::rateLimited:
        return QCoreApplication::translate(
            "AppStoreClient", "The App Store is throttling requests. Vemra tries again with the next run.");
    case AppStoreClientError::Kind::invalidResponse:
        return QCoreApplication::translate("AppStoreClient", "The App Store sent an answer Vemra could not read.");
    case AppStoreClientError::Kind::network:
        return QCoreApplication::translate("AppStoreClient", "No answer from the App Store: %1")
            .arg(storeError->message());
    case AppStoreClientError::Kind::invalidURL:
        return QCoreApplication::translate("AppStoreClient", "That input could not be turned into a request.");
    }
    // Reached only when kind() holds a value outside the enumerators.
    return QString::fromUtf8(error.what());
}

// A null pointer yields an empty string. A thrown object that is not a std::exception gets the
// generic sentence instead of a description.
QString userFacingMessage(std::exception_ptr error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return userFacingMessage(e);
    } catch (...) {
        return QCoreApplication::translate("AppStoreClient", "An unknown error occurred.");
    }
}

} // namespace AppStoreClient
