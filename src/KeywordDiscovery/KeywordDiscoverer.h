#pragma once
// Finds keyword ideas for one app in one market: seeds from its listing and its
// competitors', autocomplete around the seeds that fit the app's vocabulary,
// and the top search results of one seed as a sample of further competitors.
// Every acceptable term is gathered with its sources and best autocomplete
// position; the candidates come back best first.
//
// A discoverer keeps nothing between calls: each call has its own working
// state, so calls may overlap. It lives on the main thread like its client.
// Failed requests are logged (category "discovery") and the call goes on; it
// fails only without seeds (DiscoveryError::noSeeds), when every planned
// request failed (DiscoveryError::allRequestsFailed) or when `token` is
// cancelled (Platform::CancellationError).
#include "AppStoreClient/AppStoreSearching.h"
#include "KeywordDiscovery/DiscoveryTypes.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "Platform/Cancellation.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace KeywordDiscovery {

class KeywordDiscoverer {
public:
    // Called synchronously; the discoverer goes on when it returns.
    using ProgressHandler = std::function<void(const DiscoveryProgress &)>;

    explicit KeywordDiscoverer(std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                               DiscoveryOptions options = {});

    const DiscoveryOptions &options() const { return m_options; }

    // At most maxCandidates candidates, best first. Reports (0, total) before the
    // first request, once per finished autocomplete request, once after their
    // hints are applied and once after the competitor query.
    QCoro::Task<QList<KeywordCandidate>> discover(AppStoreClient::AppSummary app, AppStoreClient::Storefront storefront,
                                                  QList<AppStoreClient::AppSummary> competitors,
                                                  ProgressHandler onProgress = {},
                                                  Platform::CancellationToken token = {}) const;

private:
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_client;
    DiscoveryOptions m_options;
};

} // namespace KeywordDiscovery
