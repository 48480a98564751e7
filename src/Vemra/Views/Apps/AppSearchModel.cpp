/*
 * Turns typed text into an App Store query and runs it after a pause, keeping hits, message and
 * loading in step with the newest text. restart() cancels the previous run, bumps the generation
 * and starts run(), a coroutine that sleeps, asks the store and applies the answer only while its
 * generation is still current. apply() is the one place where the three state fields change, and
 * it signals only a real change. The shared alive flag lets a suspended run notice that the model
 * is gone.
 */
#include "Vemra/Views/Apps/AppSearchModel.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppStoreLink.h"
#include "Platform/Text.h"

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

AppQuery AppQuery::from(const QString &typed) {
    const QString trimmed = typed.trimmed();
    // Counted in graphemes, so a single emoji made of several code units still counts as one. "a"
    // gives Kind::none, while "ab" gives a search.
    if (Platform::Text::graphemeCount(trimmed) < 2)
        return {};
    if (const auto id = AppStoreClient::AppStoreLink::appID(trimmed))
        return {Kind::lookup, trimmed, *id};
    return {Kind::search, trimmed, 0};
}

AppSearchModel::AppSearchModel(std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                               std::shared_ptr<Platform::Clock> clock, Storefront storefront, Options options,
                               QObject *parent)
    : QObject(parent), m_appStore(std::move(appStore)), m_clock(clock ? std::move(clock) : Platform::Clock::system()),
      m_options(std::move(options)), m_storefront(std::move(storefront)) {}

AppSearchModel::~AppSearchModel() {
    *m_alive = false;
    if (m_search)
        m_search->cancel();
}

AppQuery AppSearchModel::queryFor(const QString &typed) const {
    AppQuery query = AppQuery::from(typed);
    // Without link lookups the same trimmed text is searched by name, and the id is dropped.
    if (query.kind == AppQuery::Kind::lookup && !m_options.looksUpLinks)
        return {AppQuery::Kind::search, query.text, 0};
    return query;
}

void AppSearchModel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    restart();
}

void AppSearchModel::setStorefront(const Storefront &storefront) {
    // Only a new code restarts the search; the storefront is stored either way, so its other
    // fields apply to the next search.
    const bool sameKey = storefront.code() == m_storefront.code();
    m_storefront = storefront;
    if (!sameKey)
        restart();
}

void AppSearchModel::restart() {
    // A newer key supersedes the running search: it is cancelled, and whatever
    // it still brings back is dropped (its generation is no longer current).
    if (m_search)
        m_search->cancel();
    m_search = std::make_unique<Platform::CancellationSource>();
    const quint64 generation = ++m_generation;
    const AppQuery query = queryFor(m_query);
    if (query.kind == AppQuery::Kind::none) {
        // No query clears the hits and the message and ends loading, without waiting for the
        // pause.
        apply({}, std::nullopt, false);
        return;
    }
    if (m_loading)
        apply(m_results, m_error, false);   // the old hits show during the pause
    // The task is not awaited; its generation and token tie it to this restart.
    run(generation, query, m_storefront, m_search->token());
}

QCoro::Task<void> AppSearchModel::run(quint64 generation, AppQuery query, Storefront storefront,
                                      Platform::CancellationToken token) {
    // These copies live in the coroutine frame, so the clock and the store outlive the model
    // across suspensions.
    const auto alive = m_alive;
    const auto clock = m_clock;
    const auto appStore = m_appStore;
    // *alive is tested first, so m_generation is read only while the model still exists. It is
    // checked again after each suspension.
    const auto current = [&] { return *alive && generation == m_generation && !token.isCancelled(); };
    try {
        // A cancelled token ends the sleep with CancellationError, and the run stops quietly.
        co_await clock->sleep(debounceSeconds, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    if (!current() || !appStore)
        co_return;
    // Loading starts only after the pause: the old hits stay and the message is cleared.
    apply(m_results, std::nullopt, true);
    try {
        QList<AppSummary> results;
        if (query.kind == AppQuery::Kind::lookup) {
            const std::optional<AppSummary> listing = co_await appStore->lookup(query.id, storefront, token);
            if (listing)
                results.append(*listing);
        } else {
            results = co_await appStore->searchApps(query.text, storefront, m_options.limit, token);
        }
        if (!current())
            co_return;   // a late answer of a superseded search
        std::optional<QString> message;
        if (results.isEmpty())
            message = m_options.nothingFound(query, storefront);
        apply(std::move(results), std::move(message), false);
    } catch (const Platform::CancellationError &) {
        // Cancelled by a newer key, which has settled the state itself.
    } catch (const std::exception &error) {
        // A failure replaces the hits only when no newer search has taken over.
        if (current())
            apply({}, AppStoreClient::userFacingMessage(error), false);
    }
}

void AppSearchModel::apply(QList<AppSummary> results, std::optional<QString> error, bool loading) {
    // An equal state emits nothing; restart()'s re-apply of unchanged values, for example, causes
    // no render.
    if (results == m_results && error == m_error && loading == m_loading)
        return;
    m_results = std::move(results);
    m_error = std::move(error);
    m_loading = loading;
    emit stateChanged();
}

} // namespace Vemra
