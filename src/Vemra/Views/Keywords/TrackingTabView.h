#pragma once
// The "Tracking" tab of the keyword column: every search term tracked for one
// app. From top to bottom: the quick-add bar, "N suggestions in Research →"
// while suggestions wait there, a divider, then either the empty state "No
// keywords yet." (the app tracks nothing) or the market switcher with the
// filter bar, a divider and the keyword table ("No keyword matches this
// filter." with "Reset filter" when the filter hides every row).
//
// The rows: one per keyword in creation order, those the filter passes,
// sorted. They are read from the store when the tab is made; after that, once
// per turn of the event loop in which the store saved keywords, checks,
// events, top-app lists, suggestions or the app, only the rows of the
// keywords a save names are read again (and rows whose one-day or seven-day
// change or recent event the clock has moved on), placed among the sorted
// others, and handed to the table as changes of those rows alone; a save the
// store cannot name reads every row again. Everything a save calls for is read
// before any row changes: a read that fails is reported through the runner,
// the rows shown stay as they were, and the next save reads every row again.
// Space toggles the selected keyword's pause
// flag and Delete (or Backspace) asks to delete it ("Delete ‘term’?", "Its
// history and alerts go with it."); both act only while the table has the
// keyboard focus, so they never take a key from a text field. A changed sort
// is stored under "keywordSort.<id>" at once.
//
// The filter and the selection belong to the keyword column: the tab reports
// the user's changes (filterEdited, selectionWritten) and takes the column's
// values back (setFilter, setSelection).
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Keywords/KeywordSort.h"
#include "Vemra/Views/Keywords/OpenSuggestionCount.h"
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/TrackedApp.h"

#include "Platform/Clock.h"

#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;

namespace Vemra {

class EmptyStateView;
class KeywordFilterBar;
class KeywordQuickAddBar;
class KeywordTableView;
class MarketSwitcher;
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
    // Built when asked for: the table is handed only the rows that changed.
    const Rows &rows() const;
    int waitingSuggestions() const { return m_waiting; }

    // The parts (null where the state leaves them out).
    KeywordQuickAddBar *quickAddBar() const { return m_quickAdd; }
    QAbstractButton *researchHint() const { return m_researchHint; }
    EmptyStateView *emptyState() const { return m_empty; }
    MarketSwitcher *marketSwitcher() const { return m_switcher; }
    KeywordFilterBar *filterBar() const { return m_filterBar; }
    KeywordTableView *table() const { return m_table; }
    QWidget *noMatchView() const { return m_noMatch; }
    ConfirmationBox *deleteConfirmation() const { return m_confirmation; }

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

public:
    // How many times the tab has read its rows from the store: every row, or
    // only changed ones (for tests and benchmarks).
    int fullReads() const { return m_fullReads; }
    int partialReads() const { return m_partialReads; }

private:
    // What the tab keeps of each keyword's row.
    struct Entry {
        KeywordRow row;
        QDateTime createdAt;
        QDateTime nextChange;   // when the clock alone changes the row; invalid: never
        bool matches = false;   // passes the filter
        KeywordRowPlacement::Key key;
    };

    // What the store holds for one keyword's row.
    struct KeywordRead {
        PersistentID id = 0;
        std::optional<Keyword> keyword;   // none: gone, or not the app's
        QList<RankingEngine::RankObservation> observations;
        std::optional<QDateTime> newestEventAt;
    };

    // Reads every row (and the top-app lists) again.
    void reloadAll();
    // Reads what the saves named.
    void apply(const StoreChanges &changes);
    // Reads the rows of these keywords, changing nothing; none (reported) when a read failed.
    std::optional<std::vector<KeywordRead>> readRows(const QSet<PersistentID> &ids, const QDateTime &now);
    StoreResult<KeywordRead> readRow(const Keyword &keyword, const QDateTime &now) const;
    // Takes the rows read (a keyword that is gone or not the app's leaves).
    void takeRows(std::vector<KeywordRead> reads, const QDateTime &now);
    // A read failed: reported, and the next save reads every row again.
    void readFailed(const StoreError &error);
    // Keywords whose rows the clock has changed.
    QSet<PersistentID> expiredRows(const QDateTime &now) const;
    // The filter and the order again for every row.
    void placeAll();
    // Places the changed rows among the others.
    void place(const QSet<PersistentID> &ids);
    bool before(PersistentID a, PersistentID b) const;
    // Hands the rows to the parts (the table only the changed ones when given).
    void showRows(std::optional<QSet<PersistentID>> changed);
    void showHint();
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
    mutable Rows m_rows;
    mutable bool m_rowsCurrent = false;
    QList<PersistentID> m_tableOrder;   // the ids the table shows, in its order
    int m_waiting = 0;

    QHash<PersistentID, Entry> m_entries;
    QList<PersistentID> m_creation;   // every keyword, creation order
    QList<PersistentID> m_shown;      // the matching ones, sorted
    KeywordRowPlacement m_placement;
    TopAppsIndex m_index;
    QHash<PersistentID, QString> m_listKeys;                 // top-app list → its search key
    QMultiHash<QString, PersistentID> m_keywordsBySearch;    // search key → keywords
    OpenSuggestionCount m_openSuggestions;
    int m_fullReads = 0;
    int m_partialReads = 0;
    bool m_stale = false;   // a read failed since the last full read

    KeywordQuickAddBar *m_quickAdd;
    QAbstractButton *m_researchHint;
    QWidget *m_hintRow;
    EmptyStateView *m_empty;
    QWidget *m_tracked;
    MarketSwitcher *m_switcher;
    KeywordFilterBar *m_filterBar;
    KeywordTableView *m_table;
    QWidget *m_noMatch;
    QPointer<ConfirmationBox> m_confirmation;
};

} // namespace Vemra
