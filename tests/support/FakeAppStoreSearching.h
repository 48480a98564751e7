#pragma once
// A scripted stand-in for the App Store client, for tests of the modules that
// ask the App Store (tracking, metrics, discovery, views). No network: answers
// come from tables the test fills, failures are scripted per operation (and
// term), every call is recorded, and calls can be held until the test lets
// them go.
//
//   TestSupport::FakeAppStoreSearching store;
//   store.setRanking("habit tracker", "us", {11, 22, 33});
//   store.fail(Operation::ranking, AppStoreClientError::rateLimited(30), "sleep");
//   store.hold();   // calls now wait until releaseHeld()
//
// Unscripted calls answer a ranking without results, no hints, no listing and
// no apps.
#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Async.h"
#include "Platform/Clock.h"

#include <QHash>
#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace TestSupport {

class FakeAppStoreSearching : public AppStoreClient::AppStoreSearching {
public:
    using AppSummary = AppStoreClient::AppSummary;
    using SearchRanking = AppStoreClient::SearchRanking;
    using Storefront = AppStoreClient::Storefront;

    enum class Operation { ranking, hints, lookup, searchApps };
    struct Call {
        Operation operation;
        QString term;           // ranking, hints, searchApps
        Storefront storefront;
        qint64 id = 0;          // lookup
        qint64 limit = 0;       // searchApps
    };

    // `clock` gives the rankings' fetch time and runs setDelay(); the system clock by default.
    explicit FakeAppStoreSearching(std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront,
                                       Platform::CancellationToken token = {}) override;
    QCoro::Task<QStringList> hints(QString term, Storefront storefront,
                                   Platform::CancellationToken token = {}) override;
    QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront storefront,
                                                  Platform::CancellationToken token = {}) override;
    QCoro::Task<QList<AppSummary>> searchApps(QString term, Storefront storefront, qint64 limit,
                                              Platform::CancellationToken token = {}) override;

    // Answers, keyed by the term exactly as passed and the storefront's code.
    // The ranking's term, storefront and fetch time are those of the call; its
    // listings are named "App <id>" by "Developer <id>" unless `apps` are given.
    void setRanking(const QString &term, const QString &storefrontCode, QList<qint64> appIDs,
                    std::optional<qint64> totalCount = std::nullopt, std::optional<QList<AppSummary>> apps = std::nullopt);
    void setHints(const QString &term, const QString &storefrontCode, QStringList hints);
    void setListing(qint64 id, std::optional<AppSummary> listing);   // any storefront
    void setSearchResults(const QString &term, QList<AppSummary> listings);   // any storefront
    // Replaces the tables for one operation.
    void setRankingHandler(std::function<SearchRanking(const QString &, const Storefront &)> handler);
    void setHintsHandler(std::function<QStringList(const QString &, const Storefront &)> handler);

    // Every call of `operation` (only those for `term` when given) throws `error`.
    template <typename Error>
    void fail(Operation operation, Error error, std::optional<QString> term = std::nullopt) {
        setError(operation, std::make_exception_ptr(std::move(error)), std::move(term));
    }
    void setError(Operation operation, std::exception_ptr error, std::optional<QString> term = std::nullopt);
    void clearErrors();

    // Each call first waits `seconds` on the clock (cancellably).
    void setDelay(double seconds) { m_delay = seconds; }
    // While held, calls wait (cancellably) until releaseHeld().
    void hold() { m_held = true; }
    void releaseHeld();
    int heldCount() const { return m_release.waiterCount(); }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> calls(Operation operation) const;
    int callCount(Operation operation) const { return int(calls(operation).size()); }
    void clearCalls() { m_calls.clear(); }
    // Calls running now, and the most that ran at once.
    int activeCalls() const { return m_active; }
    int maxActiveCalls() const { return m_maxActive; }

    // A listing "App <id>" by "Developer <id>".
    static AppSummary listing(qint64 id);

private:
    QCoro::Task<void> begin(Call call, Platform::CancellationToken token);
    void throwIfScripted(Operation operation, const QString &term) const;
    static QString key(const QString &term, const Storefront &storefront);

    std::shared_ptr<Platform::Clock> m_clock;
    struct ScriptedRanking {
        QList<qint64> appIDs;
        std::optional<qint64> totalCount;
        std::optional<QList<AppSummary>> apps;
    };
    QHash<QString, ScriptedRanking> m_rankings;
    QHash<QString, QStringList> m_hints;
    QHash<qint64, std::optional<AppSummary>> m_listings;
    QHash<QString, QList<AppSummary>> m_searchResults;
    std::function<SearchRanking(const QString &, const Storefront &)> m_rankingHandler;
    std::function<QStringList(const QString &, const Storefront &)> m_hintsHandler;
    struct ScriptedError {
        Operation operation;
        std::optional<QString> term;
        std::exception_ptr error;
    };
    QList<ScriptedError> m_errors;
    double m_delay = 0;
    bool m_held = false;
    Platform::AsyncEvent m_release;
    QList<Call> m_calls;
    int m_active = 0;
    int m_maxActive = 0;
};

} // namespace TestSupport
