// Terms and names as users type them: canonically equal spellings of one term,
// and texts that look like placeholders of the messages they end up in.
#include "TrackingFixture.h"

using namespace Vemra;
using namespace TrackingTests;

TEST_F(TrackingFixture, CanonicallyEqualSpellingsAreOneSearchAndBothAreRecorded) {
    const auto lumo = addApp(11, "Lumo");
    const auto other = addApp(33, "Other");
    const auto composed = addKeyword(lumo, QString::fromUtf8("Caf\u00E9 Finder"));
    const auto decomposed = addKeyword(other, QString::fromUtf8("cafe\u0301 finder"));
    EXPECT_EQ(composed.term, decomposed.term);   // stored in one spelling
    appStore.setRanking(QString::fromUtf8("caf\u00E9 finder"), "us", {33, 22, 11});
    // The other app's suggestion of the term, typed the other way round.
    KeywordSuggestion suggestion(QString::fromUtf8("CAF\u00C9 FINDER"), "us", {}, std::nullopt, 10, clock->now(),
                                 false, false);
    suggestion.appID = other.persistentID;
    auto writer = context.writer();
    ASSERT_TRUE(writer.insert(suggestion));
    ASSERT_TRUE(writer.save());

    runAll();

    EXPECT_EQ(appStore.callCount(Op::ranking), 1);
    const auto first = snapshots(composed), second = snapshots(decomposed);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].position, 3);
    EXPECT_EQ(second[0].position, 1);
    // The suggestion of the same term takes the keyword's difficulty.
    const auto difficulty = context.fetch<Keyword>(decomposed.persistentID).value()->difficulty;
    ASSERT_TRUE(difficulty);
    EXPECT_EQ(context.fetch<KeywordSuggestion>(suggestion.persistentID).value()->difficulty, difficulty);
}

TEST_F(TrackingFixture, PlaceholdersInNamesAndTermsStayAsTyped) {
    EXPECT_EQ(NotificationService::summaryTitle("%1 Pro %2", 4), "%1 Pro %2: 4 ranking changes");

    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "%1 off %3");
    addSnapshot(keyword, clock->now().addDays(-1), 4, 5000, range(1, 200));
    appStore.setRanking("%1 off %3", "us", range(1, 99), 5000);
    run({keyword.persistentID});
    EXPECT_TRUE(log.contains(QtCriticalMsg, "‘%1 off %3’ (us): implausible list of 99 ids, skipped."))
        << log.texts("tracking").join("\n").toStdString();
}
