#pragma once
// The "Research" tab of the keyword column: the keyword suggestions of one
// app as a filtered, sorted table. From top to bottom: the research header,
// the filter bar ("suggestions"), the hidden-rows line, a divider, the
// typed-term row (while the typed text is no suggestion of the tab market and
// some row is shown), then the suggestion table or an empty state.
//
// The rows follow the store through a StoreChangeBatch (ResearchReads reads
// only the suggestions, keywords and top-app lists a save names; the app
// itself, everything) and are made again from what was read whenever the
// filter or the sort changes. They change in place: the selection, the scroll
// position and an open menu stay. A failed read is reported to the runner and
// keeps the rows last shown. Every action goes through a service: discovery (discover,
// find similar, missing markets, track, dismiss, check a term), metrics
// (analyse top, shown or single rows, refresh popularity) and the tracking
// runner (the first check of new keywords). "Analyze shown" asks first above
// 20 rows. Delete (or Backspace) in the table dismisses the selected
// suggestion, shown or not. A changed sort is stored under
// "suggestionSort.<adamID>" at once.
//
// Return in the search field: with a normalised text of 3+ characters, selects
// the not-dismissed suggestion of the tab market with that term, else shows a
// tracked keyword of that term in the tracking tab, else checks the term: the
// filter keeps its text and market and shows brand-like rows, the term is
// added as a searched suggestion (un-dismissing one the user dismissed),
// selected and measured.
//
// The filter, the selection and the search focus token belong to the keyword
// column: the tab reports the user's changes (filterEdited, selectionWritten)
// and takes the column's values back (setFilter, setSelection,
// setSearchFocusToken). The competitor picker is built by its views'
// competitorsSheet factory (without one, "Competitors & category…" does
// nothing).
//
// Hosting (the keyword column's research factory):
//   auto *tab = new ResearchTabView(column.environment(), column.views(), column.appID(), column.filter(),
//                                   column.selectedSuggestionID(), researchSortOrder(...stored state...),
//                                   column.searchFocusToken(), preferences);
//   connect(tab, &ResearchTabView::filterEdited, &column, &KeywordColumnView::setFilter);
//   connect(&column, &KeywordColumnView::filterChanged, tab, &ResearchTabView::setFilter);
//   connect(tab, &ResearchTabView::selectionWritten, &column, &KeywordColumnView::setSelectedSuggestionID);
//   connect(tab, &ResearchTabView::openDetail, &column, &KeywordColumnView::openSuggestionDetail);
//   connect(tab, &ResearchTabView::showTracked, &column, [&column](QString t, QString c) { column.show(t, c); });
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/ViewFactories.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Research/ResearchReads.h"
#include "Vemra/Views/Research/ResearchRows.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include "Vemra/Store/TrackedApp.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

class QAbstractButton;
class QVBoxLayout;

namespace Vemra {

class DiscoveryService;
class HiddenRowsLine;
class KeywordFilterBar;
class MetricsService;
class ModelContext;
class ResearchEmptyState;
class ResearchHeader;
class StoreChangeBatch;
class StoreChanges;
class SuggestionTableView;

class ResearchTabView : public QWidget {
    Q_OBJECT
public:
    // The sort order the keyword column opens the tab with: the state stored
    // under "suggestionSort.<adamID>", else opportunity, highest first.
    static SuggestionSortOrder storedSortOrder(const PerAppPreferences &preferences, qint64 adamID);

    // `views`: the competitor picker.
    ResearchTabView(const VemraEnvironment &environment, const ViewFactories &views, PersistentID appID,
                    KeywordFilter filter, PersistentID selection, SuggestionSortOrder sortOrder, int searchFocusToken,
                    PerAppPreferences preferences = PerAppPreferences(),
                    std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    // The column's values (no signal back).
    void setFilter(const KeywordFilter &filter);
    void setSelection(PersistentID id);
    void setSearchFocusToken(int token);

    const KeywordFilter &filter() const { return m_filter; }
    PersistentID selection() const { return m_selection; }
    const SuggestionSortOrder &sortOrder() const { return m_sortOrder; }
    const ResearchRows &rows() const { return m_rows; }
    // The store reads behind the rows: whole reads, and records read one by one.
    int fullReads() const { return m_reads.fullReads(); }
    int namedReads() const { return m_reads.namedReads(); }

    // The parts (null where the state leaves them out).
    ResearchHeader *header() const { return m_header; }
    KeywordFilterBar *filterBar() const { return m_filterBar; }
    HiddenRowsLine *hiddenRowsLine() const { return m_hiddenLine; }
    QWidget *typedTermRow() const { return m_typedRow; }
    QAbstractButton *typedTermButton() const { return m_typedButton; }
    SuggestionTableView *table() const { return m_table; }
    ResearchEmptyState *emptyState() const { return m_empty; }
    ConfirmationBox *analysisConfirmation() const { return m_confirmation; }
    QDialog *competitorsSheet() const { return m_competitors; }

    // The actions.
    void discover();
    void analyzeTop();
    void analyzeShown();
    void refreshMetrics();
    void discoverMissingMarkets();
    void analyze(const std::vector<SuggestionRow> &rows);
    void track(const std::vector<SuggestionRow> &rows);
    void dismiss(const SuggestionRow &row);
    void findSimilar(const SuggestionRow &row);
    void dismissSelection();
    void showBrandLike();
    void clearFilters();
    void showAll();
    void resetFilter();
    void showCompetitors();
    void submitSearch();
    void checkTerm(const QString &term);
    void showTrackedTerm(const QString &term);
    // The sort the user chose in the table: kept and stored.
    void setSortOrder(const SuggestionSortOrder &order);

signals:
    void filterEdited(const Vemra::KeywordFilter &filter);
    void selectionWritten(Vemra::PersistentID id);
    void openDetail(Vemra::PersistentID id);
    void showTracked(const QString &term, const QString &storefrontCode);

private:
    void follow(const StoreChanges &changes);
    void refreshRows();
    void showRows();
    void writeFilter(const KeywordFilter &filter);
    void writeSelection(PersistentID id);
    std::vector<KeywordSuggestion> currentSuggestions();
    bool isTracked(const QString &term) const;
    QWidget *makeTypedTermRow(const QString &term);

    VemraEnvironment m_environment;
    ViewFactories::CompetitorsSheet m_makeCompetitorsSheet;
    ModelContext &m_context;
    DiscoveryService &m_discovery;
    MetricsService &m_metrics;
    PersistentID m_appID;
    KeywordFilter m_filter;
    PersistentID m_selection;
    SuggestionSortOrder m_sortOrder;
    int m_searchFocusToken;
    PerAppPreferences m_preferences;
    std::shared_ptr<Platform::Clock> m_clock;
    ResearchReads m_reads;
    StoreChangeBatch *m_saves = nullptr;
    std::optional<TrackedApp> m_app;   // as last read
    ResearchRows m_rows;

    ResearchHeader *m_header = nullptr;
    KeywordFilterBar *m_filterBar = nullptr;
    HiddenRowsLine *m_hiddenLine = nullptr;
    QVBoxLayout *m_typedSlot = nullptr;
    QWidget *m_typedRow = nullptr;
    QAbstractButton *m_typedButton = nullptr;
    std::optional<QString> m_shownTypedTerm;
    bool m_shownTypedTracked = false;
    QVBoxLayout *m_results = nullptr;
    SuggestionTableView *m_table = nullptr;
    ResearchEmptyState *m_empty = nullptr;
    std::optional<ResearchEmptyStateKind> m_shownEmptyKind;
    QPointer<ConfirmationBox> m_confirmation;
    QPointer<QDialog> m_competitors;
};

} // namespace Vemra
