#pragma once
// The state and actions of the competitors tab, without pixels: the rows of
// the app's chosen market (or all its markets) read from the stored top-app
// lists, the competitor and gap filters, the table's sort order and
// selection, what the content area shows, and the scan, track and research
// actions. The rules are CompetitorsTab's; this object reads the store and the
// scanner's state.
//
// It follows the store through a StoreChangeBatch and reads only what a save
// names: the named top-app lists (each its own row) and the app's named
// keywords (a search tracked or no longer tracked). The app itself and its
// competitors, and changes the store cannot name, are read again as a whole;
// another app's keywords not at all. A failed read is reported to the runner
// and keeps the rows last read; the save is read again with the next one.
//
// The market belongs to the keyword column: setMarketCode() is the column's
// change (no signal); the header's switcher writes through writeMarketCode(),
// which emits marketCodeWritten for the column to store.
//
// A chosen competitor that is no longer among the app's competitors is
// cleared: the tab then shows all competitors.
#include "Vemra/Views/Competitors/CompetitorViewServices.h"
#include "Vemra/Views/Competitors/CompetitorsHeaderRules.h"
#include "Vemra/Views/Competitors/CompetitorsTabRules.h"

#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TrackedApp.h"

#include <QObject>

#include <QHash>
#include <QSet>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Vemra {

class CompetitorsTabModel : public QObject {
    Q_OBJECT
public:
    CompetitorsTabModel(CompetitorViewServices services, PersistentID appID, std::optional<QString> marketCode,
                        QObject *parent = nullptr);

    const CompetitorViewServices &services() const { return m_services; }
    PersistentID appID() const { return m_appID; }
    const std::optional<TrackedApp> &app() const { return m_app; }
    // The app's competitors, each App Store id once (its first row).
    const std::vector<CompetitorApp> &competitors() const { return m_competitors; }

    const std::optional<QString> &marketCode() const { return m_marketCode; }
    void setMarketCode(const std::optional<QString> &code);
    void writeMarketCode(const std::optional<QString> &code);
    // The tab's storefront (the chosen known market, else the app's primary one).
    AppStoreClient::Storefront storefront() const;

    const CompetitorSortOrder &sortOrder() const { return m_sortOrder; }
    void setSortOrder(const CompetitorSortOrder &order);
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &id);
    bool showsOnlyGaps() const { return m_onlyGaps; }
    void setShowsOnlyGaps(bool on);
    const std::optional<qint64> &selectedCompetitorID() const { return m_selectedCompetitor; }
    void setSelectedCompetitorID(const std::optional<qint64> &id);
    // The chosen competitor's row (the first with that id).
    std::optional<CompetitorApp> selectedCompetitor() const;

    const QList<CompetitorRow> &allRows() const { return m_rows; }
    const CompetitorsTab::Filtered &filtered() const { return m_filtered; }
    CompetitorsContent content() const;
    CompetitorsHeaderState headerState() const;
    bool isScanning() const;
    // Whole reads, and records read one by one, so far.
    int fullReads() const { return m_fullReads; }
    int namedReads() const { return m_namedReads; }

    // Starts a scan of the app in the tab's storefront, after the running one.
    void scan();
    void cancelScan();
    void track(const CompetitorRow &row);
    void research(const CompetitorRow &row);

signals:
    // The rows, filters, selection or the scanner's state changed.
    void changed();
    void marketCodeWritten(const std::optional<QString> &code);

private:
    // One stored top-app list: its search and, when a competitor ranks in it, its row.
    struct ListEntry {
        PersistentID id = 0;
        QString search;   // "<storefront code>|<term>"
        QString storefrontCode;
        std::optional<KeywordMetrics::CompetitorTermRow> termRow;
        std::optional<CompetitorRow> row;
    };

    // The overlap order of the lists that have a row; ties keep the order of the stored lists.
    struct OverlapOrder {
        bool operator()(const ListEntry *a, const ListEntry *b) const;
    };

    // Everything read again; the error of a failed read (then nothing changed).
    std::optional<StoreError> reload();
    void follow(const StoreChanges &changes);
    void setList(const TermTopApps &list);
    void removeList(std::map<PersistentID, ListEntry>::iterator list);
    // The rows of the tab's markets from the lists read, then the filters.
    void place();
    void refilter();

    CompetitorViewServices m_services;
    PersistentID m_appID;
    std::optional<QString> m_marketCode;
    std::optional<TrackedApp> m_app;
    std::vector<CompetitorApp> m_competitors;
    QHash<qint64, TopAppEntry> m_directory;
    QSet<qint64> m_competitorIDs;   // the directory's
    QHash<PersistentID, QString> m_keywordSearches;   // the app's keywords → their search
    QHash<QString, int> m_tracked;                     // search → keywords tracking it
    std::map<PersistentID, ListEntry> m_lists;         // every stored list, in store order
    QHash<QString, PersistentID> m_listBySearch;
    // The lists with a row, kept in order as they come and go, so that a save
    // moves only the rows it names instead of sorting every row anew.
    std::set<const ListEntry *, OverlapOrder> m_ordered;
    bool m_isCurrent = false;                          // false: the next save reads everything
    std::optional<StoreChanges> m_unread;              // a save whose reads failed
    int m_fullReads = 0;
    int m_namedReads = 0;
    CompetitorSortOrder m_sortOrder = CompetitorsTab::defaultSortOrder();
    std::optional<QString> m_selection;
    bool m_onlyGaps = false;
    std::optional<qint64> m_selectedCompetitor;
    QList<CompetitorRow> m_rows;
    CompetitorsTab::Filtered m_filtered;
};

} // namespace Vemra
