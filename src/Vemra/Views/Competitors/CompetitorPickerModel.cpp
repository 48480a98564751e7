#include "Vemra/Views/Competitors/CompetitorPickerModel.h"

#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Platform/Text.h"

#include <QSet>

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

CompetitorPickerModel::CompetitorPickerModel(CompetitorViewServices services, PersistentID appID, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_appID(appID) {
    reload();
    if (m_services.context) {
        connect(m_services.context, &ModelContext::didSave, this, [this](RecordTypes types) {
            if (types & (RecordTypes(RecordType::TrackedApp) | RecordType::CompetitorApp)) {
                reload();
                emit storedChanged();
            }
        });
    }
}

CompetitorPickerModel::~CompetitorPickerModel() {
    *m_alive = false;
    if (m_search)
        m_search->cancel();
}

void CompetitorPickerModel::reload() {
    m_app.reset();
    m_stored.clear();
    if (!m_services.context)
        return;
    const ModelContext &context = *m_services.context;
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        m_services.runner->report(app.error());
        return;
    }
    m_app = *app;
    if (!m_app)
        return;
    auto rows = m_app->competitors(context);
    if (!rows.ok()) {
        m_services.runner->report(rows.error());
        return;
    }
    m_stored = std::move(rows).value();
}

void CompetitorPickerModel::appear() {
    reload();
    QList<AppSummary> picked;
    if (m_app) {
        auto summaries = m_app->competitorSummaries(*m_services.context);
        if (summaries.ok())
            picked = std::move(summaries).value();
        else
            m_services.runner->report(summaries.error());
    }
    m_picked = picked;
    emit pickedChanged();
}

void CompetitorPickerModel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    restart();
}

void CompetitorPickerModel::restart() {
    // The running search is superseded: cancelled, and whatever it still
    // brings back is dropped (its generation is no longer the current one).
    if (m_search)
        m_search->cancel();
    m_search = std::make_unique<Platform::CancellationSource>();
    const quint64 generation = ++m_generation;
    if (m_loading)
        applySearch(m_results, m_error, false);
    const QString text = m_query.trimmed();
    if (Platform::Text::graphemeCount(text) < minimumQueryLength) {
        applySearch({}, std::nullopt, false);
        return;
    }
    const Storefront storefront = m_app ? m_app->primaryStorefront() : AppStoreClient::Storefronts::unitedStates();
    run(generation, text, storefront, m_search->token());
}

QCoro::Task<void> CompetitorPickerModel::run(quint64 generation, QString text, Storefront storefront,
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
    applySearch(m_results, std::nullopt, true);
    try {
        QList<AppSummary> results = co_await appStore->searchApps(text, storefront, searchLimit, token);
        if (!current())
            co_return;   // a late answer of a superseded search
        std::optional<QString> message;
        if (results.isEmpty())
            message = nothingFound(text);
        applySearch(std::move(results), std::move(message), false);
    } catch (const Platform::CancellationError &) {
        // Superseded: the newer query has ended the loading state itself.
    } catch (const std::exception &error) {
        if (current())
            applySearch({}, AppStoreClient::userFacingMessage(error), false);
    }
}

void CompetitorPickerModel::applySearch(QList<AppSummary> results, std::optional<QString> error, bool loading) {
    if (results == m_results && error == m_error && loading == m_loading)
        return;
    m_results = std::move(results);
    m_error = std::move(error);
    m_loading = loading;
    emit searchChanged();
}

QString CompetitorPickerModel::nothingFound(const QString &query) {
    return tr("Nothing found for \u2018%1\u2019.").arg(query);
}

bool CompetitorPickerModel::isPicked(qint64 adamID) const {
    return std::any_of(m_picked.begin(), m_picked.end(), [&](const AppSummary &s) { return s.id == adamID; });
}

bool CompetitorPickerModel::canAdd(const AppSummary &result) const {
    return !isPicked(result.id) && m_picked.size() < maximumCompetitors && !(m_app && result.id == m_app->adamID);
}

bool CompetitorPickerModel::add(const AppSummary &result) {
    if (isPicked(result.id) || m_picked.size() >= maximumCompetitors)
        return false;
    m_picked.append(result);
    emit pickedChanged();
    return true;
}

void CompetitorPickerModel::remove(qint64 adamID) {
    if (m_picked.removeIf([&](const AppSummary &s) { return s.id == adamID; }) > 0)
        emit pickedChanged();
}

std::optional<CompetitorApp> CompetitorPickerModel::storedCompetitor(qint64 adamID) const {
    for (const CompetitorApp &row : m_stored) {
        if (row.adamID == adamID)
            return row;
    }
    return std::nullopt;
}

CompetitorPickerModel::SaveOutcome CompetitorPickerModel::save() {
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    auto read = context.fetch<TrackedApp>(m_appID);
    if (!read.ok()) {
        runner.report(read.error());
        return SaveOutcome::failed;
    }
    if (!*read)
        return SaveOutcome::appGone;
    TrackedApp app = **read;
    const QList<qint64> before = app.competitorIDs;
    auto rows = app.competitors(context);
    if (!rows.ok()) {
        runner.report(rows.error());
        return SaveOutcome::failed;
    }

    QSet<qint64> pickedIDs;
    QList<qint64> orderedIDs;
    for (const AppSummary &summary : m_picked) {
        pickedIDs.insert(summary.id);
        orderedIDs.append(summary.id);
    }

    const QDateTime now = m_services.timeSource()->now();
    auto writer = context.writer();
    bool written = true;
    QSet<qint64> kept;
    for (const CompetitorApp &row : *rows) {
        if (pickedIDs.contains(row.adamID))
            kept.insert(row.adamID);
        else
            written = written && writer.remove(row);
    }
    for (const AppSummary &summary : m_picked) {
        if (!written || kept.contains(summary.id))
            continue;
        CompetitorApp row(summary.id, summary.name, summary.developer, summary.subtitle, summary.iconURL, now);
        row.update(summary, now);
        row.appID = app.persistentID;
        written = writer.insert(row);
        kept.insert(summary.id);
    }
    app.competitorIDs = orderedIDs;
    if (!written || !writer.update(app) || !writer.save()) {
        // Nothing of the choice is stored: no discovery, and the picks stay.
        runner.report(writer.error());
        return SaveOutcome::failed;
    }

    if (before != app.competitorIDs && m_services.queueForcedDiscovery) {
        QStringList codes;
        for (const Storefront &market : app.markets())
            codes.append(market.code());
        m_services.queueForcedDiscovery(app.persistentID, codes);
    }
    return SaveOutcome::saved;
}

} // namespace Vemra
