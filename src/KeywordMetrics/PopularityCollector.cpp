/*
 * Estimates term popularity from App Store autocomplete hints, fetching one hint list per prefix
 * that PopularityEstimate asks for. sharedHints keeps one SharedFetch per storefront and prefix in
 * m_requests. The first caller starts a fetch that checks the HintCache, then the client, stores
 * the hints or the exception, and wakes every waiter. Successful fetches stay for the collector's
 * lifetime, while failed ones are dropped so a later call retries. The list overload normalizes
 * and removes duplicate terms, then runs them all concurrently. Failures leave a term out of the
 * result instead of failing the batch.
 */
#include "KeywordMetrics/PopularityCollector.h"

#include "KeywordMetrics/PopularityEstimate.h"
#include "Platform/Log.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QSet>

namespace KeywordMetrics {

using AppStoreClient::AppStoreClientError;
using AppStoreClient::Storefront;
using Platform::CancellationError;
using Platform::CancellationToken;

// Backslashes are escaped before quotes, so the backslash added in front of a quote is not
// doubled: a"b is logged as "a\"b".
QString logForm(const AppStoreClientError &error) {
    auto quoted = [](const QString &text) {
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + escaped + QLatin1Char('"');
    };
    switch (error.kind()) {
    case AppStoreClientError::Kind::httpStatus:
        return QStringLiteral("httpStatus(%1)").arg(error.status());
    case AppStoreClientError::Kind::rateLimited:
        return error.retryAfter() ? QStringLiteral("rateLimited(Optional(%1))").arg(*error.retryAfter())
                                  : QStringLiteral("rateLimited(nil)");
    case AppStoreClientError::Kind::invalidResponse:
        return QStringLiteral("invalidResponse(%1)").arg(quoted(error.message()));
    case AppStoreClientError::Kind::network:
        return QStringLiteral("network(%1)").arg(quoted(error.message()));
    case AppStoreClientError::Kind::invalidURL:
        return QStringLiteral("invalidURL");
    }
    return {};
}

PopularityCollector::PopularityCollector(std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                         std::shared_ptr<HintCache> cache, CancellationToken stop)
    : m_client(std::move(client)), m_cache(std::move(cache)), m_fetches(stop) {}

PopularityCollector::~PopularityCollector() {
    // Cancels the token that every fetch started by sharedHints was given.
    m_fetches.cancel();
}

// Counts pending and successful entries, but not finished ones that failed.
qsizetype PopularityCollector::requestCount() const {
    qsizetype count = 0;
    for (const auto &shared : m_requests)
        count += (shared->done && shared->error) ? 0 : 1;
    return count;
}

// Client and cache arrive as shared_ptr parameters instead of members, and each fetch holds its
// own references to them.
QCoro::Task<void> PopularityCollector::fetch(std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                             std::shared_ptr<HintCache> cache, QString prefix,
                                             Storefront storefront, std::shared_ptr<SharedFetch> shared,
                                             CancellationToken token) {
    try {
        const QString code = storefront.code();
        const std::optional<QStringList> cached = co_await cache->hints(prefix, code);
        if (cached) {
            shared->hints = *cached;
        } else {
            // Cancellation is checked only before asking the App Store, so a cache hit is used
            // even after cancellation.
            token.throwIfCancelled();
            QStringList answer = co_await client->hints(prefix, storefront, token);
            // Only an answer is cached: a failure must not pin the prefix to "no hints".
            co_await cache->store(answer, prefix, code);
            shared->hints = std::move(answer);
        }
    } catch (...) {
        // Every exception, cancellation included, is kept for the waiters instead of leaving this
        // task.
        shared->error = std::current_exception();
    }
    // done must be set before the notify, or the waiters' loop would wait again.
    shared->done = true;
    shared->finished.notifyAll();
}

QCoro::Task<QStringList> PopularityCollector::sharedHints(QString prefix, Storefront storefront,
                                                          CancellationToken token) {
    const PrefixKey key{storefront.code(), prefix};
    std::shared_ptr<SharedFetch> shared = m_requests.value(key);
    // An entry that failed earlier is dropped, so this call starts a new fetch instead of
    // rethrowing the old error.
    if (shared && shared->done && shared->error) {
        m_requests.remove(key);
        shared.reset();
    }
    if (!shared) {
        shared = std::make_shared<SharedFetch>();
        m_requests.insert(key, shared);
        // Not awaited here; it runs on the collector's token, so one caller's cancellation cannot
        // fail a fetch that other callers share.
        fetch(m_client, m_cache, prefix, storefront, shared, m_fetches.token());
    }
    while (!shared->done)
        co_await shared->finished.wait(token);
    if (shared->error) {
        // The entry is removed only if it is still this fetch's, because another caller may
        // already have replaced it.
        if (m_requests.value(key) == shared)
            m_requests.remove(key);
        std::rethrow_exception(shared->error);
    }
    // A copy: GCC 12 moves from a member named in co_return, which would empty
    // the answer kept for later callers.
    QStringList hints = shared->hints;
    co_return hints;
}

QCoro::Task<int> PopularityCollector::popularity(QString term, Storefront storefront, CancellationToken token) {
    QHash<QString, QStringList> hintsByPrefix;
    // The prefixes are fetched one after another, with cancellation checked after each.
    for (const QString &prefix : PopularityEstimate::prefixes(term)) {
        QStringList hints = co_await sharedHints(prefix, storefront, token);
        hintsByPrefix.insert(prefix, std::move(hints));
        token.throwIfCancelled();
    }
    co_return PopularityEstimate::score(term, hintsByPrefix);
}

QCoro::Task<std::optional<int>> PopularityCollector::popularityOrNil(QString term, Storefront storefront,
                                                                     CancellationToken token) {
    try {
        const int value = co_await popularity(term, storefront, token);
        co_return value;
    } catch (const CancellationError &) {
        // A cancelled caller is no failure of the term.
    } catch (const AppStoreClientError &error) {
        qCCritical(Platform::Log::popularity()).noquote()
            << QStringLiteral("Popularity for \"%1\" failed: %2").arg(term, logForm(error));
    } catch (const std::exception &error) {
        qCCritical(Platform::Log::popularity()).noquote()
            << QStringLiteral("Popularity for \"%1\" failed: %2").arg(term, QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> PopularityCollector::measureOne(QString term, Storefront storefront, CancellationToken token,
                                                  QHash<QString, int> &result, int &done, int total,
                                                  const Progress &onProgress) {
    // A failed term is left out of the result but still counts toward progress.
    const std::optional<int> value = co_await popularityOrNil(term, storefront, token);
    if (value)
        result.insert(term, *value);
    ++done;
    if (onProgress)
        onProgress(done, total);
}

QCoro::Task<QHash<QString, int>> PopularityCollector::popularity(QStringList terms, Storefront storefront,
                                                                 Progress onProgress, CancellationToken token) {
    QStringList work;
    QSet<QString> seen;
    for (const QString &term : terms) {
        // Results are keyed by the normalized form, not by the input text; terms that normalize to
        // empty are skipped.
        const QString normalized = RankingEngine::KeywordNormalizer::normalize(term);
        if (normalized.isEmpty() || seen.contains(normalized))
            continue;
        seen.insert(normalized);
        work << normalized;
    }
    QHash<QString, int> result;
    if (work.isEmpty())
        co_return result;

    // done and result are shared by reference by every concurrent measureOne call.
    const int total = int(work.size());
    int done = 0;
    try {
        // Every term at once; the client's own gate bounds the requests.
        std::function<QCoro::Task<void>(int, CancellationToken)> body = [&](int index, CancellationToken t) {
            return measureOne(work[index], storefront, t, result, done, total, onProgress);
        };
        // The limit equals the number of terms, so every term starts at once; a cancellation ends
        // the wait and returns the terms measured so far.
        co_await Platform::forEachBounded(total, total, token, std::move(body));
    } catch (const CancellationError &) {
    }
    co_return result;
}

} // namespace KeywordMetrics
