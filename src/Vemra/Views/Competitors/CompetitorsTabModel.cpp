#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

namespace Vemra {

using AppStoreClient::Storefront;

namespace {
constexpr RecordTypes shownTypes = RecordTypes(RecordType::TrackedApp) | RecordType::Keyword
                                   | RecordType::CompetitorApp | RecordType::TermTopApps;
}

CompetitorsTabModel::CompetitorsTabModel(CompetitorViewServices services, PersistentID appID,
                                         std::optional<QString> marketCode, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_appID(appID), m_marketCode(std::move(marketCode)) {
    reload();
    connect(m_services.context, &ModelContext::didSave, this, [this](RecordTypes types) {
        if (types & shownTypes)
            reload();
    });
    if (CompetitorScanner *scanner = m_services.scanner) {
        for (auto signal : {&CompetitorScanner::activeAppIDChanged, &CompetitorScanner::completedChanged,
                            &CompetitorScanner::totalChanged, &CompetitorScanner::lastErrorChanged})
            connect(scanner, signal, this, &CompetitorsTabModel::changed);
    }
}

void CompetitorsTabModel::reload() {
    const ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    m_app.reset();
    m_competitors.clear();
    m_rows.clear();
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok())
        runner.report(app.error());
    else
        m_app = *app;
    if (m_app) {
        auto competitors = m_app->competitors(context);
        auto keywords = m_app->keywords(context);
        auto lists = context.fetchAll<TermTopApps>();
        for (const StoreError &error : {competitors.error(), keywords.error(), lists.error()}) {
            if (error.isError())
                runner.report(error);
        }
        if (competitors.ok() && keywords.ok() && lists.ok()) {
            m_competitors = CompetitorsTab::distinct(*competitors);   // a competitor stored twice counts once
            m_rows = CompetitorsTab::rows(*m_app, m_competitors, *keywords, *lists, m_marketCode);
        }
    }
    if (m_selectedCompetitor && !selectedCompetitor())
        m_selectedCompetitor.reset();   // removed meanwhile: all competitors again
    refilter();
}

void CompetitorsTabModel::refilter() {
    m_filtered = CompetitorsTab::filter(m_rows, m_selectedCompetitor, m_onlyGaps, m_sortOrder);
    emit changed();
}

void CompetitorsTabModel::setMarketCode(const std::optional<QString> &code) {
    if (code == m_marketCode)
        return;
    m_marketCode = code;
    reload();
}

void CompetitorsTabModel::writeMarketCode(const std::optional<QString> &code) {
    if (code == m_marketCode)
        return;
    setMarketCode(code);
    emit marketCodeWritten(code);
}

Storefront CompetitorsTabModel::storefront() const {
    if (!m_app)
        return AppStoreClient::Storefronts::storefront(m_marketCode.value_or(QString()))
            .value_or(AppStoreClient::Storefronts::unitedStates());
    return CompetitorsTab::storefront(*m_app, m_marketCode);
}

void CompetitorsTabModel::setSortOrder(const CompetitorSortOrder &order) {
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    refilter();
}

void CompetitorsTabModel::setSelection(const std::optional<QString> &id) {
    if (id == m_selection)
        return;
    m_selection = id;
    emit changed();
}

void CompetitorsTabModel::setShowsOnlyGaps(bool on) {
    if (on == m_onlyGaps)
        return;
    m_onlyGaps = on;
    refilter();
}

void CompetitorsTabModel::setSelectedCompetitorID(const std::optional<qint64> &id) {
    if (id == m_selectedCompetitor)
        return;
    m_selectedCompetitor = id;
    if (m_selectedCompetitor && !selectedCompetitor())
        m_selectedCompetitor.reset();
    refilter();
}

std::optional<CompetitorApp> CompetitorsTabModel::selectedCompetitor() const {
    if (!m_selectedCompetitor)
        return std::nullopt;
    for (const CompetitorApp &competitor : m_competitors) {
        if (competitor.adamID == *m_selectedCompetitor)
            return competitor;
    }
    return std::nullopt;
}

CompetitorsContent CompetitorsTabModel::content() const {
    return CompetitorsTab::content(!m_competitors.empty(), m_rows, m_selectedCompetitor.has_value(),
                                   m_filtered.rowCount, m_filtered.shown);
}

bool CompetitorsTabModel::isScanning() const {
    return m_services.scanner && m_services.scanner->isScanning(m_appID);
}

CompetitorsHeaderState CompetitorsTabModel::headerState() const {
    CompetitorsHeaderFacts facts;
    facts.market = storefront();
    facts.hasCompetitors = !m_competitors.empty();
    if (const CompetitorScanner *scanner = m_services.scanner) {
        facts.isScanning = scanner->isScanning(m_appID);
        facts.progress = scanner->progress(m_appID);
        facts.fraction = scanner->fraction();
        facts.lastError = scanner->lastError();
    }
    facts.rowCount = m_filtered.rowCount;
    facts.gapCount = m_filtered.gapCount;
    if (const auto competitor = selectedCompetitor())
        facts.selectedCompetitorName = competitor->name;
    return competitorsHeaderState(facts);
}

void CompetitorsTabModel::scan() {
    if (m_services.scanner)
        m_services.scanner->requestScan(m_appID, storefront());
}

void CompetitorsTabModel::cancelScan() {
    if (m_services.scanner)
        m_services.scanner->cancelScan();
}

void CompetitorsTabModel::track(const CompetitorRow &row) {
    const auto market = AppStoreClient::Storefronts::storefront(row.storefrontCode);
    if (!market || !m_app || !m_services.scanner)
        return;
    // The scanner sends "keywords_added" and starts the first check.
    m_services.scanner->track(row.term, *m_app, market->code());
}

void CompetitorsTabModel::research(const CompetitorRow &row) {
    const auto market = AppStoreClient::Storefronts::storefront(row.storefrontCode);
    if (!market || !m_app || !m_services.scanner)
        return;
    m_services.scanner->research(row.term, *m_app, market->code());
}

} // namespace Vemra
