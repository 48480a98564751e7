#pragma once
// The one error type of the App Store client: failed transfers and unwanted
// statuses from the client, unreadable answers from the parsers.
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace AppStoreClient {

class AppStoreClientError : public std::exception {
public:
    enum class Kind {
        httpStatus,      // status(): a status outside 200–299 that is not retried (or 5xx after the last retry)
        rateLimited,     // retryAfter(): 429/503 after the last retry, with the last Retry-After number if any
        invalidResponse, // message(): an answer that is not HTTP or that a parser cannot read
        network,         // message(): the transport's description of its failure
        invalidURL,      // a request URL could not be formed
    };

    static AppStoreClientError httpStatus(int status);
    static AppStoreClientError rateLimited(std::optional<double> retryAfter);
    static AppStoreClientError invalidResponse(const QString &message);
    static AppStoreClientError network(const QString &message);
    static AppStoreClientError invalidURL();

    Kind kind() const { return m_kind; }
    // The HTTP status of httpStatus; 0 for the other kinds.
    int status() const { return m_status; }
    // The Retry-After number of rateLimited (uncapped, as parsed); nothing otherwise.
    std::optional<double> retryAfter() const { return m_retryAfter; }
    // The text of invalidResponse and network; empty for the other kinds.
    const QString &message() const { return m_message; }

    // A technical description for logs (not the user text; see userFacingMessage).
    QString description() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    // Same kind and equal payload; a not-a-number Retry-After never compares equal.
    friend bool operator==(const AppStoreClientError &a, const AppStoreClientError &b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_retryAfter == b.m_retryAfter
            && a.m_message == b.m_message;
    }

private:
    explicit AppStoreClientError(Kind kind) : m_kind(kind) {}
    void finish();

    Kind m_kind;
    int m_status = 0;
    std::optional<double> m_retryAfter;
    QString m_message;
    std::string m_what;
};

// The sentence shown to the user for any error: a fixed text per kind for an
// AppStoreClientError, the error's own description for anything else.
QString userFacingMessage(const std::exception &error);
QString userFacingMessage(std::exception_ptr error);

} // namespace AppStoreClient
