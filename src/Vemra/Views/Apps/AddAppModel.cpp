#include "Vemra/Views/Apps/AddAppModel.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppStoreLink.h"
#include "Platform/Text.h"

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

AppQuery AppQuery::from(const QString &typed) {
    const QString trimmed = typed.trimmed();
    if (Platform::Text::graphemeCount(trimmed) < 2)
        return {};
    if (const auto id = AppStoreClient::AppStoreLink::appID(trimmed))
        return {Kind::lookup, trimmed, *id};
    return {Kind::search, trimmed, 0};
}

AddAppModel::AddAppModel(AppViewServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_storefront(initialStorefront(m_services.userDefaults())) {}

AddAppModel::~AddAppModel() {
    *m_alive = false;
    if (m_search)
        m_search->cancel();
}

Storefront AddAppModel::initialStorefront(Platform::UserDefaults &defaults) {
    if (!defaults.contains(lastAddedMarketKey))
        return AppStoreClient::Storefronts::current();
    const QString stored = defaults.stringValue(lastAddedMarketKey);
    if (const auto known = AppStoreClient::Storefronts::storefront(stored))
        return *known;
    return Storefront(stored, QString(), QStringLiteral("en-") + stored);
}

QString AddAppModel::noAppWithID(const QString &storefrontCode) {
    const QString country = AppStoreClient::countryName(storefrontCode, QLocale(QLocale::English, QLocale::UnitedStates));
    return tr("No app with that id in %1.").arg(country);
}

QString AddAppModel::nothingFound(const QString &text, const QString &storefrontCode) {
    const QString country = AppStoreClient::countryName(storefrontCode, QLocale(QLocale::English, QLocale::UnitedStates));
    return tr("Nothing found for \u2018%1\u2019 in %2.").arg(text, country);
}

void AddAppModel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    restart();
}

void AddAppModel::setStorefront(const Storefront &storefront) {
    const bool sameKey = storefront.code() == m_storefront.code();
    m_storefront = storefront;
    if (!sameKey)
        restart();
}

void AddAppModel::restart() {
    // A newer key supersedes the running search: it is cancelled, and whatever
    // it still brings back is dropped (its generation is no longer current).
    if (m_search)
        m_search->cancel();
    m_search = std::make_unique<Platform::CancellationSource>();
    const quint64 generation = ++m_generation;
    const AppQuery query = AppQuery::from(m_query);
    if (query.kind == AppQuery::Kind::none) {
        apply({}, std::nullopt, false);
        return;
    }
    if (m_loading)
        apply(m_results, m_error, false);   // the old hits show during the pause
    run(generation, query, m_storefront, m_search->token());
}

QCoro::Task<void> AddAppModel::run(quint64 generation, AppQuery query, Storefront storefront,
                                   Platform::CancellationToken token) {
    const auto alive = m_alive;
    const auto clock = m_services.timeSource();
    const auto appStore = m_services.appStore;
    const auto current = [&] { return *alive && generation == m_generation && !token.isCancelled(); };
    try {
        co_await clock->sleep(debounceSeconds, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    if (!current() || !appStore)
        co_return;
    apply(m_results, std::nullopt, true);
    try {
        QList<AppSummary> results;
        std::optional<QString> message;
        if (query.kind == AppQuery::Kind::lookup) {
            const std::optional<AppSummary> listing = co_await appStore->lookup(query.id, storefront, token);
            if (listing)
                results.append(*listing);
            else
                message = noAppWithID(storefront.code());
        } else {
            results = co_await appStore->searchApps(query.text, storefront, searchLimit, token);
            if (results.isEmpty())
                message = nothingFound(query.text, storefront.code());
        }
        if (!current())
            co_return;   // a late answer of a superseded search
        apply(std::move(results), std::move(message), false);
    } catch (const Platform::CancellationError &) {
        // Cancelled by a newer key, which has settled the state itself.
    } catch (const std::exception &error) {
        if (current())
            apply({}, AppStoreClient::userFacingMessage(error), false);
    }
}

void AddAppModel::apply(QList<AppSummary> results, std::optional<QString> error, bool loading) {
    if (results == m_results && error == m_error && loading == m_loading)
        return;
    m_results = std::move(results);
    m_error = std::move(error);
    m_loading = loading;
    emit stateChanged();
}

AddAppModel::AddOutcome AddAppModel::add(const AppSummary &hit) {
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    const auto existing = context.trackedApp(hit.id);
    if (!existing.ok()) {
        runner.report(existing.error());
        return {};
    }
    if (*existing)
        return {AddOutcome::Kind::existing, **existing};

    TrackedApp app(hit.id, hit.name, hit.developer, hit.iconURL, hit.bundleID, hit.subtitle, hit.genres,
                   m_services.timeSource()->now(), m_storefront.code());
    auto writer = context.writer();
    if (!writer.insert(app) || !writer.save()) {
        // Nothing of it is stored: the sheet stays as it is, with no event.
        runner.report(writer.error());
        return {};
    }
    m_services.userDefaults().setValue(lastAddedMarketKey, m_storefront.code());
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::appAdded, {{QStringLiteral("market"), m_storefront.code()}});
    return {AddOutcome::Kind::created, app};
}

} // namespace Vemra
