// The keyword discoverer against a scripted App Store.
#include "KeywordDiscovery/KeywordDiscoverer.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Printers.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace KeywordDiscovery;
using AppStoreClient::AppStoreClientError;
using AppStoreClient::AppSummary;
using Operation = TestSupport::FakeAppStoreSearching::Operation;
using TestListings::listing;
using TestSupport::runTask;

namespace {

// Short names for the candidate sources used in the expected lists below.
constexpr auto title = CandidateSource::title;
constexpr auto description = CandidateSource::description;
constexpr auto autocomplete = CandidateSource::autocomplete;
constexpr auto competitorTitle = CandidateSource::competitorTitle;

// Seeds with the default limit: "recipe box", "recipe", "box" (the vocabulary's
// words), then "dinner" and "ideas" (description only, never sent to autocomplete).
const AppSummary recipeBox = listing(100, "Recipe Box", "Acme Labs", std::nullopt,
                                     QString("Save recipes for dinner. Dinner ideas."), {"Food & Drink"});

// Each test gets a fresh scripted store and an empty list of progress reports.
class DiscovererTest : public ::testing::Test {
protected:
    // Shared with every discoverer the fixture builds, so scripted answers, recorded calls and
    // failures persist across several discover calls in one test.
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>();
    const AppStoreClient::Storefront us = AppStoreClient::Storefronts::unitedStates();
    // Every progress callback is appended here in the order it arrives.
    std::vector<DiscoveryProgress> reports;

    // A new KeywordDiscoverer is built for each call from the given options, and its progress
    // callback records each report into reports.
    QCoro::Task<QList<KeywordCandidate>> discover(DiscoveryOptions options, AppSummary app = recipeBox,
                                                  QList<AppSummary> competitors = {},
                                                  Platform::CancellationToken token = {}) {
        KeywordDiscoverer discoverer(store, options);
        auto candidates = co_await discoverer.discover(
            app, us, competitors, [this](const DiscoveryProgress &p) { reports.push_back(p); }, token);
        co_return candidates;
    }
    // Terms of the hint requests, in the order they reached the store.
    QStringList hintRequests() const {
        QStringList out;
        for (const auto &call : store->calls(Operation::hints))
            out << call.term;
        return out;
    }
    // Scripts the "recipe box" ranking in us with three results. The first two share "recipe
    // keeper", and the third shares nothing with them.
    void rankRecipeBox() {
        store->setRanking("recipe box", "us", {1, 2, 3},
                          std::nullopt,
                          QList<AppSummary>{listing(1, "Recipe Keeper", "Keeper Inc"),
                                            listing(2, "Recipe Keeper Plus", "Plus Labs"),
                                            listing(3, "Meal Prep", "Prep Co")});
    }
};

// Argument order: seed limit, hint request limit, competitor sample size, candidate limit.
DiscoveryOptions options(int maxSeeds, int maxHintRequests, int competitorSample, int maxCandidates = 40) {
    return {maxSeeds, maxHintRequests, competitorSample, maxCandidates};
}

} // namespace

TEST(DiscoveryTypes, DefaultsFractionsErrorsAndFailureTexts) {
    // The defaults are 5 seeds, 12 hint requests, 20 sampled competitors and 40 candidates.
    EXPECT_EQ(DiscoveryOptions{}, options(5, 12, 20, 40));
    // fraction is completed over total, 1.0 when the total is 0, and not clamped, so 5 of 4 gives
    // 1.25.
    EXPECT_DOUBLE_EQ((DiscoveryProgress{3, 4, {}}.fraction()), 0.75);
    EXPECT_DOUBLE_EQ((DiscoveryProgress{0, 0, {}}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((DiscoveryProgress{5, 4, {}}.fraction()), 1.25);

    EXPECT_EQ(DiscoveryError::noSeeds().description(),
              "This app's name and description contain no keyword to start from. Add keywords manually.");
    EXPECT_EQ(DiscoveryError::allRequestsFailed("invalidURL").description(),
              "App Store not responding, so there are no suggestions yet. Try again in a few minutes. (invalidURL)");
    // Two failure errors are equal only when their detail texts match.
    EXPECT_EQ(DiscoveryError::allRequestsFailed("a"), DiscoveryError::allRequestsFailed("a"));
    EXPECT_FALSE(DiscoveryError::allRequestsFailed("a") == DiscoveryError::allRequestsFailed("b"));

    // Client errors render as their case name with arguments. A retry delay appears inside
    // Optional with a decimal point, even for 30, or as nil when absent, and strings are quoted
    // with inner quotes escaped. Any other exception gives its own message.
    const std::pair<std::exception_ptr, QString> failures[] = {
        {std::make_exception_ptr(AppStoreClientError::httpStatus(503)), "httpStatus(503)"},
        {std::make_exception_ptr(AppStoreClientError::rateLimited(30)), "rateLimited(retryAfter: Optional(30.0))"},
        {std::make_exception_ptr(AppStoreClientError::rateLimited(1.5)), "rateLimited(retryAfter: Optional(1.5))"},
        {std::make_exception_ptr(AppStoreClientError::rateLimited(std::nullopt)), "rateLimited(retryAfter: nil)"},
        {std::make_exception_ptr(AppStoreClientError::invalidResponse("bad \"page\"")),
         "invalidResponse(\"bad \\\"page\\\"\")"},
        {std::make_exception_ptr(AppStoreClientError::network("offline")), "network(\"offline\")"},
        {std::make_exception_ptr(AppStoreClientError::invalidURL()), "invalidURL"},
        {std::make_exception_ptr(std::runtime_error("disk on fire")), "disk on fire"},
    };
    for (const auto &[error, text] : failures)
        EXPECT_EQ(requestFailureText(error), text);
}

// A seed limit of 0 leaves no seeds, so the call throws before it touches the store or reports
// progress, and it logs one critical line.
TEST_F(DiscovererTest, WithoutSeedsFailsBeforeAnyRequestOrReport) {
    TestSupport::LogCapture log;
    EXPECT_THROW(
        {
            try {
                runTask(discover(options(0, 12, 20)));
            } catch (const DiscoveryError &error) {
                EXPECT_EQ(error, DiscoveryError::noSeeds());
                throw;
            }
        },
        DiscoveryError);
    EXPECT_TRUE(store->calls().isEmpty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(log.texts("discovery"), QStringList{"No seeds for app 100 in us."});
    EXPECT_EQ(log.lines("discovery").at(0).level, QtCriticalMsg);
}

// With no hint requests and no competitor sample, nothing is planned. One report of 0 of 0, with
// fraction 1.0, carries the final candidates. Title terms score above the description words, which
// sit at -0.5.
TEST_F(DiscovererTest, WithoutRequestsReturnsTheListingCandidatesAfterOneReport) {
    const QList<KeywordCandidate> candidates = runTask(discover(options(5, 0, 0)));
    EXPECT_TRUE(store->calls().isEmpty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].completedRequests, 0);
    EXPECT_EQ(reports[0].totalRequests, 0);
    EXPECT_DOUBLE_EQ(reports[0].fraction(), 1.0);
    EXPECT_EQ(reports[0].candidates, candidates);
    EXPECT_EQ(candidates, (QList<KeywordCandidate>{{"recipe box", {title}, std::nullopt, 4.5, false},
                                                   {"recipe", {title}, std::nullopt, 4.0, false},
                                                   {"box", {title}, std::nullopt, 3.0, false},
                                                   {"dinner", {description}, std::nullopt, -0.5, false},
                                                   {"ideas", {description}, std::nullopt, -0.5, false}}));
}

// Two seeds mean two hint requests plus one competitor ranking, 3 requests in all.
TEST_F(DiscovererTest, ReportsEachRequestThenTheAppliedHintsThenTheCompetitorQuery) {
    store->setHints("recipe box", "us", {"recipe box ideas", "dinner recipes"});
    store->setHints("recipe", "us", {"recipe keeper", "box set", "recipes"});
    rankRecipeBox();
    const QList<KeywordCandidate> result = runTask(discover(options(2, 12, 20)));

    EXPECT_EQ(hintRequests().size(), 2);
    EXPECT_EQ(store->callCount(Operation::ranking), 1);
    std::vector<std::pair<int, int>> counts;
    for (const DiscoveryProgress &p : reports)
        counts.emplace_back(p.completedRequests, p.totalRequests);
    // Traced: the start at 0/3, one report per answered hint (1/3, 2/3), another at 2/3 once the
    // hints are merged, and 3/3 after the ranking.
    EXPECT_EQ(counts, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}}));
    // No hint enters before every answer is in.
    EXPECT_EQ(reports[1].candidates, reports[0].candidates);
    EXPECT_EQ(reports[2].candidates, reports[0].candidates);
    // With a seed limit of 2, only the first two seeds are candidates at the start.
    EXPECT_EQ(terms(reports[0].candidates), (QStringList{"recipe box", "recipe"}));
    // Merged hints bring "recipe keeper" in, while "keeper" arrives only with the competitor
    // titles.
    EXPECT_TRUE(find(reports[3].candidates, "recipe keeper"));
    EXPECT_FALSE(find(reports[3].candidates, "keeper"));
    EXPECT_EQ(reports[4].candidates, result);

    // Hints with their place in the answer; "box set" shares no word with its
    // seed; "recipes" folds into the seed "recipe" (keeping the higher score).
    EXPECT_EQ(*find(result, "recipe box ideas"), (KeywordCandidate{"recipe box ideas", {autocomplete}, 1, 3.4, false}));
    EXPECT_EQ(find(result, "dinner recipes")->autocompleteRank, 2);
    EXPECT_FALSE(find(result, "box set"));
    // "recipe" takes rank 3 from "recipes", which is third in its seed's answer. It gathers the
    // title, autocomplete and competitor-title sources into one candidate.
    EXPECT_EQ(*find(result, "recipe"), (KeywordCandidate{"recipe", {title, autocomplete, competitorTitle}, 3, 6.75, false}));
    // Shared by two of the sampled results.
    EXPECT_EQ(find(result, "recipe keeper")->sources, (CandidateSources{autocomplete, competitorTitle}));
    EXPECT_EQ(find(result, "keeper")->sources, CandidateSources{competitorTitle});
    // "Meal Prep" is in only one sampled result, so it is not shared.
    EXPECT_FALSE(find(result, "meal prep"));
}

TEST_F(DiscovererTest, KeepsHintsThatShareAWordWithTheirSeedAndTheVocabulary) {
    const AppSummary planner = listing(7, "Meal Planner", "Acme Labs");
    store->setHints("meal planner", "us", {"planner pad", "meal prep", "weekly meal planner"});
    // The last two hints differ from "meal prep" only in case and spacing, so all three fold into
    // one term with places 2, 3 and 4.
    store->setHints("meal", "us", {"box set", "family dinner", "meal prep", "Meal  Prep"});
    const QList<KeywordCandidate> result = runTask(discover(options(5, 12, 0), planner));
    EXPECT_EQ(hintRequests(), (QStringList{"meal planner", "meal"}));   // "planner" is generic: no seed
    EXPECT_FALSE(find(result, "planner pad"));     // shares only "planner", which is no vocabulary word
    EXPECT_FALSE(find(result, "family dinner"));
    EXPECT_EQ(find(result, "meal prep")->autocompleteRank, 2);   // the better of 2 and 3 (and 4)
    // Rank 3 comes from the "meal planner" answer, the only one holding this hint.
    EXPECT_EQ(find(result, "weekly meal planner")->autocompleteRank, 3);
}

// A hint limit of 2 cuts the three vocabulary seeds to two requests, and the ranking query still
// runs.
TEST_F(DiscovererTest, SendsOnlyVocabularySeedsUpToTheLimit) {
    rankRecipeBox();
    const QList<KeywordCandidate> result = runTask(discover(options(5, 2, 20)));
    EXPECT_EQ(hintRequests(), (QStringList{"recipe box", "recipe"}));
    EXPECT_EQ(store->calls(Operation::ranking).at(0).term, "recipe box");   // the first seed with a blank
    EXPECT_EQ(find(result, "dinner")->sources, CandidateSources{description});
    EXPECT_EQ(find(result, "ideas")->sources, CandidateSources{description});
    // "box" stays a candidate even though it was never sent.
    EXPECT_TRUE(find(result, "box"));

    // Single-word seeds only: the first one is the query; none fits the vocabulary.
    store->clearCalls();
    // Both the recorded calls and the reports are cleared, so the second run is checked alone.
    reports.clear();
    // A one-word name with a description leaves only single-word seeds taken from the description.
    runTask(discover(options(5, 12, 20), listing(8, "Calm", "Zed", std::nullopt, QString("Meditation and relaxation"))));
    EXPECT_TRUE(hintRequests().isEmpty());
    EXPECT_EQ(store->calls(Operation::ranking).at(0).term, "meditation");
    // Only the ranking query is planned, so the total is 1.
    EXPECT_EQ(reports.front().totalRequests, 1);
}

// competitorSample is 0, yet the competitors passed in still add competitor-title candidates.
TEST_F(DiscovererTest, TellsSourcesBySeedWordsAndFlagsCompetitorBrands) {
    const QList<AppSummary> competitors{listing(1, "Dinner Planner", "Some Labs"),
                                        listing(2, "Dinner Party Planner", "Other Labs"),
                                        listing(3, "Pro Chef \u2013 Yum", "Chef Inc")};
    // With a hint limit of 1, only "recipe box" is asked.
    store->setHints("recipe box", "us", {"yum recipes", "pro recipe box", "recipe box app"});
    const QList<KeywordCandidate> result = runTask(discover(options(12, 1, 0), recipeBox, competitors));
    EXPECT_EQ(find(result, "recipe box")->sources, CandidateSources{title});
    // "dinner", although it is also in the app's description, is credited to the competitor titles
    // only, as are the competitor phrase and "party".
    EXPECT_EQ(find(result, "dinner")->sources, CandidateSources{competitorTitle});
    EXPECT_EQ(find(result, "dinner planner")->sources, CandidateSources{competitorTitle});
    EXPECT_EQ(find(result, "party")->sources, CandidateSources{competitorTitle});
    EXPECT_EQ(find(result, "ideas")->sources, CandidateSources{description});
    EXPECT_TRUE(find(result, "yum recipes")->isBrandLike);      // a brand token of a competitor's name
    EXPECT_TRUE(find(result, "pro recipe box")->isBrandLike);   // a competitor's first word that is no keyword
    EXPECT_FALSE(find(result, "recipe box app")->isBrandLike);
}

// Every hint request fails with 503 and no ranking is planned, so every planned request has
// failed.
TEST_F(DiscovererTest, FailsOnlyWhenEveryPlannedRequestFailed) {
    TestSupport::LogCapture log;
    store->fail(Operation::hints, AppStoreClientError::httpStatus(503));
    try {
        runTask(discover(options(5, 12, 0)));
        ADD_FAILURE() << "no error";
    } catch (const DiscoveryError &error) {
        // The error carries the text of the last failure.
        EXPECT_EQ(error.description(), "App Store not responding, so there are no suggestions yet. Try again in a "
                                       "few minutes. (httpStatus(503))");
    }
    // Each failed hint logs its own line, and the first of these lines is at critical level.
    EXPECT_EQ(log.texts("discovery"), (QStringList{"Hints for \"recipe box\" failed: httpStatus(503)",
                                                   "Hints for \"recipe\" failed: httpStatus(503)",
                                                   "Hints for \"box\" failed: httpStatus(503)"}));
    EXPECT_EQ(log.lines("discovery").at(0).level, QtCriticalMsg);

    // The competitor query alone is enough.
    rankRecipeBox();
    EXPECT_TRUE(find(runTask(discover(options(5, 12, 20))), "keeper"));

    // The competitor query's failure is applied last.
    log.clear();
    // Now the ranking fails too. With one seed, the plan is one hint request and one ranking. The
    // thrown error names the ranking failure because it is applied after the hint failure.
    store->fail(Operation::ranking, AppStoreClientError::rateLimited(30));
    try {
        runTask(discover(options(1, 12, 20)));
        ADD_FAILURE() << "no error";
    } catch (const DiscoveryError &error) {
        EXPECT_EQ(error, DiscoveryError::allRequestsFailed("rateLimited(retryAfter: Optional(30.0))"));
    }
    EXPECT_EQ(log.texts("discovery"),
              (QStringList{"Hints for \"recipe box\" failed: httpStatus(503)",
                           "Ranking for \"recipe box\" failed: rateLimited(retryAfter: Optional(30.0))"}));
}

TEST_F(DiscovererTest, CancellingEndsTheCallWithTheCancellationError) {
    // Held requests stay pending until released, so the run stops at its hint requests.
    store->hold();
    Platform::CancellationSource source;
    auto running = discover(options(5, 12, 20), recipeBox, {}, source.token());
    // The three vocabulary seeds of recipeBox give exactly three held hint requests.
    TestSupport::spinUntil([&] { return store->heldCount() >= 3; });
    EXPECT_EQ(store->heldCount(), 3);
    source.cancel();
    // Cancelling ends the task with CancellationError within runTask's 2000 limit. The ranking,
    // which follows the hints, is never sent, and only the starting report was made.
    EXPECT_THROW(runTask(std::move(running), 2000), Platform::CancellationError);
    EXPECT_EQ(store->callCount(Operation::ranking), 0);
    EXPECT_EQ(reports.size(), 1u);   // the first report only
}
