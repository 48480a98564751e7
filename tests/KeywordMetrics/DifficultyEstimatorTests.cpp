#include "KeywordMetrics/DifficultyEstimator.h"

#include "AppStoreClient/Storefront.h"
#include "KeywordMetrics/KeywordDifficulty.h"

#include <gtest/gtest.h>

using AppStoreClient::AppSummary;
using AppStoreClient::SearchRanking;

namespace {

const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// A ranking of `ids` where only `listed` ids carry a listing ("Photo <id>", 1,000 ratings).
SearchRanking ranking(const QList<qint64> &ids, const QList<qint64> &listed, qint64 total = 500) {
    SearchRanking result;
    result.term = "photo";
    result.storefront = AppStoreClient::Storefronts::unitedStates();
    result.fetchedAt = now;
    result.appIDs = ids;
    result.totalCount = total;
    for (qint64 id : listed) {
        AppSummary app;
        app.id = id;
        app.name = QStringLiteral("Photo %1").arg(id);
        app.developer = "Dev";
        app.ratingCount = 1000;
        result.apps.insert(id, app);
    }
    return result;
}

} // namespace

TEST(DifficultyEstimator, UsesTheListingsAmongTheFirstTenIds) {
    const QList<qint64> ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    // Three listed among the first ten: a breakdown of exactly those three.
    const auto three = KeywordMetrics::DifficultyEstimator::breakdown(ranking(ids, {2, 5, 9}), now);
    ASSERT_TRUE(three.has_value());
    QList<AppSummary> expectedApps;
    const auto full = ranking(ids, {2, 5, 9});
    for (qint64 id : {2, 5, 9})
        expectedApps << full.apps.value(id);
    EXPECT_EQ(*three, KeywordMetrics::KeywordDifficulty::breakdown("photo", expectedApps, 500, now));
    EXPECT_EQ(three->titleMatchShare, 100);

    // Two listed in the first ten: nothing, even with listings further down.
    EXPECT_EQ(KeywordMetrics::DifficultyEstimator::breakdown(ranking(ids, {3, 7, 11, 12}), now), std::nullopt);
    EXPECT_EQ(KeywordMetrics::DifficultyEstimator::breakdown(ranking({}, {1, 2, 3}), now), std::nullopt);
}

TEST(DifficultyEstimator, AScoreOfZeroWithOtherPartsIsAValue) {
    // No ratings, no title match, brand-new apps, five results: breadth 2, score 0.
    SearchRanking r = ranking({1, 2, 3}, {1, 2, 3}, 5);
    for (auto &app : r.apps) {
        app.name = "Other";
        app.ratingCount.reset();
        app.releaseDate = now;
    }
    const auto result = KeywordMetrics::DifficultyEstimator::breakdown(r, now);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (KeywordMetrics::DifficultyBreakdown{0, 0, 0, 2, 0}));
}
