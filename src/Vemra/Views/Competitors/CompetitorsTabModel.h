#pragma once
// The state and actions of the competitors tab, without pixels: the rows of
// the app's chosen market (or all its markets) read from the stored top-app
// lists, the competitor and gap filters, the table's sort order and
// selection, what the content area shows, and the scan, track and research
// actions. The rules are CompetitorsTab's; this object reads the store (again
// after every save that touches what it shows) and the scanner's state.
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
#include "Vemra/Store/TrackedApp.h"

#include <QObject>

#include <optional>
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
    void reload();
    void refilter();

    CompetitorViewServices m_services;
    PersistentID m_appID;
    std::optional<QString> m_marketCode;
    std::optional<TrackedApp> m_app;
    std::vector<CompetitorApp> m_competitors;
    CompetitorSortOrder m_sortOrder = CompetitorsTab::defaultSortOrder();
    std::optional<QString> m_selection;
    bool m_onlyGaps = false;
    std::optional<qint64> m_selectedCompetitor;
    QList<CompetitorRow> m_rows;
    CompetitorsTab::Filtered m_filtered;
};

} // namespace Vemra
