// The top-apps writer under store failures.
#include "TrackingFixture.h"

#include "Vemra/Tracking/TopAppsWriter.h"

using namespace Vemra;
using namespace TrackingTests;

namespace {

// Builds a us ranking whose totalCount is the number of ids, with a fake listing for each id.
AppStoreClient::SearchRanking rankingOf(const QString &term, QList<qint64> ids, const QDateTime &at) {
    AppStoreClient::SearchRanking ranking;
    ranking.term = term;
    ranking.storefront = AppStoreClient::Storefronts::unitedStates();
    ranking.fetchedAt = at;
    ranking.appIDs = ids;
    ranking.totalCount = ids.size();
    for (const qint64 id : ids)
        ranking.apps.insert(id, TestSupport::FakeAppStoreSearching::listing(id));
    return ranking;
}

} // namespace

// A row that cannot be read is never written over, however often the read
// fails in the same way.
TEST_F(TrackingFixture, TopAppsAreNeverWrittenOverARowThatCouldNotBeRead) {
    {
        auto writer = context.writer();
        // The first ranking, apps 1, 2 and 3, is stored and saved at the current time.
        ASSERT_TRUE(TopAppsWriter::store(rankingOf("photo", {1, 2, 3}, clock->now()), context, writer));
        ASSERT_TRUE(writer.save());
    }
    {
        StoreTest::RefusedReads refused(context);
        auto writer = context.writer();
        // Each of two attempts fails both the store and the read of the existing row, and the
        // writer gains no changes, so the save below succeeds with nothing to write.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(TopAppsWriter::store(rankingOf("photo", {9}, clock->now().addSecs(60)), context, writer))
                << attempt;
            EXPECT_FALSE(TopAppsWriter::existing("photo", "us", context).ok());
        }
        EXPECT_FALSE(writer.hasChanges());
        EXPECT_TRUE(writer.save());
    }
    // The row still holds the first ranking and its time, not app 9 a minute later.
    const auto row = topApps("photo");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rankedIDs(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(row->fetchedAt, clock->now());
    EXPECT_TRUE(log.texts("topApps").join('\n').contains("Top apps could not be stored: "));
}
