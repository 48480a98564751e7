/*
 * Checks OpportunityScore, which multiplies popularity by the share left by difficulty and then by
 * a factor for the own app's current rank. The result is rounded, clamped to 0–100 and mapped to
 * one of four bands, each with a label and a raw value.
 */
#include "KeywordMetrics/OpportunityScore.h"

#include <gtest/gtest.h>

using namespace KeywordMetrics;
namespace Opp = KeywordMetrics::OpportunityScore;

TEST(OpportunityScore, ScoreTable) {
    struct Case {
        int popularity, difficulty;
        std::optional<int> position;
        int expected;
    };
    // Unranked, popularity 80 with difficulty 30 gives 80*0.70 = 56; ranks 1–3 scale it by 0.3,
    // 4–10 by 0.7, 11–30 by 1.3 and 31–100 by 1.1, while ranks above 100 or below 1 count as
    // unranked.
    const Case cases[] = {
        {80, 30, std::nullopt, 56},
        {80, 30, 2, 17},     // 16.8
        {80, 30, 7, 39},     // 39.2
        {80, 30, 15, 73},    // 72.8
        {80, 30, 50, 62},    // 61.6
        {80, 30, 101, 56},
        {80, 30, 0, 56},
        {80, 30, -3, 56},
        {80, 30, 1, 17},  {80, 30, 3, 17},  {80, 30, 4, 39}, {80, 30, 10, 39},
        {80, 30, 11, 73}, {80, 30, 30, 73}, {80, 30, 31, 62}, {80, 30, 100, 62},
        {100, 0, 20, 100},   // 130 clamped
        {150, -20, std::nullopt, 100},
        {50, 50, std::nullopt, 25},
        {5, 99, std::nullopt, 0},    // 0.05
        {15, 50, 20, 10},    // 9.75
        {5, 50, std::nullopt, 3},    // 2.5, halves away from zero
        {45, 0, 7, 32},      // exactly 31.5: no binary rounding error
        {-10, 0, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Opp::score(c.popularity, c.difficulty, c.position), c.expected)
            << "popularity " << c.popularity << " difficulty " << c.difficulty << " position "
            << (c.position ? *c.position : -999);
    }
}

TEST(OpportunityScore, BandsAndLabels) {
    // Band edges: below 25 is low, 25 to 49 fair, 50 to 74 good, and 75 and up strong, with
    // out-of-range scores falling in the outer bands.
    const std::pair<int, Opp::Band> cases[] = {
        {-5, Opp::Band::low},  {0, Opp::Band::low},   {24, Opp::Band::low},    {25, Opp::Band::fair},
        {49, Opp::Band::fair}, {50, Opp::Band::good}, {74, Opp::Band::good},   {75, Opp::Band::strong},
        {100, Opp::Band::strong}, {140, Opp::Band::strong},
    };
    for (const auto &[score, band] : cases) {
        EXPECT_EQ(Opp::band(score), band) << score;
        EXPECT_EQ(Opp::label(score), Opp::label(band)) << score;
    }
    EXPECT_EQ(Opp::label(24), "Low");
    EXPECT_EQ(Opp::label(25), "Fair");
    EXPECT_EQ(Opp::label(50), "Good");
    EXPECT_EQ(Opp::label(75), "Strong");
    EXPECT_EQ(Opp::band(Opp::score(80, 30, std::nullopt)), Opp::Band::good);
}

TEST(OpportunityScore, BandFromRawValueNeedsAnExactMatch) {
    // Raw values must match exactly, with no case folding or trimming, and each band's raw value
    // maps back to that band.
    EXPECT_EQ(Opp::bandFromRawValue("strong"), Opp::Band::strong);
    EXPECT_EQ(Opp::bandFromRawValue("Strong"), std::nullopt);
    EXPECT_EQ(Opp::bandFromRawValue(" low"), std::nullopt);
    for (Opp::Band band : Opp::allBands)
        EXPECT_EQ(Opp::bandFromRawValue(Opp::rawValue(band)), band);
}
