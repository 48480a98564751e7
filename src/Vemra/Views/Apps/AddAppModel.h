#pragma once
// The rules of the add-app sheet, without pixels: what the typed text asks
// for, the debounced App Store search with its four states, and adding the
// chosen listing as a tracked app.
//
// Searching: every change of the text or of the storefront's code starts over.
// Under 2 characters (after trimming) clears the hits and the message and asks
// nothing. Otherwise, after 0.3 s without a change, a positive number or an App
// Store link ("id" and six or more digits) is looked up by id, anything else is
// searched by name (at most 15 listings), in the chosen storefront. The answer
// of a search that a newer change superseded is dropped, never shown. While a
// request runs isLoading is true (the hits stay, hidden); a change of text or
// storefront ends it at once.
//
// Adding: an app the store already tracks is handed back as it is; otherwise a
// new TrackedApp is stored in the chosen storefront, "lastAddedMarketCode" is
// written and "app_added" sent. A failed read or save is reported through the
// runner and nothing follows (the store keeps nothing of it, no event).
#include "Vemra/Views/Apps/AppViewServices.h"

#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Cancellation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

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

class AddAppModel : public QObject {
    Q_OBJECT
public:
    static constexpr double debounceSeconds = 0.3;
    static constexpr int searchLimit = 15;
    static inline const QString lastAddedMarketKey = QStringLiteral("lastAddedMarketCode");

    // How an add ended.
    struct AddOutcome {
        enum class Kind { failed, existing, created };
        Kind kind = Kind::failed;
        std::optional<TrackedApp> app;
    };

    explicit AddAppModel(AppViewServices services, QObject *parent = nullptr);
    ~AddAppModel() override;

    // The storefront the sheet opens with: the table's market of
    // "lastAddedMarketCode" (any case), a market made from a stored code the
    // table lacks, or the market of the user's region when nothing is stored.
    static AppStoreClient::Storefront initialStorefront(Platform::UserDefaults &defaults);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const AppStoreClient::Storefront &storefront() const { return m_storefront; }
    void setStorefront(const AppStoreClient::Storefront &storefront);

    const QList<AppStoreClient::AppSummary> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_error; }

    // Adds the listing (synchronous; only the usage event is handed off).
    AddOutcome add(const AppStoreClient::AppSummary &hit);

    // "No app with that id in Germany." / "Nothing found for ‘film’ in Germany."
    // (English country names whatever the user's language).
    static QString noAppWithID(const QString &storefrontCode);
    static QString nothingFound(const QString &text, const QString &storefrontCode);

signals:
    // Any of results, isLoading and errorMessage changed.
    void stateChanged();

private:
    void restart();
    QCoro::Task<void> run(quint64 generation, AppQuery query, AppStoreClient::Storefront storefront,
                          Platform::CancellationToken token);
    void apply(QList<AppStoreClient::AppSummary> results, std::optional<QString> error, bool loading);

    AppViewServices m_services;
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
