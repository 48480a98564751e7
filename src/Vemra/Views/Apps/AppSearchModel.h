#pragma once
// The App Store search behind the app pickers (the add-app sheet, the first
// step of onboarding and the competitor picker), without pixels.
//
// Every change of the text or of the storefront's code starts over. Under 2
// characters (after trimming) clears the hits and the message and asks
// nothing. Otherwise, after 0.3 s without a change, the text is searched by
// name (at most `limit` listings) in the storefront; where pasted links are
// looked up, a positive number or an App Store link ("id" and six or more
// digits) is looked up by id instead. The answer of a search that a newer
// change superseded is dropped, never shown. While a request runs isLoading is
// true (the hits stay, hidden); a change of text or storefront ends it at once.
// No hits give the picker's own sentence (`nothingFound`), a failure the App
// Store's.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace Vemra {

// What one search text asks the App Store for.
struct AppQuery {
    enum class Kind { none, lookup, search };

    Kind kind = Kind::none;
    QString text;      // the trimmed text
    qint64 id = 0;     // lookup only

    static AppQuery from(const QString &typed);
    friend bool operator==(const AppQuery &, const AppQuery &) = default;
};

class AppSearchModel : public QObject {
    Q_OBJECT
public:
    static constexpr double debounceSeconds = 0.3;

    // What differs between the pickers.
    struct Options {
        int limit = 15;
        bool looksUpLinks = true;
        // The message of an answer without hits, for the query in the storefront.
        std::function<QString(const AppQuery &, const AppStoreClient::Storefront &)> nothingFound;
    };

    AppSearchModel(std::shared_ptr<AppStoreClient::AppStoreSearching> appStore, std::shared_ptr<Platform::Clock> clock,
                   AppStoreClient::Storefront storefront, Options options, QObject *parent = nullptr);
    ~AppSearchModel() override;

    // What the text asks for here (a lookup only where pasted links are looked up).
    AppQuery queryFor(const QString &typed) const;

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const AppStoreClient::Storefront &storefront() const { return m_storefront; }
    // A new storefront code starts the search over.
    void setStorefront(const AppStoreClient::Storefront &storefront);
    // The storefront of the next search that starts; the running one goes on.
    void setStorefrontOfNextSearch(const AppStoreClient::Storefront &storefront) { m_storefront = storefront; }

    const QList<AppStoreClient::AppSummary> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_error; }

signals:
    // Any of results, isLoading and errorMessage changed.
    void stateChanged();

private:
    void restart();
    QCoro::Task<void> run(quint64 generation, AppQuery query, AppStoreClient::Storefront storefront,
                          Platform::CancellationToken token);
    void apply(QList<AppStoreClient::AppSummary> results, std::optional<QString> error, bool loading);

    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    std::shared_ptr<Platform::Clock> m_clock;
    Options m_options;
    QString m_query;
    AppStoreClient::Storefront m_storefront;
    QList<AppStoreClient::AppSummary> m_results;
    bool m_loading = false;
    std::optional<QString> m_error;

    quint64 m_generation = 0;
    std::unique_ptr<Platform::CancellationSource> m_search;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
