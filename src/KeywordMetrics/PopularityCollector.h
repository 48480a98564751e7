#pragma once
// Measures the popularity of search terms in one market from App Store
// autocomplete. Every (storefront, prefix) pair is looked up once per collector
// while the lookup succeeds: concurrent askers share one fetch, the hint cache is
// read before the App Store is asked and written after a successful answer, and
// a failed fetch is forgotten (never cached) so that a later call tries again.
//
// A caller whose token is cancelled stops waiting at once; the shared fetch goes
// on for the other callers. Fetches still running when the collector goes away,
// or when its owner's `stop` token is cancelled, are cancelled (and cache nothing).
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordMetrics/HintCache.h"
#include "Platform/Async.h"
#include "Platform/Cancellation.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace KeywordMetrics {

class PopularityCollector {
public:
    using Progress = std::function<void(int done, int total)>;

    PopularityCollector(std::shared_ptr<AppStoreClient::AppStoreSearching> client, std::shared_ptr<HintCache> cache,
                        Platform::CancellationToken stop = {});
    ~PopularityCollector();
    PopularityCollector(const PopularityCollector &) = delete;
    PopularityCollector &operator=(const PopularityCollector &) = delete;

    // 5-100; throws the error of the first prefix whose hints could not be fetched.
    QCoro::Task<int> popularity(QString term, AppStoreClient::Storefront storefront,
                                Platform::CancellationToken token = {});

    // Normalised term -> popularity for the terms that could be measured. Never
    // throws: failed terms are logged and left out; `onProgress` runs once per
    // term, measured or not. A cancelled token ends the waiting at once and
    // returns what arrived.
    QCoro::Task<QHash<QString, int>> popularity(QStringList terms, AppStoreClient::Storefront storefront,
                                                Progress onProgress, Platform::CancellationToken token = {});

    // Distinct (storefront, prefix) lookups running or answered.
    qsizetype requestCount() const;

private:
    struct PrefixKey {
        QString storefrontCode;
        QString prefix;
        friend bool operator==(const PrefixKey &, const PrefixKey &) = default;
        friend size_t qHash(const PrefixKey &key, size_t seed = 0) {
            return qHashMulti(seed, key.storefrontCode, key.prefix);
        }
    };
    struct SharedFetch {
        bool done = false;
        QStringList hints;
        std::exception_ptr error;
        Platform::AsyncEvent finished;
    };

    QCoro::Task<QStringList> sharedHints(QString prefix, AppStoreClient::Storefront storefront,
                                         Platform::CancellationToken token);
    QCoro::Task<std::optional<int>> popularityOrNil(QString term, AppStoreClient::Storefront storefront,
                                                    Platform::CancellationToken token);
    QCoro::Task<void> measureOne(QString term, AppStoreClient::Storefront storefront, Platform::CancellationToken token,
                                 QHash<QString, int> &result, int &done, int total, const Progress &onProgress);
    static QCoro::Task<void> fetch(std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                   std::shared_ptr<HintCache> cache, QString prefix,
                                   AppStoreClient::Storefront storefront, std::shared_ptr<SharedFetch> shared,
                                   Platform::CancellationToken token);

    std::shared_ptr<AppStoreClient::AppStoreSearching> m_client;
    std::shared_ptr<HintCache> m_cache;
    QHash<PrefixKey, std::shared_ptr<SharedFetch>> m_requests;
    Platform::CancellationSource m_fetches;
};

// The error's case name with its values in parentheses, as the popularity log writes it.
QString logForm(const AppStoreClient::AppStoreClientError &error);

} // namespace KeywordMetrics
