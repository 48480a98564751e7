/*
 * Builds the add-app search on AppSearchModel with a 15-hit limit and its own empty-result
 * messages, and stores a chosen hit as a TrackedApp. add() runs synchronously through the shared
 * ModelContext. It first looks for an app with the hit's id, then inserts and saves through a
 * fresh writer. Only after a successful save does it remember the storefront and send the usage
 * event. Failures go to the runner's report.
 */
#include "Vemra/Views/Apps/AddAppModel.h"

#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

AddAppModel::AddAppModel(AppViewServices services, QObject *parent)
    : AppSearchModel(services.appStore, services.clock, initialStorefront(services.userDefaults()),
                     {searchLimit, true,
                      [](const AppQuery &query, const Storefront &storefront) {
                          // An id lookup and a name search get different messages when nothing
                          // matches.
                          return query.kind == AppQuery::Kind::lookup ? noAppWithID(storefront.code())
                                                                      : nothingFound(query.text, storefront.code());
                      }},
                     parent),
      m_services(std::move(services)) {}

Storefront AddAppModel::initialStorefront(Platform::UserDefaults &defaults) {
    // With nothing stored, the sheet opens on the storefront of the user's current region.
    if (!defaults.contains(ViewSettingsKeys::lastAddedMarketCode))
        return AppStoreClient::Storefronts::current();
    const QString stored = defaults.stringValue(ViewSettingsKeys::lastAddedMarketCode);
    if (const auto known = AppStoreClient::Storefronts::storefront(stored))
        return *known;
    // A code the table lacks still becomes a storefront, with an empty name and a language tag
    // built from the code, e.g. "xy" gives "en-xy".
    return Storefront(stored, QString(), QStringLiteral("en-") + stored);
}

QString AddAppModel::noAppWithID(const QString &storefrontCode) {
    // Country names are always in US English, whatever the system language.
    const QString country = AppStoreClient::countryName(storefrontCode, QLocale(QLocale::English, QLocale::UnitedStates));
    return tr("No app with that id in %1.").arg(country);
}

QString AddAppModel::nothingFound(const QString &text, const QString &storefrontCode) {
    const QString country = AppStoreClient::countryName(storefrontCode, QLocale(QLocale::English, QLocale::UnitedStates));
    return tr("Nothing found for \u2018%1\u2019 in %2.").arg(text, country);
}

AddAppModel::AddOutcome AddAppModel::add(const AppSummary &hit) {
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    const auto existing = context.trackedApp(hit.id);
    // A read failure is reported and yields the default outcome, whose kind is failed and which
    // carries no app.
    if (!existing.ok()) {
        runner.report(existing.error());
        return {};
    }
    // An app that is already tracked is returned as stored: no write, no remembered storefront, no
    // event.
    if (*existing)
        return {AddOutcome::Kind::existing, **existing};

    TrackedApp app(hit.id, hit.name, hit.developer, hit.iconURL, hit.bundleID, hit.subtitle, hit.genres,
                   m_services.timeSource()->now(), storefront().code());
    auto writer = context.writer();
    // Insert short-circuits save: a failed insert never saves. Either failure returns before
    // anything else is written.
    if (!writer.insert(app) || !writer.save()) {
        // Nothing of it is stored: the sheet stays as it is, with no event.
        runner.report(writer.error());
        return {};
    }
    // Written only after a successful save, so the next sheet opens on this storefront.
    m_services.userDefaults().setValue(ViewSettingsKeys::lastAddedMarketCode, storefront().code());
    // Analytics is optional; without it, the add still succeeds with no event.
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::appAdded, {{QStringLiteral("market"), storefront().code()}});
    return {AddOutcome::Kind::created, app};
}

} // namespace Vemra
