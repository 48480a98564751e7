#pragma once
// The research table's sort: a field and a direction (SortState), stored per
// app, and the comparators the table's sort order is made of. Default:
// opportunity, descending (highest opportunity first).
//
// A comparator names the row property it compares (SuggestionSortKey) and a
// direction; like a key path, the key alone identifies it. Each sort field
// stands for one key:
//
//   field        key               compared as
//   term         term              text, plain scalar order (not localized)
//   market       storefrontCode    text, plain scalar order
//   popularity   popularityOrder   integer
//   difficulty   difficultyOrder   integer
//   opportunity  opportunityOrder  integer
//   rank         rankOrder         integer
//   rivals       rivalsOrder       integer
//   score        scoreOrder        floating point
//
// sourceOrder (the Source column) belongs to no field.
#include "Vemra/Views/Components/SortState.h"

#include <QList>
#include <QString>
#include <qnamespace.h>

#include <array>
#include <optional>

namespace Vemra {

enum class SuggestionSortField { term, market, popularity, difficulty, opportunity, rank, rivals, score };

inline constexpr std::array<SuggestionSortField, 8> allSuggestionSortFields = {
    SuggestionSortField::term,        SuggestionSortField::market, SuggestionSortField::popularity,
    SuggestionSortField::difficulty,  SuggestionSortField::opportunity, SuggestionSortField::rank,
    SuggestionSortField::rivals,      SuggestionSortField::score};

QString rawValue(SuggestionSortField field);

// The properties of SuggestionRow that comparators may sort on.
enum class SuggestionSortKey {
    term,
    storefrontCode,
    popularityOrder,
    difficultyOrder,
    opportunityOrder,
    rankOrder,
    rivalsOrder,
    scoreOrder,
    sourceOrder,
};

// One comparator of a sort order: Qt::AscendingOrder sorts forward,
// Qt::DescendingOrder in reverse (every comparison inverted).
struct SuggestionComparator {
    SuggestionSortKey key = SuggestionSortKey::opportunityOrder;
    Qt::SortOrder order = Qt::DescendingOrder;
    bool operator==(const SuggestionComparator &) const = default;
};

// The table's sort order: the first comparator decides, the next ones break ties.
using SuggestionSortOrder = QList<SuggestionComparator>;

// The comparator of a field in that direction.
SuggestionComparator comparator(SuggestionSortField field, Qt::SortOrder order);
// The field whose comparator has the same key; the direction takes no part.
std::optional<SuggestionSortField> suggestionSortField(const SuggestionComparator &comparator);

template <>
struct SortFields<SuggestionSortField> {
    static constexpr auto all = allSuggestionSortFields;
    static constexpr auto defaultField = SuggestionSortField::opportunity;
    static constexpr bool defaultAscending = false;
    using Comparator = SuggestionComparator;
    static Comparator comparator(SuggestionSortField field, bool ascending) {
        return Vemra::comparator(field, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    static std::optional<SuggestionSortField> field(const Comparator &comparator) {
        return suggestionSortField(comparator);
    }
    static bool isAscending(const Comparator &comparator) { return comparator.order == Qt::AscendingOrder; }
};

using SuggestionSortState = SortState<SuggestionSortField>;

} // namespace Vemra
