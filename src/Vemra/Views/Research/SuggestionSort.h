#pragma once
// Orders research rows by the table's sort order and sends the rows that lack
// the sorted value to the end.
//
// sorted(rows, order):
//   - an empty order keeps the input order;
//   - when the first comparator belongs to no sort field (the Source column),
//     the rows are sorted by the whole order and nothing is set apart;
//   - otherwise the rows lacking the field's value (popularity, difficulty,
//     opportunity or rivals absent; for rank: never analysed) are set apart,
//     the others sorted by the whole order, and the set-apart rows follow,
//     highest score first whatever the field and direction.
// Every sort is stable: rows equal under every comparator keep their input order.
#include "Vemra/Views/Research/SuggestionRow.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <vector>

namespace Vemra::SuggestionSort {

// <0, 0, >0: the comparator's verdict on a and b (inverted for descending).
int compare(const SuggestionComparator &comparator, const SuggestionRow &a, const SuggestionRow &b);
// The first comparator that tells a and b apart decides; true when a goes first.
bool precedes(const SuggestionSortOrder &order, const SuggestionRow &a, const SuggestionRow &b);
// Whether the row lacks the field's value (and so goes last).
bool lacksValue(SuggestionSortField field, const SuggestionRow &row);

std::vector<SuggestionRow> sorted(std::vector<SuggestionRow> rows, const SuggestionSortOrder &order);

} // namespace Vemra::SuggestionSort
