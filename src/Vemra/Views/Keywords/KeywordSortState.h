#pragma once
// The tracking table's sort: a field and a direction (SortState), stored per
// app. Default: rank, ascending. (The comparators come with the tracking
// table.)
#include "Vemra/Views/Components/SortState.h"

#include <QString>

#include <array>
#include <optional>

namespace Vemra {

enum class KeywordSortField { term, market, rank, daily, weekly, popularity, difficulty, opportunity };

inline constexpr std::array<KeywordSortField, 8> allKeywordSortFields = {
    KeywordSortField::term,       KeywordSortField::market,     KeywordSortField::rank,
    KeywordSortField::daily,      KeywordSortField::weekly,     KeywordSortField::popularity,
    KeywordSortField::difficulty, KeywordSortField::opportunity};

QString rawValue(KeywordSortField field);

struct KeywordRowComparator;

template <>
struct SortFields<KeywordSortField> {
    static constexpr auto all = allKeywordSortFields;
    static constexpr auto defaultField = KeywordSortField::rank;
    static constexpr bool defaultAscending = true;
    // The tracking table's comparators (KeywordSort.h).
    using Comparator = KeywordRowComparator;
    static Comparator comparator(KeywordSortField field, bool ascending);
    static std::optional<KeywordSortField> field(const Comparator &comparator);
    static bool isAscending(const Comparator &comparator);
};

using KeywordSortState = SortState<KeywordSortField>;

} // namespace Vemra
