/*
 * Round-trip tests for the JSON encodings of stored view settings: the keyword tab, the keyword
 * and suggestion sort states, and the keyword filter. Each encoding is compared byte for byte with
 * an expected string and then fed back through fromJsonData. A list of malformed inputs must each
 * raise StoredValueError rather than decode to some default.
 */
#include "Vemra/Views/Components/StoredJson.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordSortState.h"
#include "Vemra/Views/Keywords/KeywordTab.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <gtest/gtest.h>

using namespace Vemra;

TEST(StoredValues, KeywordTabIsAJsonStringOfItsRawValue) {
    for (auto tab : KeywordTab::allCases) {
        // The tab encodes as a bare JSON string of its raw value, so quoting the raw value by hand
        // must give exactly the encoding.
        EXPECT_EQ(KeywordTab(tab).toJsonData(), "\"" + KeywordTab(tab).rawValue().toUtf8() + "\"");
        EXPECT_EQ(KeywordTab::fromJsonData(KeywordTab(tab).toJsonData()), tab);
    }
    EXPECT_EQ(KeywordTab(KeywordTab::competitors).rawValue(), "competitors");
    // Matching is exact. A capitalised value, an unknown value, a number, an object, empty input
    // and an unquoted word are all rejected.
    for (const char *bad : {"\"Tracking\"", "\"charts\"", "1", "{\"tab\":\"tracking\"}", "", "tracking"})
        EXPECT_THROW(KeywordTab::fromJsonData(bad), StoredValueError) << bad;
}

TEST(StoredValues, SortStatesNeedBothKeys) {
    // The defaults differ: keywords sort by rank ascending, suggestions by opportunity descending.
    // In both encodings field is written before isAscending.
    EXPECT_EQ(KeywordSortState().toJsonData(), R"({"field":"rank","isAscending":true})");
    EXPECT_EQ(SuggestionSortState().toJsonData(), R"({"field":"opportunity","isAscending":false})");
    // Key order in the input does not matter when decoding.
    EXPECT_EQ(KeywordSortState::fromJsonData(R"({"isAscending":false,"field":"weekly"})"),
              (KeywordSortState{KeywordSortField::weekly, false}));
    EXPECT_EQ(SuggestionSortState::fromJsonData(R"({"field":"rivals","isAscending":true})"),
              (SuggestionSortState{SuggestionSortField::rivals, true}));
    for (auto field : allKeywordSortFields)
        EXPECT_EQ(KeywordSortState::fromJsonData(KeywordSortState{field, false}.toJsonData()).field, field);
    for (auto field : allSuggestionSortFields)
        EXPECT_EQ(SuggestionSortState::fromJsonData(SuggestionSortState{field, true}.toJsonData()).field, field);
    // Each of these fails: a missing key, an unknown field, a string or null isAscending, and a
    // top-level array.
    for (const char *bad : {R"({"field":"rank"})", R"({"isAscending":true})", R"({"field":"score","isAscending":true})",
                            R"({"field":"rank","isAscending":"yes"})", R"({"field":"rank","isAscending":null})", "[]"})
        EXPECT_THROW(KeywordSortState::fromJsonData(bad), StoredValueError) << bad;
    // The keyword sort accepts daily as a field but the suggestion sort does not, so each type
    // decodes only its own field set.
    EXPECT_THROW(SuggestionSortState::fromJsonData(R"({"field":"daily","isAscending":true})"), StoredValueError);
}

TEST(StoredValues, FilterWritesOptionalsOnlyWhenSetInDeclarationOrder) {
    // Unset optional members are left out rather than written as null. The non-optional ones
    // always appear, even when they hold their default values.
    EXPECT_EQ(KeywordFilter().toJsonData(),
              R"({"text":"","includesUnranked":true,"wordCount":"any","includesBrandLike":false,"onlyCompetitorGaps":false})");
    KeywordFilter filter;
    filter.text = "photo \"pro\"";
    filter.marketCode = "de";
    filter.minRank = 1;
    filter.maxRank = 50;
    filter.includesUnranked = false;
    filter.wordCount = KeywordFilter::WordCount::threePlus;
    filter.minPopularity = 20;
    filter.maxDifficulty = 60;
    filter.maxOpportunity = 100;
    filter.source = KeywordDiscovery::CandidateSource::competitorTitle;
    filter.includesBrandLike = true;
    filter.onlyCompetitorGaps = true;
    // Keys follow the members' declaration order, and the quotes inside text come out escaped.
    EXPECT_EQ(filter.toJsonData(),
              R"({"text":"photo \"pro\"","marketCode":"de","minRank":1,"maxRank":50,"includesUnranked":false,)"
              R"("wordCount":"threePlus","minPopularity":20,"maxDifficulty":60,"maxOpportunity":100,)"
              R"("source":"competitorTitle","includesBrandLike":true,"onlyCompetitorGaps":true})");
    EXPECT_EQ(KeywordFilter::fromJsonData(filter.toJsonData()), filter);
}

TEST(StoredValues, FilterDecodingIsTolerantOfMissingKeysOnly) {
    KeywordFilter expected;
    expected.text = "habit";
    expected.minDifficulty = 10;
    EXPECT_EQ(KeywordFilter::fromJsonData(R"({"text":"habit","minDifficulty":10})"), expected);
    // An integral double such as 10.0 decodes as an integer, and an explicit null reads as unset,
    // the same as a missing key.
    EXPECT_EQ(KeywordFilter::fromJsonData(R"({"minDifficulty":10.0,"text":"habit","maxRank":null})"), expected);
    EXPECT_EQ(KeywordFilter::fromJsonData("{}"), KeywordFilter());
    // Tolerance covers only absent keys. Wrong types, a fractional rank, unknown enum names, a
    // non-object document and truncated JSON all throw.
    for (const char *bad : {R"({"wordCount":"four"})", R"({"source":"website"})", R"({"minRank":"3"})",
                            R"({"minRank":2.5})", R"({"includesUnranked":1})", R"({"text":7})", "\"text\"", "{"})
        EXPECT_THROW(KeywordFilter::fromJsonData(bad), StoredValueError) << bad;
}
