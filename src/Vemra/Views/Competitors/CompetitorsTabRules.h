#pragma once
// The rules of the competitors tab, as plain functions over values read from
// the store (CompetitorsTabModel reads them; the widgets draw the results).
//
// Rows: the stored top-app lists of the tab's markets (the chosen market
// exactly, else every market of the app) in which at least one competitor of
// the app ranks, one CompetitorRow each, in the overlap order (coverage
// descending, best position ascending, term). The competitor directory maps
// each App Store id to the first competitor row of the app with that id.
//
// Filters, in this order: the chosen competitor (rows in whose positions it
// ranks), then the gap filter; the header counts the rows after the first and
// before the second. The table's sort order is a list of column keys, each
// ascending or descending, applied lexicographically with a stable sort.
#include "Vemra/Views/Competitors/CompetitorRow.h"

#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/Storefront.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace Vemra {

// One comparator of the competitor table: the column's key and its direction.
struct CompetitorSortKey {
    enum class Column { term, coverage, bestPosition, ownPosition, storefrontCode };
    Column column = Column::coverage;
    bool ascending = true;
    friend bool operator==(const CompetitorSortKey &, const CompetitorSortKey &) = default;
};
using CompetitorSortOrder = QList<CompetitorSortKey>;

// What the tab's content area shows, the first that applies.
enum class CompetitorsContent {
    noCompetitors,            // the app has no competitor rows
    nothingChecked,           // no row at all before the filters
    competitorHasNoSearches,  // the chosen competitor ranks in none of the rows
    table,
    allRanked,                // the gap filter leaves nothing
};

namespace CompetitorsTab {

// Coverage descending, then best position ascending.
CompetitorSortOrder defaultSortOrder();

// The tab's storefront: the table's market of the chosen code, else the app's primary one.
AppStoreClient::Storefront storefront(const TrackedApp &app, const std::optional<QString> &marketCode);

QHash<qint64, TopAppEntry> directory(const std::vector<CompetitorApp> &competitors);
// The competitors as the header offers them (filter, inspect submenu): the
// first row of each App Store id, in relation order.
std::vector<CompetitorApp> distinct(const std::vector<CompetitorApp> &competitors);

QList<CompetitorRow> rows(const TrackedApp &app, const std::vector<CompetitorApp> &competitors,
                          const std::vector<Keyword> &keywords, const std::vector<TermTopApps> &lists,
                          const std::optional<QString> &marketCode);

struct Filtered {
    QList<CompetitorRow> shown;   // both filters applied, sorted
    int rowCount = 0;             // after the competitor filter
    int gapCount = 0;             // gaps among those
};
Filtered filter(const QList<CompetitorRow> &rows, std::optional<qint64> selectedCompetitorID, bool showsOnlyGaps,
                const CompetitorSortOrder &sortOrder);

void sort(QList<CompetitorRow> &rows, const CompetitorSortOrder &sortOrder);

CompetitorsContent content(bool hasCompetitors, const QList<CompetitorRow> &allRows, bool competitorSelected,
                           int rowCount, const QList<CompetitorRow> &shown);

// The empty states' words.
struct EmptyStateText {
    QString title;
    QString message;
    QString systemImage;
    QString actionTitle;
    friend bool operator==(const EmptyStateText &, const EmptyStateText &) = default;
};
EmptyStateText noCompetitorsText();
EmptyStateText nothingCheckedText(const AppStoreClient::Storefront &market, bool isScanning);
EmptyStateText competitorHasNoSearchesText(const QString &competitorName);
EmptyStateText allRankedText();

QString scanTitle(const AppStoreClient::Storefront &market);

} // namespace CompetitorsTab

} // namespace Vemra
