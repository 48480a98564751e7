// Letter-suffix expansion against a scripted App Store.
#include "KeywordDiscovery/TermExpander.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Printers.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;
using Operation = TestSupport::FakeAppStoreSearching::Operation;
using TestSupport::runTask;

namespace {

// Each test gets a fresh scripted store and a TermExpander wired to it.
class ExpanderTest : public ::testing::Test {
protected:
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>();
    TermExpander expander{store};
    const AppStoreClient::Storefront us = AppStoreClient::Storefronts::unitedStates();

    // Drives one expansion to completion through runTask and returns its candidates.
    QList<KeywordCandidate> expand(QStringList seeds, int budget, TermExpander::Progress progress = {},
                                   Platform::CancellationToken token = {}) {
        return runTask(expander.expand(seeds, us, budget, progress, token));
    }
    // Terms of the hint requests, in the order they were sent.
    QStringList queries() const {
        QStringList out;
        for (const auto &call : store->calls(Operation::hints))
            out << call.term;
        return out;
    }
};

} // namespace

TEST(TermExpanderQueries, AreTheSeedAndItsLetterContinuationsWithinTheBudget) {
    // The seed is trimmed, its inner spaces collapsed and its letters lowercased. The plain seed
    // comes first, then one query per letter, and a budget of 5 keeps the seed plus "a" to "d".
    EXPECT_EQ(TermExpander::queries("  Photo  Editor ", 5),
              (QStringList{"photo editor", "photo editor a", "photo editor b", "photo editor c", "photo editor d"}));
    // A budget of zero or below, or a blank seed, gives no queries.
    EXPECT_TRUE(TermExpander::queries("photo", 0).isEmpty());
    EXPECT_TRUE(TermExpander::queries("photo", -3).isEmpty());
    EXPECT_TRUE(TermExpander::queries("   ", 27).isEmpty());
    // A large budget stops at queriesPerSeed: the seed plus all 26 letters, ending at "z".
    const QStringList all = TermExpander::queries("photo", 100);
    EXPECT_EQ(all.size(), TermExpander::queriesPerSeed);
    EXPECT_EQ(all.last(), "photo z");
    EXPECT_EQ(TermExpander::letters().size(), 26);
}

// Each stem of the seed must start some word of the hint.
TEST(TermExpanderRelevance, NeedsEverySeedStemInTheHint) {
    struct Case {
        QString seed, hint;
        bool relevant;
    };
    // Traced: "photography" starts with "photo" but "editing" does not start with "editor". The
    // short stem "car" does not match "cartoon" but does match "cars". A seed with no stems fits
    // any hint, and an empty hint fits no seed.
    const Case cases[] = {
        {"photo editor", "photo editors free", true},
        {"photo editor", "editor for photos", true},
        {"photo editor", "photography editing", false},   // "editor" is no prefix of "editing"
        {"photo editor", "photo", false},
        {"budget", "budgeting app", true},                // prefixes count from 5 characters
        {"car", "cartoon maker", false},
        {"car", "cars for kids", true},
        {"", "anything", true},
        {"glass", "glass", true},
        {"photo", "", false},
    };
    for (const Case &c : cases) {
        QStringList stems;
        // Stems are built here from the seed's space-separated words.
        for (const QString &w : c.seed.split(' ', Qt::SkipEmptyParts))
            stems << TermExpander::stem(w);
        EXPECT_EQ(TermExpander::isRelevant(c.hint, stems), c.relevant) << c.seed.toStdString() << " / "
                                                                          << c.hint.toStdString();
    }
    // A trailing "s" is dropped from "apps" and "status" but kept in "glass" and "bus".
    const std::pair<QString, QString> stems[] = {{"apps", "app"}, {"glass", "glass"}, {"bus", "bus"}, {"status", "statu"}};
    for (const auto &[word, stem] : stems)
        EXPECT_EQ(TermExpander::stem(word), stem);
}

TEST(TermExpanderSeeds, PreferAPhraseThenWordsAndLiftACompetitorTerm) {
    using C = KeywordCandidate;
    // Scores fall in list order, from 9 down to 5.
    QList<C> candidates{C{"photo editor", {}, std::nullopt, 9, false}, C{"collage maker", {}, std::nullopt, 8, false},
                        C{"filters", {}, std::nullopt, 7, false},      C{"retouch", {}, std::nullopt, 6, false},
                        C{"selfie camera", {CandidateSource::competitorTitle}, std::nullopt, 5, false}};
    // Traced for 3 seeds: the best phrase "photo editor" comes first, then single words. "collage
    // maker" is a second phrase and is passed over. The competitor phrase "selfie camera" is
    // lifted into second place, which pushes "retouch" out.
    EXPECT_EQ(TermExpander::seeds(candidates, 3), (QStringList{"photo editor", "selfie camera", "filters"}));
    candidates[4].sources = {CandidateSource::autocomplete};
    // Without a competitor source, "selfie camera" is just another phrase and stays out.
    EXPECT_EQ(TermExpander::seeds(candidates, 3), (QStringList{"photo editor", "filters", "retouch"}));
    // A competitor term already among the first is not moved.
    candidates[3].sources = {CandidateSource::competitorTitle};
    EXPECT_EQ(TermExpander::seeds(candidates, 3), (QStringList{"photo editor", "filters", "retouch"}));

    // None of these qualifies: one three-word term and two brand-like ones.
    const QList<C> unfit{C{"photo editor app", {}, std::nullopt, 9, false}, C{"tom & jerry", {}, std::nullopt, 9, true},
                         C{"acme", {CandidateSource::competitorTitle}, std::nullopt, 1, true}};
    EXPECT_TRUE(TermExpander::seeds(unfit, 3).isEmpty());
    // No candidates, or a count of 0, give no seeds.
    EXPECT_TRUE(TermExpander::seeds({}, 3).isEmpty());
    EXPECT_TRUE(TermExpander::seeds(candidates, 0).isEmpty());
}

TEST_F(ExpanderTest, SpendsTheBudgetSeedBySeed) {
    // The 27-query cap per seed spends the budget in seed order. A budget of 81 covers all three
    // seeds, 30 gives 27 then 3, and 0 sends nothing.
    const struct {
        int budget;
        QList<int> perSeed;
    } cases[] = {{81, {27, 27, 27}}, {30, {27, 3, 0}}, {0, {0, 0, 0}}};
    for (const auto &c : cases) {
        store->clearCalls();
        std::vector<int> progress;
        // The middle seed's extra space and capitals are normalised, which the prefix test below
        // relies on.
        expand({"budget", "Expense  Tracker", "money"}, c.budget, [&](int n) { progress.push_back(n); });
        QList<int> perSeed{0, 0, 0};
        for (const QString &query : queries())
            ++perSeed[query.startsWith("budget") ? 0 : query.startsWith("expense tracker") ? 1 : 2];
        EXPECT_EQ(perSeed, c.perSeed) << c.budget;
        // Progress fires once per query with the running total, so its last value is the budget.
        EXPECT_EQ(int(progress.size()), c.budget);
        if (!progress.empty()) {
            EXPECT_EQ(progress.back(), c.budget);
        }
    }
    store->clearCalls();
    expand({"   ", "budget"}, 28);   // a blank seed costs nothing
    // The blank seed is skipped, and the budget seed stops at its own cap of 27, leaving one query
    // of the 28 unspent.
    EXPECT_EQ(queries().size(), 27);
}

TEST_F(ExpanderTest, RanksRelevantHintsByTheirBestPositionAndScoresThem) {
    // "food" lacks the stem "budget" and is dropped, and "Budget  App" folds to "budget app".
    store->setHints("budget", "us", {"budgeting", "budget", "food", "budget planner", "Budget  App"});
    store->setHints("budget p", "us", {"budget planner", "budget pro"});
    // Eleven fillers, none starting with "budget", put "budget tracker" at position 12.
    QStringList twelve;
    for (int i = 1; i <= 11; ++i)
        twelve << QString("other %1").arg(i);
    store->setHints("budget t", "us", twelve + QStringList{"budget tracker"});
    const QList<KeywordCandidate> result = expand({"budget"}, 27);
    // Each term keeps its best place over all answers: "budget planner" is fourth for "budget" but
    // first for "budget p". Scores then order the list. The two-word terms at ranks 1, 2 and 5
    // (3.4, 3.3, 3.0) sit above the single words at ranks 1 and 2 (2.9, 2.8), and rank 12 comes
    // last at 2.5.
    EXPECT_EQ(terms(result),
              (QStringList{"budget planner", "budget pro", "budget app", "budgeting", "budget", "budget tracker"}));
    const struct {
        qint64 rank;
        double score;
    } expected[] = {{1, 3.4}, {2, 3.3}, {5, 3.0}, {1, 2.9}, {2, 2.8}, {12, 2.5}};
    for (qsizetype i = 0; i < result.size() && i < 6; ++i) {
        EXPECT_EQ(result[i].autocompleteRank, expected[i].rank) << i;
        EXPECT_DOUBLE_EQ(result[i].score, expected[i].score) << i;
        EXPECT_EQ(result[i].sources, CandidateSources{CandidateSource::autocomplete});
    }
    // Equal scores in plain text order; brand-like terms come back flagged, not removed.
    store->setHints("photo", "us", {"photo b", "photo a", "photo 2048"});
    store->setHints("photo a", "us", {"photo a"});
    // A budget of 2 sends "photo" and "photo a". "photo a" and "photo b" both reach first place
    // and tie, while "photo 2048" is third and flagged.
    const QList<KeywordCandidate> photo = expand({"photo"}, 2);
    EXPECT_EQ(terms(photo), (QStringList{"photo a", "photo b", "photo 2048"}));
    EXPECT_TRUE(photo[2].isBrandLike);
}

TEST_F(ExpanderTest, NeverFailsAndKeepsWhatArrivedBeforeACancel) {
    TestSupport::LogCapture log;
    store->fail(Operation::hints, AppStoreClient::AppStoreClientError::httpStatus(500));
    // Every one of the 27 queries fails. Each failure is logged at debug level, and the result is
    // simply empty.
    EXPECT_TRUE(expand({"budget"}, 27).isEmpty());
    EXPECT_EQ(log.count("discovery"), 27);
    EXPECT_EQ(log.lines("discovery").at(1).text, "Expansion \"budget a\" failed.");
    EXPECT_EQ(log.lines("discovery").at(1).level, QtDebugMsg);

    store->clearErrors();
    store->clearCalls();
    log.clear();
    store->setHints("budget", "us", {"budget planner"});
    Platform::CancellationSource source;
    // The progress callback cancels after the first answer, so the run ends quietly with that
    // answer's hit and logs nothing.
    const QList<KeywordCandidate> kept = expand({"budget"}, 27, [&](int) { source.cancel(); }, source.token());
    EXPECT_EQ(terms(kept), QStringList{"budget planner"});
    EXPECT_EQ(log.count("discovery"), 0);

    // A token cancelled before the call stops it before any query is sent.
    source = Platform::CancellationSource();
    source.cancel();
    store->clearCalls();
    EXPECT_TRUE(expand({"budget"}, 27, {}, source.token()).isEmpty());
    EXPECT_TRUE(queries().isEmpty());
}
