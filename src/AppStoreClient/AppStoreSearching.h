#pragma once
// The one way the application asks the App Store for data. AppStoreClient is
// the production implementation; tests of other modules use a scripted fake.
//
// Every operation may throw AppStoreClientError (and the parsers' errors,
// which are of that type too) or Platform::CancellationError when `token` is
// cancelled. Implementations accept any number of concurrent calls.
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Cancellation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace AppStoreClient {

class AppStoreSearching {
public:
    virtual ~AppStoreSearching() = default;

    // The search result list of `term` in `storefront`.
    virtual QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront,
                                               Platform::CancellationToken token = {}) = 0;
    // The autocomplete hints of the prefix `term`.
    virtual QCoro::Task<QStringList> hints(QString term, Storefront storefront,
                                           Platform::CancellationToken token = {}) = 0;
    // One listing by App Store id; nothing when the store does not know the id.
    virtual QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront storefront,
                                                          Platform::CancellationToken token = {}) = 0;
    // At most `limit` listings whose names match `term`, in the store's order.
    virtual QCoro::Task<QList<AppSummary>> searchApps(QString term, Storefront storefront, qint64 limit,
                                                      Platform::CancellationToken token = {}) = 0;
};

} // namespace AppStoreClient
