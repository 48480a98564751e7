/*
 * Implements the competitors tab's rules as plain functions. rows() builds the competitor
 * directory, the set of tracked searches and the tab's market set, then turns the matching top-app
 * lists into CompetitorRows through the overlap computation. filter() applies the competitor
 * filter, counts what is left, applies the gap filter and sorts only what is shown. content() then
 * picks the content area's state from those results. sort() and the file-local compare() carry the
 * table's lexicographic column order. The remaining functions build the translated empty-state
 * words and the scan title, and none of them reads the store.
 */
#include "Vemra/Views/Competitors/CompetitorsTabRules.h"

#include "Platform/Text.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace Vemra::CompetitorsTab {

using AppStoreClient::Storefront;

namespace {

// Every translatable string of this file goes through the "CompetitorsTab" context.
QString tr(const char *text) {
    return QCoreApplication::translate("CompetitorsTab", text);
}

// <0, 0, >0 in the column's ascending order.
int compare(const CompetitorRow &a, const CompetitorRow &b, CompetitorSortKey::Column column) {
    // Three-way comparison of ints, so every numeric column answers -1, 0 or 1 like the text
    // columns do.
    const auto numbers = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
    // Text columns compare through Platform::Text::compareScalarOrder. Numeric columns compare
    // each row's sort key for that column.
    case CompetitorSortKey::Column::term: return Platform::Text::compareScalarOrder(a.term, b.term);
    case CompetitorSortKey::Column::coverage: return numbers(a.coverageSortKey(), b.coverageSortKey());
    case CompetitorSortKey::Column::bestPosition: return numbers(a.bestPositionSortKey(), b.bestPositionSortKey());
    case CompetitorSortKey::Column::ownPosition: return numbers(a.ownPositionSortKey(), b.ownPositionSortKey());
    case CompetitorSortKey::Column::storefrontCode:
        return Platform::Text::compareScalarOrder(a.storefrontCode, b.storefrontCode);
    }
    // Reached only for a Column value outside the enum. It counts as equal, so the next key
    // decides.
    return 0;
}

} // namespace

// Coverage is descending (ascending false) and best position is ascending. Rows equal on both keep
// their incoming order because sort() is stable.
CompetitorSortOrder defaultSortOrder() {
    return {{CompetitorSortKey::Column::coverage, false}, {CompetitorSortKey::Column::bestPosition, true}};
}

Storefront storefront(const TrackedApp &app, const std::optional<QString> &marketCode) {
    // A code that Storefronts does not know falls through to the app's primary storefront, as does
    // no code at all.
    if (marketCode) {
        if (const auto known = AppStoreClient::Storefronts::storefront(*marketCode))
            return *known;
    }
    return app.primaryStorefront();
}

QHash<qint64, TopAppEntry> directory(const std::vector<CompetitorApp> &competitors) {
    QHash<qint64, TopAppEntry> entries;
    for (const CompetitorApp &competitor : competitors) {
        // The first competitor row with an adamID wins, so a later duplicate cannot overwrite its
        // name, developer or icon. The entry's last member is left nullopt.
        if (!entries.contains(competitor.adamID))
            entries.insert(competitor.adamID, TopAppEntry{competitor.adamID, competitor.name, competitor.developer,
                                                          competitor.iconURL, std::nullopt});
    }
    return entries;
}

std::vector<CompetitorApp> distinct(const std::vector<CompetitorApp> &competitors) {
    std::vector<CompetitorApp> result;
    QSet<qint64> seen;
    for (const CompetitorApp &competitor : competitors) {
        // Keeps relation order. Example: ids 7, 3, 7, 5 give rows for 7, 3, 5, with the first 7
        // kept.
        if (!seen.contains(competitor.adamID)) {
            seen.insert(competitor.adamID);
            result.push_back(competitor);
        }
    }
    return result;
}

QList<CompetitorRow> rows(const TrackedApp &app, const std::vector<CompetitorApp> &competitors,
                          const std::vector<Keyword> &keywords, const std::vector<TermTopApps> &lists,
                          const std::optional<QString> &marketCode) {
    const QHash<qint64, TopAppEntry> entries = directory(competitors);
    QSet<QString> tracked;
    // Keys are built as "<storefront code>|<term>". Below, each term row's id() is looked up in
    // this set to mark the row as tracked.
    for (const Keyword &keyword : keywords)
        tracked.insert(keyword.storefrontCode + QLatin1Char('|') + keyword.term);
    // A chosen market counts only that exact code; otherwise every market of the app counts. A
    // list whose storefront code is not in this set is ignored.
    const QStringList codes = marketCode ? QStringList{*marketCode} : app.marketCodes();
    const QSet<QString> markets(codes.begin(), codes.end());

    QList<KeywordMetrics::TermRanking> rankings;
    for (const TermTopApps &list : lists) {
        if (markets.contains(list.storefrontCode))
            rankings.append(list.ranking());
    }
    // The ids come from the directory, so each competitor appears once. The directory's size is
    // passed to every row as the count of distinct competitors.
    const QList<qint64> ids = entries.keys();
    QList<CompetitorRow> result;
    // Each term row returned becomes one CompetitorRow, in the order CompetitorOverlap::rows gives
    // them.
    for (const auto &termRow : KeywordMetrics::CompetitorOverlap::rows(rankings, ids, app.adamID, 1))
        result.append(CompetitorRow(termRow, entries, int(entries.size()), tracked.contains(termRow.id())));
    return result;
}

void sort(QList<CompetitorRow> &rows, const CompetitorSortOrder &sortOrder) {
    // The keys are tried in order and the first that differs decides. Example with {coverage
    // descending, bestPosition ascending}: coverage 3 sorts before 2, and two rows both at 3 go by
    // the smaller best position.
    std::stable_sort(rows.begin(), rows.end(), [&](const CompetitorRow &a, const CompetitorRow &b) {
        for (const CompetitorSortKey &key : sortOrder) {
            const int order = compare(a, b, key.column);
            if (order != 0)
                return key.ascending ? order < 0 : order > 0;
        }
        // Rows equal on every key, or any two rows under an empty sort order, are not less than
        // each other. This keeps the comparator a strict weak order and their relative order
        // unchanged.
        return false;
    });
}

Filtered filter(const QList<CompetitorRow> &rows, std::optional<qint64> selectedCompetitorID, bool showsOnlyGaps,
                const CompetitorSortOrder &sortOrder) {
    Filtered result;
    for (const CompetitorRow &row : rows) {
        // The competitor filter keeps rows whose positions hold the chosen id. With no choice,
        // every row passes.
        if (selectedCompetitorID && !row.positions.contains(*selectedCompetitorID))
            continue;
        // rowCount and gapCount are taken after the competitor filter but before the gap filter,
        // so toggling the gap filter leaves the header's counts as they are.
        ++result.rowCount;
        if (row.isGap)
            ++result.gapCount;
        if (!showsOnlyGaps || row.isGap)
            result.shown.append(row);
    }
    // Only the shown rows are sorted; the counts do not depend on order.
    sort(result.shown, sortOrder);
    return result;
}

CompetitorsContent content(bool hasCompetitors, const QList<CompetitorRow> &allRows, bool competitorSelected,
                           int rowCount, const QList<CompetitorRow> &shown) {
    // The checks run in this order and the first true one wins. Example: with competitors, some
    // rows, a chosen competitor and rowCount 0, the result is competitorHasNoSearches even while
    // the gap filter is on.
    if (!hasCompetitors)
        return CompetitorsContent::noCompetitors;
    if (allRows.isEmpty())
        return CompetitorsContent::nothingChecked;
    if (competitorSelected && rowCount == 0)
        return CompetitorsContent::competitorHasNoSearches;
    // Falling past this check means some rows passed the competitor filter but the gap filter left
    // none of them.
    if (!shown.isEmpty())
        return CompetitorsContent::table;
    return CompetitorsContent::allRanked;
}

EmptyStateText noCompetitorsText() {
    return {tr("No competitors yet."),
            tr("Pick up to five apps you compete with. Vemra then shows the searches they rank for \u2014 and the "
               "ones you are missing."),
            QStringLiteral("person.2"), tr("Pick competitors")};
}

// The action title reads "Scanning…" while a scan runs, else the scan title for the market.
EmptyStateText nothingCheckedText(const Storefront &market, bool isScanning) {
    return {tr("Nothing checked yet."),
            tr("Vemra can only say who ranks for a search it has looked up. One scan checks the words on your "
               "competitors' product pages and the searches you already research."),
            QStringLiteral("binoculars"), isScanning ? tr("Scanning\u2026") : scanTitle(market)};
}

EmptyStateText competitorHasNoSearchesText(const QString &competitorName) {
    return {tr("No searches for \u2018%1\u2019 yet.").arg(competitorName),
            tr("Vemra hasn't recorded rankings for this competitor yet. Run a scan or reset the filter to view all "
               "rivals."),
            QStringLiteral("binoculars"), tr("Show all competitors")};
}

EmptyStateText allRankedText() {
    return {tr("You rank for all of them."),
            tr("Every search your competitors own is one you are in as well. Turn the filter off to see the whole "
               "list."),
            QStringLiteral("checkmark.seal"), tr("Show all")};
}

// The market's code is shown through AppStoreClient::fullUpperCase.
QString scanTitle(const Storefront &market) {
    return tr("Scan in %1").arg(AppStoreClient::fullUpperCase(market.code()));
}

} // namespace Vemra::CompetitorsTab
