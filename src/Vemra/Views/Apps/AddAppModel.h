#pragma once
// The rules of the add-app sheet, without pixels: what the typed text asks
// for, the debounced App Store search with its four states, and adding the
// chosen listing as a tracked app.
//
// Searching is AppSearchModel's: a positive number or a pasted App Store link
// is looked up by id, anything else searched by name (at most 15 listings), in
// the chosen storefront; no hits say "No app with that id in <country>." or
// "Nothing found for ‘<text>’ in <country>.".
//
// Adding: an app the store already tracks is handed back as it is; otherwise a
// new TrackedApp is stored in the chosen storefront, "lastAddedMarketCode" is
// written and "app_added" sent. A failed read or save is reported through the
// runner and nothing follows (the store keeps nothing of it, no event).
#include "Vemra/Views/Apps/AppSearchModel.h"
#include "Vemra/Views/Apps/AppViewServices.h"

#include "Vemra/Store/TrackedApp.h"

#include <QString>

#include <optional>

namespace Vemra {

class AddAppModel : public AppSearchModel {
    Q_OBJECT
public:
    static constexpr int searchLimit = 15;

    // How an add ended.
    struct AddOutcome {
        enum class Kind { failed, existing, created };
        Kind kind = Kind::failed;
        std::optional<TrackedApp> app;
    };

    explicit AddAppModel(AppViewServices services, QObject *parent = nullptr);

    // The storefront the sheet opens with: the table's market of
    // "lastAddedMarketCode" (any case), a market made from a stored code the
    // table lacks, or the market of the user's region when nothing is stored.
    static AppStoreClient::Storefront initialStorefront(Platform::UserDefaults &defaults);

    // Adds the listing (synchronous; only the usage event is handed off).
    AddOutcome add(const AppStoreClient::AppSummary &hit);

    // "No app with that id in Germany." / "Nothing found for ‘film’ in Germany."
    // (English country names whatever the user's language).
    static QString noAppWithID(const QString &storefrontCode);
    static QString nothingFound(const QString &text, const QString &storefrontCode);

private:
    AppViewServices m_services;
};

} // namespace Vemra
