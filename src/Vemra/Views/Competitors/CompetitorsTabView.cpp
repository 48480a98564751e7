/*
 * Builds the competitors tab widget. It holds a CompetitorsTabModel owned by the widget, a header
 * wired to the model's scan and to the tab's picker and inspector, a divider, and a content layout
 * with the table and at most one empty state. The model's changed signal drives render(), which
 * feeds the table when the content is the table and otherwise swaps the empty-state view. The
 * table's track and research callbacks and its selection and sort signals write back to the model.
 * marketCodeWritten is passed from the model to the widget and on to the keyword column.
 */
#include "Vemra/Views/Competitors/CompetitorsTabView.h"

#include "Vemra/Views/Competitors/CompetitorListingSheet.h"
#include "Vemra/Views/Competitors/CompetitorTableView.h"
#include "Vemra/Views/Competitors/CompetitorsHeader.h"
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Components/ViewSupport.h"

#include <QVBoxLayout>

namespace Vemra {

CompetitorsTabView::CompetitorsTabView(CompetitorViewServices services, PersistentID appID,
                                       std::optional<QString> marketCode, QWidget *parent)
    : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("competitorsTab"));
    fillWithBase(this);
    // services was copied into m_services in the initializer before it is moved here. The model is
    // parented to the tab, so it is deleted with it.
    m_model = new CompetitorsTabModel(std::move(services), appID, std::move(marketCode), this);
    // Forwarding the model's signal lets forColumn connect the column to the widget alone.
    connect(m_model, &CompetitorsTabModel::marketCodeWritten, this, &CompetitorsTabView::marketCodeWritten);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header gets the model by reference and three callbacks, in this order: scan, pick
    // competitors, inspect one competitor.
    m_header = new CompetitorsHeader(*m_model, {[this] { m_model->scan(); }, [this] { pickCompetitors(); },
                                                [this](const CompetitorApp &competitor) { inspect(competitor); }});
    column->addWidget(m_header);
    column->addSpacing(8);
    column->addWidget(new Divider);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_table = new CompetitorTableView;
    m_table->track = [this](const CompetitorRow &row) { m_model->track(row); };
    m_table->research = [this](const CompetitorRow &row) { m_model->research(row); };
    // Selection and sort order flow from the table into the model, and render() writes them back
    // to the table.
    connect(m_table, &CompetitorTableView::selectionWritten, m_model, &CompetitorsTabModel::setSelection);
    connect(m_table, &CompetitorTableView::sortOrderWritten, m_model, &CompetitorsTabModel::setSortOrder);
    m_content->addWidget(m_table);
    // The content layout takes the stretch, so the table or the empty state fills the space under
    // the header.
    column->addLayout(m_content, 1);

    connect(m_model, &CompetitorsTabModel::changed, this, &CompetitorsTabView::render);
    // Rendered once now so the tab shows a state before the model's first change.
    render();
}

QWidget *CompetitorsTabView::forColumn(KeywordColumnView &column) {
    // Both directions are wired: the column's filter changes set the tab's market, and the market
    // the tab writes is stored by the column.
    auto *tab = new CompetitorsTabView(CompetitorViewServices::from(column.environment()), column.appID(),
                                       column.filter().marketCode);
    connect(&column, &KeywordColumnView::filterChanged, tab,
            [tab](const KeywordFilter &filter) { tab->setMarketCode(filter.marketCode); });
    connect(tab, &CompetitorsTabView::marketCodeWritten, &column, &KeywordColumnView::setMarketCode);
    return tab;
}

void CompetitorsTabView::render() {
    const CompetitorsContent content = m_model->content();
    const bool table = content == CompetitorsContent::table;
    // The table is fed only while it is shown; when hidden it keeps its last rows.
    if (table) {
        m_table->setRows(m_model->filtered().shown);
        m_table->setSortOrder(m_model->sortOrder());
        m_table->setSelectedID(m_model->selection());
    }
    m_table->setVisible(table);

    std::optional<CompetitorsTab::EmptyStateText> text;
    std::function<void()> action;
    switch (content) {
    case CompetitorsContent::noCompetitors:
        text = CompetitorsTab::noCompetitorsText();
        action = [this] { pickCompetitors(); };
        break;
    case CompetitorsContent::nothingChecked:
        text = CompetitorsTab::nothingCheckedText(m_model->storefront(), m_model->isScanning());
        action = [this] { m_model->scan(); };
        break;
    case CompetitorsContent::competitorHasNoSearches:
        // Falls back to an empty name when no row for the chosen competitor is found.
        text = CompetitorsTab::competitorHasNoSearchesText(
            m_model->selectedCompetitor() ? m_model->selectedCompetitor()->name : QString());
        action = [this] { m_model->setSelectedCompetitorID(std::nullopt); };
        break;
    case CompetitorsContent::allRanked:
        text = CompetitorsTab::allRankedText();
        action = [this] { m_model->setShowsOnlyGaps(false); };
        break;
    case CompetitorsContent::table:
        break;
    }

    // The empty state is built anew only when what it says changes.
    const std::optional<std::pair<CompetitorsContent, QString>> key =
        text ? std::optional(std::pair(content, text->title + QLatin1Char('|') + text->actionTitle)) : std::nullopt;
    // The key is the content plus title and action title. Example: the scan button going from the
    // scan title to "Scanning…" changes the key and rebuilds the view, while a change in the
    // message alone does not.
    if (key == m_emptyShown)
        return;
    m_emptyShown = key;
    // The old view is hidden at once but deleted later, because render() can run from inside that
    // view's own action, such as "Show all" turning the gap filter off.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (text) {
        // The action chosen above is handed to the view. In the table case text is empty, no view
        // is made and m_empty stays null.
        m_empty = new EmptyStateView(text->title, text->message, text->systemImage, text->actionTitle, action);
        m_empty->setObjectName(QStringLiteral("competitorsTab.empty"));
        // Added after the table with stretch 1, so it takes the content area while the table is
        // hidden.
        m_content->addWidget(m_empty, 1);
    }
}

void CompetitorsTabView::pickCompetitors() {
    // Only one picker opens at a time. m_picker is a QPointer, so it turns null once the closed
    // sheet is deleted, and the next call opens a new one.
    if (m_picker)
        return;
    m_picker = new CompetitorsSheet(m_services, m_model->appID(),
                                    [this](const CompetitorApp &competitor) { inspect(competitor); }, this);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker->open();
}

void CompetitorsTabView::inspect(const CompetitorApp &competitor) {
    // Nothing opens while a listing sheet is up, or before the app has been read, since the sheet
    // needs the app.
    if (m_listing || !m_model->app())
        return;
    // The sheet takes the tab's storefront as it is when the sheet opens.
    m_listing = new CompetitorListingSheet(m_services, competitor, *m_model->app(), m_model->storefront(), this);
    m_listing->setAttribute(Qt::WA_DeleteOnClose);
    m_listing->open();
}

} // namespace Vemra
