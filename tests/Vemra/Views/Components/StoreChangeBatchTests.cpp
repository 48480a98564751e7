#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Store/ModelContext.h"

#include "../../Store/StoreTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace Vemra;

namespace {

class StoreChangeBatchTest : public StoreTest::StoreFixture {
protected:
    void TearDown() override { StoreChangeBatch::setPacing(0); }

    void saveKeyword(const QString &term) {
        Keyword keyword(term, "us", QDateTime::currentDateTimeUtc(), false);
        ASSERT_TRUE(StoreTest::insertSaved(context(), keyword));
    }
    static void nextTurn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
};

} // namespace

// Unpaced, each turn's saves are handed over at the next turn. Paced, the first
// save after a quiet spell still goes at the next turn; the rest of the burst
// waits for the interval and goes as one, or at once when the pacing ends.
TEST_F(StoreChangeBatchTest, PacingHoldsABurstTogetherUntilItEnds) {
    StoreChangeBatch batch(context(), RecordType::Keyword);
    QSignalSpy handed(&batch, &StoreChangeBatch::changed);

    saveKeyword("photo editor");
    saveKeyword("photo filter");
    nextTurn();
    ASSERT_EQ(handed.count(), 1);
    EXPECT_EQ(handed.at(0).at(0).value<StoreChanges>().ids(RecordType::Keyword).size(), 2);

    StoreChangeBatch::setPacing(60'000);   // far longer than the test
    saveKeyword("collage maker");
    nextTurn();
    EXPECT_EQ(handed.count(), 1);   // a hand-over just happened: this one waits
    saveKeyword("picture frame");
    nextTurn();
    EXPECT_EQ(handed.count(), 1);
    EXPECT_TRUE(batch.isPending());

    StoreChangeBatch::setPacing(0);
    nextTurn();
    ASSERT_EQ(handed.count(), 2);
    EXPECT_EQ(handed.at(1).at(0).value<StoreChanges>().ids(RecordType::Keyword).size(), 2);
    EXPECT_FALSE(batch.isPending());

    // flush() hands over a waiting burst at once, paced or not.
    StoreChangeBatch::setPacing(60'000);
    saveKeyword("retouch");
    batch.flush();
    EXPECT_EQ(handed.count(), 3);
}
