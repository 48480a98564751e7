/*
 * Checks RankingCache: a ranking is served while it is younger than fifteen minutes, measured from
 * its fetchedAt, and entries are keyed by exact term and by storefront code.
 */
#include "Vemra/Tracking/RankingCache.h"

#include <gtest/gtest.h>

using namespace Vemra;
using AppStoreClient::SearchRanking;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

const QDateTime t0(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

// totalCount is simply the number of ids given.
SearchRanking ranking(const QString &term, const AppStoreClient::Storefront &storefront, QList<qint64> ids,
                      QDateTime at = t0) {
    SearchRanking r;
    r.term = term;
    r.storefront = storefront;
    r.fetchedAt = at;
    r.appIDs = std::move(ids);
    r.totalCount = r.appIDs.size();
    return r;
}

} // namespace

TEST(RankingCache, ServesListsYoungerThanFifteenMinutes) {
    RankingCache cache;
    cache.store(ranking("habit tracker", Storefronts::unitedStates(), {1, 2, 3}));

    auto hit = cache.freshRanking("habit tracker", "us", t0.addSecs(899));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->fetchedAt, t0);   // the time of the request, not of the lookup
    EXPECT_EQ(hit->appIDs, (QList<qint64>{1, 2, 3}));

    // 900 seconds is exactly fifteen minutes and no longer fresh; the stale entry is dropped, so
    // count falls to 0 and even a lookup at one second then misses.
    EXPECT_FALSE(cache.freshRanking("habit tracker", "us", t0.addSecs(900)));
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(cache.freshRanking("habit tracker", "us", t0.addSecs(1)));
}

TEST(RankingCache, KeysOnExactTermAndStorefront) {
    RankingCache cache;
    cache.store(ranking("habit tracker", Storefronts::unitedStates(), {1}));
    cache.store(ranking("habit tracker", Storefronts::germany(), {2}));
    cache.store(ranking("habit tracker", Storefronts::unitedStates(), {3}));   // replaces the first

    EXPECT_EQ(cache.count(), 2);
    // The code matches in any case, with "US" finding the us entry, while the term must match
    // exactly.
    EXPECT_EQ(cache.freshRanking("habit tracker", "US", t0)->appIDs, QList<qint64>{3});
    EXPECT_EQ(cache.freshRanking("habit tracker", "de", t0)->appIDs, QList<qint64>{2});
    EXPECT_FALSE(cache.freshRanking("Habit Tracker", "us", t0));
    EXPECT_FALSE(cache.freshRanking("habit tracker", "fr", t0));
}
