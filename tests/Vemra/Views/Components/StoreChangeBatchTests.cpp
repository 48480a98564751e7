#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Store/ModelContext.h"

#include "../../Store/StoreTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace Vemra;

namespace {

class StoreChangeBatchTest : public StoreTest::StoreFixture {
protected:
    // `paced`: saved as a tracking run saves (StoreWriter::setPaced).
    void saveKeyword(const QString &term, bool paced = false) {
        Keyword keyword(term, "us", QDateTime::currentDateTimeUtc(), false);
        auto writer = context().writer();
        writer.setPaced(paced);
        ASSERT_TRUE(writer.insert(keyword));
        ASSERT_TRUE(writer.save());
    }
    static void nextTurn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    static qsizetype keywordCount(const QSignalSpy &handed, qsizetype at) {
        return handed.at(at).at(0).value<StoreChanges>().ids(RecordType::Keyword).size();
    }
};

} // namespace

// Unpaced, each turn's saves are handed over at the next turn. Paced, the first
// paced save after a quiet spell still goes at the next turn; the rest of the
// burst waits for the interval and goes as one, or at once when the pacing ends.
TEST_F(StoreChangeBatchTest, PacingHoldsABurstTogetherUntilItEnds) {
    StoreChangeBatch batch(context(), RecordType::Keyword);
    QSignalSpy handed(&batch, &StoreChangeBatch::changed);

    saveKeyword("photo editor", true);
    saveKeyword("photo filter", true);
    nextTurn();
    ASSERT_EQ(handed.count(), 1);
    EXPECT_EQ(keywordCount(handed, 0), 2);
    EXPECT_TRUE(handed.at(0).at(0).value<StoreChanges>().isPaced());

    StorePacing::of(context()).setInterval(60'000);   // far longer than the test
    saveKeyword("collage maker", true);
    nextTurn();
    EXPECT_EQ(handed.count(), 1);   // a hand-over just happened: this one waits
    saveKeyword("picture frame", true);
    nextTurn();
    EXPECT_EQ(handed.count(), 1);
    EXPECT_TRUE(batch.isPending());

    StorePacing::of(context()).setInterval(0);
    nextTurn();
    ASSERT_EQ(handed.count(), 2);
    EXPECT_EQ(keywordCount(handed, 1), 2);
    EXPECT_FALSE(batch.isPending());

    // flush() hands over a waiting burst at once, paced or not.
    StorePacing::of(context()).setInterval(60'000);
    saveKeyword("retouch", true);
    batch.flush();
    EXPECT_EQ(handed.count(), 3);
}

// While a run's saves are paced, a save of the user's own (a writer not marked
// paced) goes at the next turn and takes the waiting paced saves along; the
// run's saves after it wait for the interval again.
TEST_F(StoreChangeBatchTest, TheUsersSavesAreNotPacedAndTakeAlongWhatWaits) {
    StoreChangeBatch batch(context(), RecordType::Keyword);
    QSignalSpy handed(&batch, &StoreChangeBatch::changed);
    StorePacing::of(context()).setInterval(60'000);   // far longer than the test

    saveKeyword("photo editor", true);
    nextTurn();
    ASSERT_EQ(handed.count(), 1);   // the first after a quiet spell goes at once
    saveKeyword("photo filter", true);
    nextTurn();
    EXPECT_EQ(handed.count(), 1);   // the run's next save waits

    saveKeyword("collage maker");   // the user's
    EXPECT_EQ(handed.count(), 1);   // handed over at the next turn, not inside the save
    nextTurn();
    ASSERT_EQ(handed.count(), 2);
    EXPECT_EQ(keywordCount(handed, 1), 2);   // with the waiting run save
    EXPECT_FALSE(handed.at(1).at(0).value<StoreChanges>().isPaced());
    EXPECT_FALSE(batch.isPending());

    saveKeyword("picture frame", true);   // just after a hand-over: waits
    nextTurn();
    EXPECT_EQ(handed.count(), 2);
    saveKeyword("retouch");
    saveKeyword("selfie");
    nextTurn();
    ASSERT_EQ(handed.count(), 3);   // one hand-over for the turn's saves
    EXPECT_EQ(keywordCount(handed, 2), 3);
    nextTurn();
    EXPECT_EQ(handed.count(), 3);
    EXPECT_FALSE(batch.isPending());
}
