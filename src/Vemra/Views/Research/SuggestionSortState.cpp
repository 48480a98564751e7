/*
 * Maps each research sort field to its raw text and to the row key its comparator compares, and
 * maps a comparator back to its field. comparator() and suggestionSortField() both go through
 * keyOf, so a field turned into a comparator comes back as the same field in either direction;
 * sourceOrder has no field and comes back as nullopt.
 */
#include "Vemra/Views/Research/SuggestionSortState.h"

namespace Vemra {

QString rawValue(SuggestionSortField field) {
    switch (field) {
    case SuggestionSortField::term: return QStringLiteral("term");
    case SuggestionSortField::market: return QStringLiteral("market");
    case SuggestionSortField::popularity: return QStringLiteral("popularity");
    case SuggestionSortField::difficulty: return QStringLiteral("difficulty");
    case SuggestionSortField::opportunity: return QStringLiteral("opportunity");
    case SuggestionSortField::rank: return QStringLiteral("rank");
    case SuggestionSortField::rivals: return QStringLiteral("rivals");
    case SuggestionSortField::score: return QStringLiteral("score");
    }
    // Reached only for a value outside the enum, which yields the empty string.
    return {};
}

namespace {

SuggestionSortKey keyOf(SuggestionSortField field) {
    switch (field) {
    case SuggestionSortField::term: return SuggestionSortKey::term;
    case SuggestionSortField::market: return SuggestionSortKey::storefrontCode;
    case SuggestionSortField::popularity: return SuggestionSortKey::popularityOrder;
    case SuggestionSortField::difficulty: return SuggestionSortKey::difficultyOrder;
    case SuggestionSortField::opportunity: return SuggestionSortKey::opportunityOrder;
    case SuggestionSortField::rank: return SuggestionSortKey::rankOrder;
    case SuggestionSortField::rivals: return SuggestionSortKey::rivalsOrder;
    case SuggestionSortField::score: return SuggestionSortKey::scoreOrder;
    }
    // Reached only for a value outside the enum; it falls back to the key the default comparator
    // uses.
    return SuggestionSortKey::opportunityOrder;
}

} // namespace

SuggestionComparator comparator(SuggestionSortField field, Qt::SortOrder order) {
    return {keyOf(field), order};
}

std::optional<SuggestionSortField> suggestionSortField(const SuggestionComparator &comparator) {
    // A linear search over the eight fields. keyOf gives each field its own key, so at most one
    // field matches, and the direction is ignored.
    for (auto field : allSuggestionSortFields) {
        if (keyOf(field) == comparator.key)
            return field;
    }
    return std::nullopt;
}

} // namespace Vemra
