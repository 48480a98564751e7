#pragma once
// The App Store client: the search page, autocomplete hints, lookup and app
// search requests, sent through one pipeline per client:
//
//   gate (at most maxConcurrentRequests transfers at once)
//   → pacing (starts at least minimumInterval + 0…0.02 s apart)
//   → one transfer (no local cache, 60 s time-out)
//   → 429 and 5xx retried after Retry-After or 2, 4, 8 … s (at most 300 s),
//     without holding a slot while waiting
//   → the answer parsers.
//
// All waits run on the client's Platform::Clock, so tests drive pacing and
// back-off on virtual time. Every operation ends promptly with
// Platform::CancellationError when its token is cancelled, aborting a transfer
// in flight. The client lives on the main thread; its owner keeps it alive
// while requests run.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/ConcurrencyGate.h"
#include "Platform/Clock.h"

#include <QNetworkRequest>
#include <QUrl>

#include <limits>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace AppStoreClient {

// Base addresses of the two App Store hosts.
struct AppStoreHosts {
    QUrl search;   // search page and hints
    QUrl lookup;   // lookup and app search

    // The App Store's own HTTPS hosts.
    static AppStoreHosts standard();
    // standard(), with VEMRA_APPSTORE_SEARCH_URL and VEMRA_APPSTORE_LOOKUP_URL
    // (base URLs such as http://127.0.0.1:8123) replacing the hosts when set.
    static AppStoreHosts fromEnvironment();
};

class AppStoreClient final : public AppStoreSearching {
public:
    static constexpr const char *userAgent =
        "AppStore/3.0 iOS/18.0 model/iPhone16,1 hwp/t8130 build/22A3354 (6; dt:335)";
    static constexpr const char *searchPagePath = "/WebObjects/MZStore.woa/wa/search";
    static constexpr const char *hintsPath = "/WebObjects/MZSearchHints.woa/wa/hints";
    static constexpr const char *lookupPath = "/lookup";
    static constexpr const char *appSearchPath = "/search";
    static constexpr int transferTimeoutMs = 60'000;
    static constexpr double maximumBackoff = 300;

    // `minimumInterval` and `maxRetries` are taken as given (0 or fewer retries:
    // none); `maxConcurrentRequests` below 1 becomes 1.
    AppStoreClient(QNetworkAccessManager &session, double minimumInterval, qint64 maxRetries,
                   qint64 maxConcurrentRequests, std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(),
                   AppStoreHosts hosts = AppStoreHosts::standard());
    AppStoreClient(const AppStoreClient &) = delete;
    AppStoreClient &operator=(const AppStoreClient &) = delete;

    QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront,
                                       Platform::CancellationToken token = {}) override;
    QCoro::Task<QStringList> hints(QString term, Storefront storefront,
                                   Platform::CancellationToken token = {}) override;
    QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront storefront,
                                                  Platform::CancellationToken token = {}) override;
    // A negative limit counts as 0.
    QCoro::Task<QList<AppSummary>> searchApps(QString term, Storefront storefront, qint64 limit,
                                              Platform::CancellationToken token = {}) override;

    double minimumInterval() const { return m_minimumInterval; }
    qint64 maxRetries() const { return m_maxRetries; }
    qint64 maxConcurrentRequests() const { return m_maxConcurrentRequests; }
    const ConcurrencyGate &gate() const { return m_gate; }
    const AppStoreHosts &hosts() const { return m_hosts; }

    // The four requests; nothing when no valid URL can be formed.
    std::optional<QNetworkRequest> searchPageRequest(const QString &term, const Storefront &storefront) const;
    std::optional<QNetworkRequest> hintsRequest(const QString &term, const Storefront &storefront) const;
    std::optional<QNetworkRequest> lookupRequest(qint64 id, const Storefront &storefront) const;
    std::optional<QNetworkRequest> appSearchRequest(const QString &term, const Storefront &storefront,
                                                    qint64 limit) const;
    // "X-Apple-Store-Front", "Accept-Language" and "User-Agent" of the search host's requests.
    static QList<QPair<QByteArray, QByteArray>> storeHeaders(const Storefront &storefront);

    // The whole value of a Retry-After header as a C-locale number; nothing for
    // a date, blanks around the number or trailing text.
    static std::optional<double> parseRetryAfter(const QByteArray &value);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        std::optional<double> retryAfter;
    };

    QCoro::Task<QByteArray> send(QNetworkRequest request, Platform::CancellationToken token);
    QCoro::Task<void> waitForTurn(Platform::CancellationToken token);
    QCoro::Task<Answer> data(QNetworkRequest request, Platform::CancellationToken token);

    QNetworkAccessManager &m_session;
    double m_minimumInterval;
    qint64 m_maxRetries;
    qint64 m_maxConcurrentRequests;
    // On the clock's continuous time line, so that a changed wall clock cannot stall pacing.
    double m_nextAllowedStart = -std::numeric_limits<double>::infinity();
    ConcurrencyGate m_gate;
    std::shared_ptr<Platform::Clock> m_clock;
    AppStoreHosts m_hosts;
};

// The environment's App Store client for code that is not handed one: built
// once per process on the shared network session with 0.25 s between starts,
// 3 retries and 4 concurrent requests, aimed at AppStoreHosts::fromEnvironment().
// Every call returns the same instance.
struct AppStoreKey {
    static std::shared_ptr<AppStoreSearching> defaultValue();
};

} // namespace AppStoreClient
