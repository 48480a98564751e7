#pragma once
// One line of the competitor table: a stored search (a term in a storefront)
// in which at least one chosen competitor ranks, who ranks there and how high,
// where the user's app stands, and whether the search is a gap (competitors
// rank, the user's app does not). A plain value copied out of a competitor
// overlap row when the tab builds its rows; it refers to no stored record.
//
// Positions are 1-based indexes into the whole stored result list of the
// term, not only its ten top apps. Competitors that rank but are missing from
// the directory count in coverage, bestPosition and positions, but have no
// icon and no part in rankedBy.
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include "Vemra/Store/TermTopApps.h"

#include "KeywordMetrics/CompetitorOverlap.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace Vemra {

struct CompetitorRow {
    QString id;                      // "<storefront code>|<term>"
    QString term;
    QString storefrontCode;
    QString flag;
    QString storefrontName;
    QList<TopAppIcon> icons;         // ranking competitors of the directory, best position first
    QString rankedBy;                // "Beta #2, Alpha #7, Gamma #12"
    int coverage = 0;                // competitors that rank
    int competitorCount = 0;         // competitors the row is measured against
    std::optional<int> bestPosition;
    std::optional<int> ownPosition;
    bool isGap = false;
    bool isTracked = false;
    QString ownLabel;                // "#4", or the list depth and "+" ("50+")
    QDateTime checkedAt;
    QHash<qint64, int> positions;    // competitor App Store id → position

    CompetitorRow() = default;
    CompetitorRow(const KeywordMetrics::CompetitorTermRow &termRow, const QHash<qint64, TopAppEntry> &directory,
                  int competitorCount, bool isTracked);

    // Sort values: a missing position sorts after every real one.
    int coverageSortKey() const { return coverage; }
    int bestPositionSortKey() const { return bestPosition.value_or(std::numeric_limits<int>::max()); }
    int ownPositionSortKey() const { return ownPosition.value_or(std::numeric_limits<int>::max()); }

    friend bool operator==(const CompetitorRow &, const CompetitorRow &) = default;
};

} // namespace Vemra
