#pragma once
// The "Tracking" tab of the keyword column: every search term tracked for one
// app. From top to bottom: the quick-add bar, "N suggestions in Research →"
// while suggestions wait there, a divider, then either the empty state "No
// keywords yet." (the app tracks nothing) or the market switcher with the
// filter bar, a divider and the keyword table ("No keyword matches this
// filter." with "Reset filter" when the filter hides every row).
//
// The rows are rebuilt from the store whenever it saves keywords, checks,
// events, top-app lists or the app: one row per keyword in creation order,
// those the filter passes, sorted. Space toggles the selected keyword's pause
// flag and Delete (or Backspace) asks to delete it ("Delete ‘term’?", "Its
// history and alerts go with it."); both act only while the table has the
// keyboard focus, so they never take a key from a text field. A changed sort
// is stored under "keywordSort.<id>" at once.
//
// The filter and the selection belong to the keyword column: the tab reports
// the user's changes (filterEdited, selectionWritten) and takes the column's
// values back (setFilter, setSelection).
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Keywords/KeywordSort.h"

#include "Vemra/Shell/VemraEnvironment.h"
#include "Vemra/Store/TrackedApp.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
#include <QMessageBox>

namespace Vemra {

class EmptyStateView;
class KeywordFilterBar;
class KeywordQuickAddBar;
class KeywordTableView;
class ModelContext;
class TrackingRunner;

class TrackingTabView : public QWidget {
    Q_OBJECT
public:
    struct Rows {
        QList<KeywordRow> all;     // creation order
        QList<KeywordRow> shown;   // filtered and sorted
    };
    // The tab's rows of an app at `now`.
    static StoreResult<Rows> buildRows(const ModelContext &context, const TrackedApp &app, const KeywordFilter &filter,
                                       const KeywordSortOrder &sortOrder, const QDateTime &now);

    TrackingTabView(const VemraEnvironment &environment, PersistentID appID, KeywordFilter filter,
                    PersistentID selection, KeywordSortOrder sortOrder, int addFocusToken, int searchFocusToken,
                    PerAppPreferences preferences = PerAppPreferences(),
                    std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    // The column's values (no signal back).
    void setFilter(const KeywordFilter &filter);
    void setSelection(PersistentID id);
    void setAddFocusToken(int token);
    void setSearchFocusToken(int token);

    const KeywordFilter &filter() const { return m_filter; }
    PersistentID selection() const { return m_selection; }
    const KeywordSortOrder &sortOrder() const { return m_sortOrder; }
    const Rows &rows() const { return m_rows; }
    int waitingSuggestions() const { return m_waiting; }

    // The parts (null where the state leaves them out).
    KeywordQuickAddBar *quickAddBar() const { return m_quickAdd; }
    QAbstractButton *researchHint() const { return m_researchHint; }
    EmptyStateView *emptyState() const { return m_empty; }
    QWidget *marketSwitcherSlot() const { return m_switcherSlot; }
    KeywordFilterBar *filterBar() const { return m_filterBar; }
    KeywordTableView *table() const { return m_table; }
    QWidget *noMatchView() const { return m_noMatch; }
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    // The actions of the keyboard and the dialog.
    void toggleSelectedPause();
    void requestDelete();
    void deleteSelected();
    void resetFilter();

signals:
    void filterEdited(const Vemra::KeywordFilter &filter);
    void selectionWritten(Vemra::PersistentID id);
    void showResearch();
    void addByHand();
    void discoverKeywords();
    void openDetail(Vemra::PersistentID id);

private:
    void rebuild();
    void writeFilter(const KeywordFilter &filter);
    std::optional<Keyword> selectedKeyword() const;

    VemraEnvironment m_environment;
    ModelContext &m_context;
    TrackingRunner &m_runner;
    PersistentID m_appID;
    KeywordFilter m_filter;
    PersistentID m_selection;
    KeywordSortOrder m_sortOrder;
    PerAppPreferences m_preferences;
    std::shared_ptr<Platform::Clock> m_clock;
    std::optional<TrackedApp> m_app;
    Rows m_rows;
    int m_waiting = 0;

    KeywordQuickAddBar *m_quickAdd;
    QAbstractButton *m_researchHint;
    QWidget *m_hintRow;
    EmptyStateView *m_empty;
    QWidget *m_tracked;
    QWidget *m_switcherSlot;
    KeywordFilterBar *m_filterBar;
    KeywordTableView *m_table;
    QWidget *m_noMatch;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace Vemra
