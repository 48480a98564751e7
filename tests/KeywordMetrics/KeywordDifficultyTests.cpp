/*
 * Checks KeywordDifficulty, which rates how hard a search term is from the first ten apps listed
 * for it and the total result count. Rating strength, title match share, maturity and breadth are
 * each scaled to 0–100 and combined by weightedScore; fewer than three apps make the breakdown
 * unknown. Breakdown values are written in the order rating strength, title match share, maturity,
 * breadth, score.
 */
#include "KeywordMetrics/KeywordDifficulty.h"

#include <gtest/gtest.h>

using namespace KeywordMetrics;
using AppStoreClient::AppSummary;

namespace {

const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
// 365.25 days in seconds, the age unit used for release dates.
constexpr qint64 year = 31'557'600;

AppSummary app(const QString &name, std::optional<qint64> ratings = std::nullopt,
               std::optional<QDateTime> released = std::nullopt, std::optional<QString> subtitle = std::nullopt) {
    AppSummary summary;
    // The id comes from the name's hash, so apps differ only by name.
    summary.id = qHash(name);
    summary.name = name;
    summary.developer = "Dev";
    summary.subtitle = subtitle;
    summary.ratingCount = ratings;
    summary.releaseDate = released;
    return summary;
}

// Names "Other 0", "Other 1" and so on never match the term "photo".
QList<AppSummary> plain(int count) {
    QList<AppSummary> apps;
    for (int i = 0; i < count; ++i)
        apps << app(QStringLiteral("Other %1").arg(i));
    return apps;
}

} // namespace

TEST(KeywordDifficulty, TooFewAppsIsUnknown) {
    EXPECT_TRUE(KeywordDifficulty::breakdown("photo", plain(2), 10000, now).isUnknown());
    EXPECT_TRUE(KeywordDifficulty::breakdown("photo", {}, 0, now).isUnknown());
}

TEST(KeywordDifficulty, ThreeBareApps) {
    // No ratings, no release dates (one year each), total 0.
    const auto result = KeywordDifficulty::breakdown("photo", {app("Photo Lab"), app("A"), app("B")}, 0, now);
    // Only "Photo Lab" matches, giving 1 of 3 = 33, and three missing release dates count as one
    // year each, giving maturity 11.
    EXPECT_EQ(result, (DifficultyBreakdown{0, 33, 11, 0, 12}));   // 0.30*33 + 0.15*11 = 11.55
    EXPECT_EQ(result.score, KeywordDifficulty::score("photo", {app("Photo Lab"), app("A"), app("B")}, 0, now));
}

TEST(KeywordDifficulty, ComponentTable) {
    // Rating strength: values log10(n + 1) in the middle decide.
    EXPECT_EQ(KeywordDifficulty::ratingStrength({app("a", 0), app("b", 1000), app("c", 100000)}), 29);
    // Negative and missing rating counts score the same as zero ratings.
    EXPECT_EQ(KeywordDifficulty::ratingStrength({app("a", -50), app("b", -1), app("c")}), 0);
    // With an even count the two middle values are averaged: sorted 0, 2.5, 3.5, 5 gives 3.0.
    EXPECT_DOUBLE_EQ(KeywordDifficulty::median({5.0, 2.5, 0.0, 3.5}), 3.0);
    EXPECT_DOUBLE_EQ(KeywordDifficulty::median({}), 0.0);
    EXPECT_EQ(KeywordDifficulty::ratingStrength({app("a", 1'000'000), app("b", 1'000'000), app("c", 1'000'000)}), 100);

    // Maturity: a release after now counts as age 0.
    const auto future = now.addSecs(10 * year);
    EXPECT_EQ(KeywordDifficulty::maturity({app("a", {}, future), app("b", {}, future), app("c", {}, future)}, now), 0);
    const auto old = now.addSecs(-6 * year);
    // Ages of 6, 6 and one year (for the missing date) give a median of 6 years, which already
    // scales to 100.
    EXPECT_EQ(KeywordDifficulty::maturity({app("a", {}, old), app("b", {}, old), app("c")}, now), 100);
    EXPECT_EQ(KeywordDifficulty::maturity({app("a"), app("b"), app("c")}, now), 11);

    // The pairs fit a linear scale capped at 250 results: 125 gives 50, 2 gives 0.8 rounded to 1,
    // and negative totals give 0.
    const std::pair<qint64, qint64> breadths[] = {{125, 50}, {1, 0}, {2, 1}, {3, 1}, {250, 100}, {100000, 100}, {-5, 0}};
    for (const auto &[total, expected] : breadths)
        EXPECT_EQ(KeywordDifficulty::breadth(total), expected) << total;

    // Scale edges.
    EXPECT_EQ(KeywordDifficulty::scale(3, 5, 5), 0);
    // A NaN value gives 0, as do equal bounds; 0.125 of the range is 12.5, which rounds up to 13.
    EXPECT_EQ(KeywordDifficulty::scale(std::nan(""), 0, 1), 0);
    EXPECT_EQ(KeywordDifficulty::scale(0.125, 0, 1), 13);
}

TEST(KeywordDifficulty, TitleMatches) {
    EXPECT_EQ(KeywordDifficulty::titleMatchShare("photo edit", {app("Photo Editor Pro"), app("x"), app("y")}), 33);
    // The subtitle counts with the name.
    EXPECT_EQ(KeywordDifficulty::titleMatchShare("photo edit", {app("Snap", {}, {}, "Photo editing"), app("x"), app("y")}), 33);
    QList<AppSummary> eight = plain(5);
    eight << app("Photo Editor") << app("Editor: Photo") << app("PHOTO EDITING");
    // Matching ignores case and word order, so "Editor: Photo" counts, giving 3 of 8 = 37.5,
    // rounded to 38.
    EXPECT_EQ(KeywordDifficulty::titleMatchShare("photo edit", eight), 38);   // 37.5
}

TEST(KeywordDifficulty, OnlyTheFirstTenCount) {
    QList<AppSummary> twelve = plain(10);
    const auto base = KeywordDifficulty::breakdown("photo", twelve, 500, now);
    twelve << app("Photo", 1'000'000, now.addSecs(-9 * year)) << app("Photo 2", 1'000'000);
    // The eleventh and twelfth apps would raise every component, yet the breakdown stays equal to
    // the ten-app one.
    EXPECT_EQ(KeywordDifficulty::breakdown("photo", twelve, 500, now), base);
    EXPECT_EQ(base.titleMatchShare, 0);
}

TEST(KeywordDifficulty, WeightedScore) {
    // All components at 100 give 100.
    QList<AppSummary> strong;
    for (int i = 0; i < 3; ++i)
        strong << app(QStringLiteral("Photo %1").arg(i), 1'000'000, now.addSecs(-10 * year));
    EXPECT_EQ(KeywordDifficulty::breakdown("photo", strong, 300, now), (DifficultyBreakdown{100, 100, 100, 100, 100}));


    struct Case { qint64 r, t, m, b, expected; };
    // The cases fit weights of 0.45 for rating strength, 0.30 for title matches, 0.15 for maturity
    // and 0.10 for breadth, with halves rounding up: 0.45*10 = 4.5 gives 5, and 0.30*1 + 0.15*48 =
    // 7.5 gives 8.
    const Case cases[] = {
        {100, 100, 100, 100, 100}, {0, 50, 0, 0, 15}, {1, 0, 0, 0, 0}, {10, 0, 0, 0, 5},   // 4.5
        {0, 1, 48, 0, 8},   // exactly 7.5
        {0, 33, 11, 0, 12}, // 11.55
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordDifficulty::weightedScore(c.r, c.t, c.m, c.b), c.expected) << c.r << ' ' << c.t << ' ' << c.m << ' ' << c.b;
}
