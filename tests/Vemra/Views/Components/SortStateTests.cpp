/*
 * Checks that the sort state of the keyword table and of the suggestion table loads every stored
 * JSON form into the expected field and direction, and writes each state back to exactly the same
 * bytes. A shared helper runs each table's list of stored text and state pairs, and a final pair
 * of checks shows that a field name known only to the other table is refused with StoredValueError
 * instead of being mapped.
 */
#include "Vemra/Views/Keywords/KeywordSortState.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// Loads each stored value to its state and writes that state back to the same bytes.
template <class Field>
void expectStoredForms(const std::vector<std::pair<QByteArray, SortState<Field>>> &cases) {
    // Each case pairs the raw stored bytes with the state they must load to.
    for (const auto &[stored, state] : cases) {
        // The stored text is streamed into the failure message so a broken case names its own
        // JSON.
        EXPECT_EQ(SortState<Field>::fromJsonData(stored), state) << stored.toStdString();
        // The comparison is on raw bytes, so the key order ("field" before "isAscending"), the
        // lower-case field names and the absence of spaces must all come out exactly as stored.
        EXPECT_EQ(state.toJsonData(), stored);
    }
}

} // namespace

// The values the tables have always stored keep loading, and are written byte for byte the same.
TEST(SortState, StoredValuesOfBothTablesLoadAndAreWrittenAlike) {
    using K = KeywordSortField;
    expectStoredForms<K>({
        {R"({"field":"term","isAscending":true})", {K::term, true}},
        {R"({"field":"market","isAscending":false})", {K::market, false}},
        {R"({"field":"rank","isAscending":true})", {K::rank, true}},
        {R"({"field":"daily","isAscending":false})", {K::daily, false}},
        {R"({"field":"weekly","isAscending":true})", {K::weekly, true}},
        {R"({"field":"popularity","isAscending":false})", {K::popularity, false}},
        {R"({"field":"difficulty","isAscending":true})", {K::difficulty, true}},
        {R"({"field":"opportunity","isAscending":false})", {K::opportunity, false}},
    });
    using S = SuggestionSortField;
    // The suggestion table shares term, market, popularity, difficulty, opportunity and rank with
    // the keyword table, and adds rivals and score of its own.
    expectStoredForms<S>({
        {R"({"field":"term","isAscending":false})", {S::term, false}},
        {R"({"field":"market","isAscending":true})", {S::market, true}},
        {R"({"field":"popularity","isAscending":false})", {S::popularity, false}},
        {R"({"field":"difficulty","isAscending":true})", {S::difficulty, true}},
        {R"({"field":"opportunity","isAscending":false})", {S::opportunity, false}},
        {R"({"field":"rank","isAscending":true})", {S::rank, true}},
        {R"({"field":"rivals","isAscending":false})", {S::rivals, false}},
        {R"({"field":"score","isAscending":true})", {S::score, true}},
    });
    // Each table knows only its own fields.
    EXPECT_THROW(KeywordSortState::fromJsonData(R"({"field":"rivals","isAscending":true})"), StoredValueError);
    // "weekly" exists only in the keyword table, so the suggestion table must refuse it; likewise
    // "rivals" above for the keyword table.
    EXPECT_THROW(SuggestionSortState::fromJsonData(R"({"field":"weekly","isAscending":true})"), StoredValueError);
}
