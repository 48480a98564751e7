/*
 * Orders suggestion rows by a list of comparators, each naming a sort key and a direction; the
 * first comparator that tells two rows apart decides. sorted also sets aside the rows that lack a
 * value for the first comparator's field. Those rows go to the end, ordered by descending
 * discovery score, whichever direction was chosen.
 */
#include "Vemra/Views/Research/SuggestionSort.h"

#include "Platform/Text.h"

#include <algorithm>

namespace Vemra::SuggestionSort {

namespace {

template <class T>
int threeWay(const T &a, const T &b) {
    // A three-way result built from operator< alone, so any ordered key type works, including
    // double scores.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int ascending(SuggestionSortKey key, const SuggestionRow &a, const SuggestionRow &b) {
    switch (key) {
    // Text keys use the platform's scalar-order comparison; the numeric keys use the row's order
    // accessors, where missing values already map to -1 or to the unranked maximum.
    case SuggestionSortKey::term: return Platform::Text::compareScalarOrder(a.term, b.term);
    case SuggestionSortKey::storefrontCode: return Platform::Text::compareScalarOrder(a.storefrontCode, b.storefrontCode);
    case SuggestionSortKey::popularityOrder: return threeWay(a.popularityOrder(), b.popularityOrder());
    case SuggestionSortKey::difficultyOrder: return threeWay(a.difficultyOrder(), b.difficultyOrder());
    case SuggestionSortKey::opportunityOrder: return threeWay(a.opportunityOrder(), b.opportunityOrder());
    case SuggestionSortKey::rankOrder: return threeWay(a.rankOrder(), b.rankOrder());
    case SuggestionSortKey::rivalsOrder: return threeWay(a.rivalsOrder(), b.rivalsOrder());
    case SuggestionSortKey::scoreOrder: return threeWay(a.scoreOrder(), b.scoreOrder());
    case SuggestionSortKey::sourceOrder: return threeWay(a.sourceOrder(), b.sourceOrder());
    }
    // Reached only for a key outside the enum, where the rows compare equal.
    return 0;
}

} // namespace

int compare(const SuggestionComparator &comparator, const SuggestionRow &a, const SuggestionRow &b) {
    const int verdict = ascending(comparator.key, a, b);
    // Descending negates the ascending verdict, so equal rows stay equal at 0.
    return comparator.order == Qt::AscendingOrder ? verdict : -verdict;
}

bool precedes(const SuggestionSortOrder &order, const SuggestionRow &a, const SuggestionRow &b) {
    for (const auto &comparator : order) {
        // Later comparators break ties left by earlier ones; if all tie the result is false, which
        // stable_sort treats as equal, keeping the input order.
        if (const int verdict = compare(comparator, a, b))
            return verdict < 0;
    }
    return false;
}

bool lacksValue(SuggestionSortField field, const SuggestionRow &row) {
    switch (field) {
    case SuggestionSortField::popularity: return !row.popularity;
    case SuggestionSortField::difficulty: return !row.difficulty;
    case SuggestionSortField::opportunity: return !row.opportunity;
    case SuggestionSortField::rivals: return !row.rivals;
    // Rank lacks a value only when the position was never checked; a checked but unranked row has
    // one and sorts last through unrankedOrder.
    case SuggestionSortField::rank: return !row.isAnalyzed;
    // Term, market and score always have values, so no rows are set aside for them.
    case SuggestionSortField::term:
    case SuggestionSortField::market:
    case SuggestionSortField::score: return false;
    }
    return false;
}

std::vector<SuggestionRow> sorted(std::vector<SuggestionRow> rows, const SuggestionSortOrder &order) {
    // An empty order returns the rows in input order.
    if (order.isEmpty())
        return rows;
    const auto byOrder = [&order](const SuggestionRow &a, const SuggestionRow &b) { return precedes(order, a, b); };
    const auto field = suggestionSortField(order.first());
    // When the first comparator maps to no sort field, all rows are sorted together and none are
    // set aside.
    if (!field) {
        std::stable_sort(rows.begin(), rows.end(), byOrder);
        return rows;
    }
    // stable_partition keeps the input order on both sides.
    const auto lacking = std::stable_partition(rows.begin(), rows.end(),
                                               [&](const SuggestionRow &row) { return !lacksValue(*field, row); });
    // Example for popularity ascending: rows 30, none, 10 become 10, 30, none; descending gives
    // 30, 10, none, so rows without a value come last either way.
    std::stable_sort(rows.begin(), lacking, byOrder);
    // Rows lacking the value ignore the chosen order and go by score, highest first; the stable
    // sort keeps equal scores in input order.
    std::stable_sort(lacking, rows.end(),
                     [](const SuggestionRow &a, const SuggestionRow &b) { return a.score > b.score; });
    return rows;
}

} // namespace Vemra::SuggestionSort
