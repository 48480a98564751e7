// The research sort's comparators and the stored sort state they map to.
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <gtest/gtest.h>

using namespace Vemra;

// Every sortable field, in both directions, maps back to itself through the comparator's key
// alone. The direction plays no part in the lookup.
TEST(SuggestionSortState, ComparatorsAreKnownByTheirKeyAlone) {
    for (auto field : allSuggestionSortFields) {
        for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder})
            EXPECT_EQ(suggestionSortField(comparator(field, order)), field);
    }
    // The market field sorts by the storefront code.
    EXPECT_EQ(comparator(SuggestionSortField::market, Qt::AscendingOrder).key, SuggestionSortKey::storefrontCode);
    // The sourceOrder key belongs to no field, so the lookup gives an empty result.
    EXPECT_FALSE(suggestionSortField(SuggestionComparator{SuggestionSortKey::sourceOrder, Qt::AscendingOrder}));

    // Only the first comparator decides the state: rank descending followed by term gives rank.
    // The bool is true for ascending. An empty order or a source-only order falls back to the
    // default state.
    const struct {
        SuggestionSortOrder order;
        SuggestionSortState state;
    } cases[] = {
        {{}, {}},
        {{{SuggestionSortKey::difficultyOrder, Qt::AscendingOrder}}, {SuggestionSortField::difficulty, true}},
        {{{SuggestionSortKey::rankOrder, Qt::DescendingOrder}, {SuggestionSortKey::term, Qt::AscendingOrder}},
         {SuggestionSortField::rank, false}},
        {{{SuggestionSortKey::sourceOrder, Qt::AscendingOrder}}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SuggestionSortState::fromSortOrder(c.order), c.state);
    // The default state writes opportunity descending.
    EXPECT_EQ(SuggestionSortState().sortOrder(),
              (SuggestionSortOrder{{SuggestionSortKey::opportunityOrder, Qt::DescendingOrder}}));
    EXPECT_EQ((SuggestionSortState{SuggestionSortField::term, true}).sortOrder(),
              (SuggestionSortOrder{{SuggestionSortKey::term, Qt::AscendingOrder}}));
}

