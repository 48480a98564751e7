/*
 * Keeps the competitor picker's state for one tracked app: a cached read of the app and its stored
 * competitor rows, an AppSearchModel for finding listings, and the picked list that the user edits
 * in memory. reload refreshes the cache when the model is built, each time the sheet appears, and
 * after relevant store saves. appear resets the picks from the store. save reads the app again and
 * writes the picks back through one writer.
 */
#include "Vemra/Views/Competitors/CompetitorPickerModel.h"

#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QSet>

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

CompetitorPickerModel::CompetitorPickerModel(CompetitorViewServices services, PersistentID appID, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_appID(appID),
      m_search(new AppSearchModel(m_services.appStore, m_services.clock, AppStoreClient::Storefronts::unitedStates(),
                                  {searchLimit, false,
                                   [](const AppQuery &query, const Storefront &) { return nothingFound(query.text); }},
                                  this)) {
    // Every state change of the search model is passed on as one searchChanged signal.
    connect(m_search, &AppSearchModel::stateChanged, this, &CompetitorPickerModel::searchChanged);
    reload();
    if (m_services.context) {
        // Only a save of this app or of its competitor rows (or one the store cannot name) is read.
        auto *saves = new StoreChangeBatch(*m_services.context,
                                           RecordTypes(RecordType::TrackedApp) | RecordType::CompetitorApp, this);
        connect(saves, &StoreChangeBatch::changed, this, [this](const StoreChanges &changes) {
            // A batch is skipped only when the last read succeeded and the batch names both record
            // types without touching this app or any of its competitor rows. After a failed read,
            // every save reloads.
            if (m_isCurrent && changes.isNamed(RecordType::TrackedApp) &&
                changes.isNamed(RecordType::CompetitorApp) && !changes.ids(RecordType::TrackedApp).contains(m_appID) &&
                !changes.owners(RecordType::CompetitorApp).contains(m_appID))
                return;
            reload();
            emit storedChanged();
        });
    }
}

void CompetitorPickerModel::reload() {
    if (!m_services.context)
        return;
    // Read into locals: a failed read keeps what was read before (and the next save reads again).
    m_isCurrent = false;
    const ModelContext &context = *m_services.context;
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        m_services.runner->report(app.error());
        return;
    }
    std::vector<CompetitorApp> stored;
    // An app that is gone reads as no app with no stored rows; this is not an error.
    if (*app) {
        auto rows = (*app)->competitors(context);
        if (!rows.ok()) {
            m_services.runner->report(rows.error());
            return;
        }
        stored = std::move(rows).value();
    }
    m_app = std::move(*app);
    m_stored = std::move(stored);
    m_isCurrent = true;
}

void CompetitorPickerModel::appear() {
    reload();
    QList<AppSummary> picked;
    if (m_app) {
        // When this read fails, the error is reported and the picks become empty.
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
    // The storefront is set just before each query, so a search uses the app as it was last read.
    m_search->setStorefrontOfNextSearch(m_app ? m_app->primaryStorefront() : AppStoreClient::Storefronts::unitedStates());
    m_search->setQuery(query);
}

QString CompetitorPickerModel::nothingFound(const QString &query) {
    return tr("Nothing found for \u2018%1\u2019.").arg(query);
}

bool CompetitorPickerModel::isPicked(qint64 adamID) const {
    return std::any_of(m_picked.begin(), m_picked.end(), [&](const AppSummary &s) { return s.id == adamID; });
}

bool CompetitorPickerModel::canAdd(const AppSummary &result) const {
    // The own-app test applies only once the app has been read.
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
    // The signal fires only when at least one pick was removed.
    if (m_picked.removeIf([&](const AppSummary &s) { return s.id == adamID; }) > 0)
        emit pickedChanged();
}

// Returns the first match in the order the rows were read by reload.
std::optional<CompetitorApp> CompetitorPickerModel::storedCompetitor(qint64 adamID) const {
    for (const CompetitorApp &row : m_stored) {
        if (row.adamID == adamID)
            return row;
    }
    return std::nullopt;
}

// Reads the app again instead of using the cache. This dereferences the context and runner without
// checking them, so both must be set.
CompetitorPickerModel::SaveOutcome CompetitorPickerModel::save() {
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    auto read = context.fetch<TrackedApp>(m_appID);
    if (!read.ok()) {
        runner.report(read.error());
        return SaveOutcome::failed;
    }
    // The app was deleted while the sheet was open, so nothing is written.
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
    // Once a remove fails, written stays false and the && short-circuit skips the remaining
    // removes. The inserts below are skipped too.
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
        // Marking the id as kept means a listing that appears twice in the picks gets one row.
        kept.insert(summary.id);
    }
    app.competitorIDs = orderedIDs;
    if (!written || !writer.update(app) || !writer.save()) {
        // Nothing of the choice is stored: no discovery, and the picks stay.
        runner.report(writer.error());
        return SaveOutcome::failed;
    }

    // Order counts: before [1, 2] and after [2, 1] differ, so discovery is queued. Identical lists
    // queue nothing.
    if (before != app.competitorIDs && m_services.queueForcedDiscovery) {
        QStringList codes;
        for (const Storefront &market : app.markets())
            codes.append(market.code());
        m_services.queueForcedDiscovery(app.persistentID, codes);
    }
    return SaveOutcome::saved;
}

} // namespace Vemra
