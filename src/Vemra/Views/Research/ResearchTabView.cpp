/*
 * Builds the research tab's widgets once in the constructor, then keeps them in step with the
 * store and the filter. Store saves arrive batched through the StoreChangeBatch and are applied to
 * ResearchReads. When anything changed, refreshRows rebuilds m_rows from the filter and sort, and
 * showRows updates the header, the counts, the typed-term row and either the table or an empty
 * state. User edits go through writeFilter and writeSelection, which skip unchanged values and
 * emit signals; setFilter and setSelection take the column's values without emitting. The actions
 * match rows to stored suggestion records and hand them to the discovery or metrics service, and
 * store read errors go to the runner's report.
 */
#include "Vemra/Views/Research/ResearchTabView.h"

#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Research/HiddenRowsLine.h"
#include "Vemra/Views/Research/ResearchEmptyState.h"
#include "Vemra/Views/Research/ResearchHeader.h"
#include "Vemra/Views/Research/SuggestionTableView.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "RankingEngine/KeywordNormalizer.h"
#include "Platform/Text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Analyze shown runs at once up to this many rows; with one more it opens a confirmation box
// first.
constexpr int confirmAbove = 20;

// The typed-term row's band: Surface behind it.
class SurfaceBand : public QWidget {
public:
    // Repaints when the appearance scheme changes, so the fill picks up the new Surface color.
    SurfaceBand() {
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Surface));
    }
};

} // namespace

// Returns the sort stored under this adamID's key, or the order of a default-constructed
// SuggestionSortState when nothing is loaded. The load is made on a copy of the const preferences.
SuggestionSortOrder ResearchTabView::storedSortOrder(const PerAppPreferences &preferences, qint64 adamID) {
    PerAppPreferences reader = preferences;
    const auto stored = reader.load<SuggestionSortState>(
        PerAppPreferences::key(PerAppPreferences::suggestionSortPrefix, adamID));
    return stored.value_or(SuggestionSortState()).sortOrder();
}

// Lays out the parts from top to bottom. The store is read before any part is made, so the header
// starts with the app, and refreshRows runs last, so the first paint already has rows or an empty
// state. m_reads is built from m_context, which is declared, and so initialized, before it.
ResearchTabView::ResearchTabView(const VemraEnvironment &environment, const ViewFactories &views,
                                 PersistentID appID, KeywordFilter filter, PersistentID selection,
                                 SuggestionSortOrder sortOrder, int searchFocusToken, PerAppPreferences preferences,
                                 std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_makeCompetitorsSheet(views.competitorsSheet),
      m_context(environment.container->mainContext()),
      m_discovery(*environment.discovery), m_metrics(*environment.metrics), m_appID(appID),
      m_filter(std::move(filter)), m_selection(selection), m_sortOrder(std::move(sortOrder)),
      m_searchFocusToken(searchFocusToken), m_preferences(std::move(preferences)), m_clock(std::move(clock)),
      m_reads(m_context, appID) {
    setObjectName(QStringLiteral("researchTab"));
    fillWithBase(this);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // A failed first read is reported, but construction goes on with whatever m_reads holds.
    if (auto error = m_reads.reload())
        m_environment.runner->report(*error);
    m_app = m_reads.app();
    // The header takes a TrackedApp by value, so a missing app is passed as a default-constructed
    // one.
    const TrackedApp app = m_app.value_or(TrackedApp());

    ResearchHeader::Actions headerActions;
    // Header edits copy the filter, change one field and go through writeFilter. They therefore
    // refresh the rows and reach the column just like edits made in the filter bar.
    headerActions.setMarketCode = [this](const std::optional<QString> &code) {
        KeywordFilter changed = m_filter;
        changed.marketCode = code;
        writeFilter(changed);
    };
    headerActions.setIncludesBrandLike = [this](bool includes) {
        KeywordFilter changed = m_filter;
        changed.includesBrandLike = includes;
        writeFilter(changed);
    };
    headerActions.discover = [this] { discover(); };
    headerActions.analyzeTop = [this] { analyzeTop(); };
    headerActions.analyzeShown = [this] { analyzeShown(); };
    headerActions.refreshMetrics = [this] { refreshMetrics(); };
    headerActions.showCompetitors = [this] { showCompetitors(); };
    headerActions.discoverMissingMarkets = [this] { discoverMissingMarkets(); };
    m_header = new ResearchHeader(app, m_discovery, m_metrics, std::move(headerActions), m_clock);
    stack->addWidget(m_header);

    // The counts start at zero; showRows sets them after each read.
    m_filterBar = new KeywordFilterBar(m_filter, 0, 0, KeywordFilterBar::Mode::research,
                                       {tr("suggestion"), tr("suggestions")}, searchFocusToken);
    connect(m_filterBar, &KeywordFilterBar::filterEdited, this, &ResearchTabView::writeFilter);
    connect(m_filterBar, &KeywordFilterBar::submitted, this, &ResearchTabView::submitSearch);
    stack->addWidget(m_filterBar);

    // The three callbacks go, in order, to showBrandLike, clearFilters and showAll.
    m_hiddenLine = new HiddenRowsLine(0, 0, {[this] { showBrandLike(); }, [this] { clearFilters(); },
                                             [this] { showAll(); }});
    stack->addWidget(m_hiddenLine);
    stack->addWidget(new Divider);

    // Holds at most the typed-term row and its divider; showRows empties and refills it.
    m_typedSlot = new QVBoxLayout;
    m_typedSlot->setContentsMargins(0, 0, 0, 0);
    m_typedSlot->setSpacing(0);
    stack->addLayout(m_typedSlot);

    // A stretch of 1 gives the table or the empty state all the remaining height.
    m_results = new QVBoxLayout;
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(0);
    stack->addLayout(m_results, 1);

    SuggestionTableView::Actions tableActions;
    // Single-row actions wrap the row in a one-element list so they can reuse the batch versions.
    tableActions.track = [this](const SuggestionRow &row) { track({row}); };
    tableActions.findSimilar = [this](const SuggestionRow &row) { findSimilar(row); };
    tableActions.analyze = [this](const SuggestionRow &row) { analyze({row}); };
    tableActions.dismiss = [this](const SuggestionRow &row) { dismiss(row); };
    tableActions.openDetail = [this](const SuggestionRow &row) { emit openDetail(row.id); };
    m_table = new SuggestionTableView(std::move(tableActions));
    m_table->setSortOrder(m_sortOrder);
    m_table->setMeasuringIDs(m_metrics.measuringIDs());
    connect(m_table, &SuggestionTableView::selectionWritten, this, &ResearchTabView::writeSelection);
    connect(m_table, &SuggestionTableView::sortOrderWritten, this, &ResearchTabView::setSortOrder);
    // Qt::WidgetShortcut makes both keys act only while the table has focus, so Backspace typed in
    // the search field dismisses nothing.
    for (const auto &key : {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *shortcut = new QShortcut(key, m_table);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &ResearchTabView::dismissSelection);
    }
    m_results->addWidget(m_table, 1);

    // Saves to the watched types arrive here in batches; follow applies them.
    m_saves = new StoreChangeBatch(m_context, ResearchReads::watchedTypes(), this);
    connect(m_saves, &StoreChangeBatch::changed, this, &ResearchTabView::follow);
    // Rows being measured go straight to the table, without rebuilding the rows.
    connect(&m_metrics, &MetricsService::measuringIDsChanged, this,
            [this] { m_table->setMeasuringIDs(m_metrics.measuringIDs()); });
    // The empty state reads isDiscovering only when it is made. Clearing the remembered kind
    // forces showRows to rebuild it.
    connect(&m_discovery, &DiscoveryService::activeAppIDChanged, this, [this] {
        m_shownEmptyKind.reset();   // the empty state follows whether the app is discovered
        showRows();
    });
    refreshRows();
}

// Works like writeFilter but emits nothing, so a value coming from the column does not echo back
// to it.
void ResearchTabView::setFilter(const KeywordFilter &filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_filterBar->setFilter(filter);
    refreshRows();
}

// Takes the column's selection without comparing it or emitting.
void ResearchTabView::setSelection(PersistentID id) {
    m_selection = id;
    m_table->setSelectedSuggestion(id);
}

void ResearchTabView::setSearchFocusToken(int token) {
    m_searchFocusToken = token;
    m_filterBar->setFocusToken(token);
}

// An equal filter returns early. This also ends the round trip filterEdited → column → setFilter.
void ResearchTabView::writeFilter(const KeywordFilter &filter) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_filterBar->setFilter(filter);
    refreshRows();
    emit filterEdited(m_filter);
}

// An unchanged id emits nothing; track passes 0 here to clear the selection.
void ResearchTabView::writeSelection(PersistentID id) {
    if (id == m_selection)
        return;
    m_selection = id;
    m_table->setSelectedSuggestion(id);
    emit selectionWritten(id);
}

// There is no equality check, so the rows are always rebuilt. The sort is saved only once an app
// has been read, because the key needs its adamID.
void ResearchTabView::setSortOrder(const SuggestionSortOrder &order) {
    m_sortOrder = order;
    m_table->setSortOrder(order);
    if (m_app)
        m_preferences.save(SuggestionSortState::fromSortOrder(order),
                           PerAppPreferences::key(PerAppPreferences::suggestionSortPrefix, m_app->adamID));
    refreshRows();
}

// apply reports whether any value it reads changed. Rows are rebuilt only then, so saves to
// unrelated records cost no rebuild.
void ResearchTabView::follow(const StoreChanges &changes) {
    const StoreResult<bool> changed = m_reads.apply(changes);
    if (!changed.ok()) {
        m_environment.runner->report(changed.error());
        return;   // keep showing what was read last
    }
    if (*changed)
        refreshRows();
}

// The app is read again as well, because a save can change it.
void ResearchTabView::refreshRows() {
    m_app = m_reads.app();
    m_rows = m_reads.rows(m_filter, m_sortOrder);
    showRows();
}

// Updates the parts in place. The typed-term row and the empty state are rebuilt only when what
// they show differs, so their widgets survive unrelated refreshes.
void ResearchTabView::showRows() {
    const TrackedApp app = m_app.value_or(TrackedApp());
    m_header->setApp(app);
    m_header->setValues({m_filter.marketCode, m_filter.includesBrandLike, m_rows.market,
                         m_rows.unresearchedMarkets, m_rows.unanalyzedCount, m_reads.hasSuggestions()});
    m_filterBar->setCounts(int(m_rows.shown.size()), int(m_rows.rows.size()));
    m_hiddenLine->setCounts(m_rows.hidden.first, m_rows.hidden.second);

    // The typed-term row: only while some row is shown.
    const std::optional<QString> typed = m_rows.shown.empty() ? std::nullopt : m_rows.typedTerm;
    // The tracked state is checked only when a term would be shown.
    const bool tracked = typed && isTracked(*typed);
    // Rebuilds when the term, its tracked state or the market stored on the row as a property
    // differs from what is shown.
    if (typed != m_shownTypedTerm || tracked != m_shownTypedTracked || (typed && m_typedRow &&
                                                                         m_typedRow->property("market") != m_rows.market.code())) {
        clearLayout(m_typedSlot);
        m_typedRow = nullptr;
        m_typedButton = nullptr;
        if (typed) {
            m_typedRow = makeTypedTermRow(*typed);
            m_typedSlot->addWidget(m_typedRow);
            m_typedSlot->addWidget(new Divider);
        }
        m_shownTypedTerm = typed;
        m_shownTypedTracked = tracked;
    }

    if (!m_rows.shown.empty()) {
        // Rows are shown, so any empty state is removed. Its kind is reset so that a later empty
        // state is made afresh.
        if (m_empty) {
            m_results->removeWidget(m_empty);
            // deleteLater rather than delete: showRows can be reached from one of the empty
            // state's own callbacks. For example, reset calls resetFilter, then writeFilter, then
            // refreshRows.
            m_empty->deleteLater();
            m_empty = nullptr;
            m_shownEmptyKind.reset();
        }
        m_table->show();
        m_table->setRows(QList<SuggestionRow>(m_rows.shown.begin(), m_rows.shown.end()));
        m_table->setSelectedSuggestion(m_selection);
        return;
    }
    // With no rows, the table stays in the layout but is hidden and emptied.
    m_table->hide();
    m_table->setRows({});
    // When the rows name no empty-state kind, nothingAnywhere is shown.
    const ResearchEmptyStateKind kind = m_rows.emptyState.value_or(ResearchEmptyStateKind::nothingAnywhere());
    // The same kind in the same market is already shown, so the widget is kept.
    if (m_empty && m_shownEmptyKind == kind && m_empty->property("market") == m_rows.market.code())
        return;
    if (m_empty) {
        m_results->removeWidget(m_empty);
        m_empty->deleteLater();
    }
    ResearchEmptyState::Actions actions;
    actions.discover = [this] { discover(); };
    // Only termNotFound carries a term to check; the other kinds get a no-op.
    if (kind.kind == ResearchEmptyStateKind::Case::termNotFound)
        actions.checkTerm = [this, term = kind.term] { checkTerm(term); };
    else
        actions.checkTerm = [] {};
    actions.reset = [this] { resetFilter(); };
    // The market is stored on the widget so that a market change alone also rebuilds it.
    m_empty = new ResearchEmptyState(kind, m_rows.market, m_discovery.isDiscovering(m_appID), std::move(actions));
    m_empty->setProperty("market", m_rows.market.code());
    m_shownEmptyKind = kind;
    m_results->addWidget(m_empty, 1);
}

// Checks against the rows' market, which can differ from the filter's market code when that is
// unset.
bool ResearchTabView::isTracked(const QString &term) const {
    return m_reads.isTracked(m_rows.market.code(), term);
}

// Builds the band: a symbol and a sentence saying whether the term is tracked in the market, plus
// a button that shows the term in tracking or checks it. The market is kept as a property for
// showRows to compare, and m_typedButton is set here for typedTermButton().
QWidget *ResearchTabView::makeTypedTermRow(const QString &term) {
    const QString code = m_rows.market.code();
    const bool tracked = isTracked(term);
    auto *row = new SurfaceBand;
    row->setObjectName(QStringLiteral("typedTermRow"));
    row->setProperty("market", code);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    auto *symbol = new QLabel;
    const int side = Symbols::pixelSize(12);
    symbol->setPixmap(Symbols::pixmap(tracked ? QStringLiteral("checkmark.circle") : QStringLiteral("sparkle.magnifyingglass"),
                                      side, Palette::color(tracked ? PaletteRole::Success : PaletteRole::Brass),
                                      SymbolWeight::semibold));
    layout->addWidget(symbol);
    const QString text = tracked ? tr("\u201C%1\u201D is already tracked in %2.").arg(term, AppStoreClient::countryName(code))
                                 : tr("\u201C%1\u201D is not in your suggestions.").arg(term);
    auto *label = new TextLabel(text, TypeScale::callout(), PaletteRole::Ink);
    label->setObjectName(QStringLiteral("typedTermRow.text"));
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addSpacing(8);
    auto *button = new StyledButton(tracked ? tr("Show in Tracking") : tr("Check in %1 (\u23CE)").arg(code.toUpper()),
                                    ButtonStyle::secondary);
    button->setObjectName(QStringLiteral("typedTermRow.button"));
    // The tracked flag is fixed when the row is built; showRows rebuilds the row when the tracked
    // state it reads changes.
    connect(button, &QAbstractButton::clicked, this, [this, term, tracked] {
        if (tracked)
            showTrackedTerm(term);
        else
            checkTerm(term);
    });
    layout->addWidget(button);
    m_typedButton = button;
    return row;
}

// Reads the app's suggestions from the store on each call. With no app, or a failed read (which is
// reported), it returns an empty list, and callers then find no records and do nothing.
std::vector<KeywordSuggestion> ResearchTabView::currentSuggestions() {
    if (!m_app)
        return {};
    auto suggestions = m_app->suggestions(m_context);
    if (!suggestions.ok()) {
        m_environment.runner->report(suggestions.error());
        return {};
    }
    return std::move(*suggestions);
}

// --- actions -------------------------------------------------------------------

void ResearchTabView::discover() {
    if (!m_app)
        return;
    // Discovery targets the tab market, derived from the app and the filter in the same way as the
    // rows.
    const QString code = ResearchRows::tabMarket(*m_app, m_filter).code();
    m_discovery.queue().enqueue(DiscoveryRequest{m_appID, code, true, std::nullopt});
}

void ResearchTabView::analyzeTop() {
    if (!m_app)
        return;
    m_metrics.analyzeUnmeasured(m_appID, ResearchRows::tabMarket(*m_app, m_filter), 10, false);
}

void ResearchTabView::analyzeShown() {
    m_saves->flush();   // the rows as stored now
    // Copied because m_rows can be replaced before the box is answered. The lambda captures this
    // copy and so analyzes the rows shown when the box opened.
    const std::vector<SuggestionRow> shown = m_rows.shown;
    if (shown.size() <= size_t(confirmAbove)) {
        analyze(shown);
        return;
    }
    // Only one confirmation at a time; the QPointer reads null once the box is destroyed.
    if (m_confirmation)
        return;
    const qint64 count = qint64(shown.size());
    auto *box = new ConfirmationBox(
        tr("Analyze %1?").arg(Platform::Text::counted(count, tr("keyword"), tr("keywords"))),
        tr("That is one App Store request per keyword, sent one per second. You can keep working while it runs."),
        tr("Analyze %1").arg(count), ConfirmationBox::Action::primary, this);
    box->setObjectName(QStringLiteral("analysisConfirmation"));
    box->actionButton()->setObjectName(QStringLiteral("analysisConfirmation.analyze"));
    box->cancelButton()->setObjectName(QStringLiteral("analysisConfirmation.cancel"));
    connect(box, &ConfirmationBox::confirmed, this, [this, shown] { analyze(shown); });
    m_confirmation = box;
    box->open();
}

void ResearchTabView::refreshMetrics() {
    m_metrics.enqueue(MetricsJob::popularity(m_appID), false);
}

void ResearchTabView::discoverMissingMarkets() {
    if (m_app)
        m_discovery.discoverMissingMarkets(*m_app);
}

// Rows are matched to the current stored suggestions. When no record matches, nothing is sent to
// the metrics service.
void ResearchTabView::analyze(const std::vector<SuggestionRow> &rows) {
    const auto records = ResearchRows::suggestionsFor(rows, currentSuggestions());
    if (records.empty())
        return;
    QList<PersistentID> ids;
    for (const KeywordSuggestion &suggestion : records)
        ids << suggestion.persistentID;
    m_metrics.measure(ids, m_appID);
}

void ResearchTabView::track(const std::vector<SuggestionRow> &rows) {
    if (!m_app)
        return;
    // When the selected row is among those being tracked, the selection is cleared, and reported
    // to the column, before the records are handed over.
    if (m_selection && std::any_of(rows.begin(), rows.end(), [this](const SuggestionRow &row) {
            return row.id == m_selection;
        }))
        writeSelection(0);
    const auto records = ResearchRows::suggestionsFor(rows, currentSuggestions());
    if (records.empty())
        return;
    m_discovery.track(records, *m_app, KeywordsAddedSource::discovery);
}

void ResearchTabView::dismiss(const SuggestionRow &row) {
    // Only the first matching record is dismissed.
    const auto records = ResearchRows::suggestionsFor({row}, currentSuggestions());
    if (!records.empty())
        m_discovery.dismiss(records.front());
}

void ResearchTabView::findSimilar(const SuggestionRow &row) {
    if (!m_app)
        return;
    // Expands from the row's term in the tab market.
    m_discovery.expand(row.term, *m_app, ResearchRows::tabMarket(*m_app, m_filter).code());
}

void ResearchTabView::dismissSelection() {
    if (!m_selection)
        return;
    // Searches all rows, not only the shown ones, so a selection hidden by the filter is still
    // dismissed.
    for (const SuggestionRow &row : m_rows.rows)
        if (row.id == m_selection) {
            dismiss(row);
            return;
        }
}

void ResearchTabView::showBrandLike() {
    KeywordFilter changed = m_filter;
    changed.includesBrandLike = true;
    writeFilter(changed);
}

void ResearchTabView::clearFilters() {
    // Resets every field except the text and the market code, so brand-like inclusion goes back to
    // its default.
    KeywordFilter cleared;
    cleared.text = m_filter.text;
    cleared.marketCode = m_filter.marketCode;
    writeFilter(cleared);
}

void ResearchTabView::showAll() {
    // Same as clearFilters, but with brand-like rows included.
    KeywordFilter cleared;
    cleared.text = m_filter.text;
    cleared.marketCode = m_filter.marketCode;
    cleared.includesBrandLike = true;
    writeFilter(cleared);
}

void ResearchTabView::resetFilter() {
    // Keeps only the market; the search text is cleared too.
    KeywordFilter cleared;
    cleared.marketCode = m_filter.marketCode;
    writeFilter(cleared);
}

void ResearchTabView::showCompetitors() {
    // Does nothing while a sheet is open or when there is no factory. The factory may also return
    // null.
    if (m_competitors || !m_makeCompetitorsSheet)
        return;
    QDialog *sheet = m_makeCompetitorsSheet(m_environment, m_appID, this);
    if (!sheet)
        return;
    // Deleted on close, after which the QPointer reads null and the next call can open a new
    // sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_competitors = sheet;
    sheet->open();
}

// --- term lookup ----------------------------------------------------------------

void ResearchTabView::submitSearch() {
    if (!m_app)
        return;
    // The typed text is normalized first, and terms that isTypedTerm rejects are ignored. A
    // not-dismissed suggestion of the tab market with the same term, compared ignoring case, is
    // selected rather than checked.
    const QString term = RankingEngine::KeywordNormalizer::normalize(m_filter.text);
    if (!ResearchRows::isTypedTerm(term))
        return;
    const QString code = ResearchRows::tabMarket(*m_app, m_filter).code();
    for (const KeywordSuggestion &suggestion : currentSuggestions())
        if (suggestion.storefrontCode == code && !suggestion.isDismissed &&
            suggestion.term.compare(term, Qt::CaseInsensitive) == 0) {
            writeSelection(suggestion.persistentID);
            return;
        }
    checkTerm(term);   // hands a tracked term to the tracking tab first
}

void ResearchTabView::checkTerm(const QString &term) {
    if (!m_app)
        return;
    const AppStoreClient::Storefront market = ResearchRows::tabMarket(*m_app, m_filter);
    // A failed read of the tracked terms is reported and stops the check.
    auto trackedTerms = m_app->trackedTerms(m_context, market.code());
    if (!trackedTerms.ok()) {
        m_environment.runner->report(trackedTerms.error());
        return;
    }
    if (trackedTerms->contains(term)) {
        emit showTracked(term, market.code());
        return;
    }
    // The filter is widened to include brand-like rows before the term is added, so the new
    // suggestion is not hidden. This change stays even when addTerm returns nothing.
    KeywordFilter shown;
    shown.text = m_filter.text;
    shown.marketCode = m_filter.marketCode;
    shown.includesBrandLike = true;
    writeFilter(shown);
    const auto suggestion = m_discovery.addTerm(term, *m_app, market.code());
    if (!suggestion)
        return;
    // The added suggestion is selected and then queued for measurement.
    writeSelection(suggestion->persistentID);
    m_metrics.measure({suggestion->persistentID}, m_appID);
}

void ResearchTabView::showTrackedTerm(const QString &term) {
    // Uses the tab market, as checkTerm does.
    if (m_app)
        emit showTracked(term, ResearchRows::tabMarket(*m_app, m_filter).code());
}

} // namespace Vemra
