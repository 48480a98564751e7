// check_keywords and discover_keywords: the acting tools that go through
// keyword discovery and metrics.
#include "AssistantFixture.h"

#include "Vemra/Metrics/MetricsJob.h"

#include "AppStoreClient/AppStoreClientError.h"

using namespace Vemra;
using namespace AssistantTests;
using Op = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Collects each entry's "term" in answer order; every entry must carry a string term, since the
// optional is dereferenced without a check.
QStringList terms(const JSONValue &list) {
    QStringList seen;
    for (const JSONValue &entry : elements(list))
        seen.append(*member(entry, "term").stringValue());
    return seen;
}

} // namespace

TEST_F(AssistantFixture, CheckedTermsBecomeMeasuredResearchSuggestions) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    // The app is second in this ranking, which the answer reports as the 1-based position 2.
    appStore.setRanking("film camera", "us", {9, 123, 11});
    const Called answer =
        call("check_keywords", args({{"terms", JSONValue::array({"Film Camera", "film  camera", "retro"})}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    EXPECT_EQ(member(answer.json(), "app"), JSONValue::object({{"app_id", 123}, {"name", "Alpha"}}));
    EXPECT_EQ(member(answer.json(), "market"), JSONValue("us"));
    // No status member appears when every measurement finished before the answer.
    EXPECT_FALSE(answer.json()["status"]);
    EXPECT_EQ(terms(answer["terms"]), (QStringList{"film camera", "retro"}));
    const JSONValue film = elements(answer["terms"])[0];
    EXPECT_EQ(member(film, "measured"), JSONValue(true));
    EXPECT_EQ(member(film, "app_position"), JSONValue(2));
    EXPECT_TRUE(member(film, "popularity").intValue());
    EXPECT_TRUE(member(film, "difficulty").intValue());
    // Checked and not found: measured, without a position.
    EXPECT_EQ(member(elements(answer["terms"])[1], "measured"), JSONValue(true));
    EXPECT_EQ(member(elements(answer["terms"])[1], "app_position"), JSONValue());

    // They are searched-term suggestions of the app in that market, not keywords.
    const auto stored = StoreTest::read(context.suggestions(app.persistentID, "us"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[0].sourcesRaw.contains("search"));
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 0);
}

// Every bad argument must be rejected before any side effect: no suggestion rows, no App Store
// requests and no discovery run.
TEST_F(AssistantFixture, UnusableArgumentsStoreNothingAndAskNothing) {
    EXPECT_EQ(failure("check_keywords", args({{"terms", "photo"}})),
              "No app is tracked yet. The user adds one in Vemra first.");
    EXPECT_EQ(failure("discover_keywords"), "No app is tracked yet. The user adds one in Vemra first.");
    addApp(123, "Alpha", {"us", "de"});
    struct Case {
        const char *tool;
        JSONValue arguments;
        QString error;
    };
    const QString wrongMarket = "Alpha is tracked in us, de, not \"FR\". The user adds markets in Vemra.";
    const std::vector<Case> cases = {
        {"check_keywords", args({{"terms", "photo"}, {"market", "FR"}}), wrongMarket},
        {"check_keywords", args({{"terms", JSONValue::array({" ", 7})}}), "Pass at least one search term in terms."},
        {"check_keywords", args({{"terms", "a,b,c,d,e,f,g,h,i,j,k"}}), "At most 10 terms per call; split the list."},
        {"check_keywords", args({{"app_id", 999}, {"terms", "photo"}}),
         "No tracked app has id 999. Tracked: Alpha (123)."},
        {"discover_keywords", args({{"market", "FR"}, {"seed", "photo"}}), wrongMarket},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.jsonString().toStdString());
        EXPECT_EQ(failure(c.tool, c.arguments), c.error);
    }
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORDSUGGESTION"), 0);
    EXPECT_TRUE(appStore.calls().isEmpty());
    EXPECT_EQ(discovery.queue().generation(), 0);
}

TEST_F(AssistantFixture, ATermTheStoreRefusesIsNamedInAWarningAndTheRestIsMeasured) {
    addApp(123, "Alpha");
    appStore.setRanking("accepted", "us", {123});
    // A temporary trigger aborts the insert of the term "refused" only, so storing fails for that
    // term while "accepted" goes through.
    ASSERT_TRUE(context.database().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZKEYWORDSUGGESTION "
                                        "WHEN NEW.ZTERM = 'refused' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    const Called answer = call("check_keywords", args({{"terms", JSONValue::array({"refused", "accepted"})}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    // The refused term is left out of the answer, while the accepted one is still measured and
    // stored.
    EXPECT_EQ(terms(answer["terms"]), QStringList{"accepted"});
    EXPECT_EQ(member(elements(answer["terms"])[0], "app_position"), JSONValue(1));
    EXPECT_EQ(member(answer.json(), "warning"), JSONValue("Vemra could not store these terms: refused."));
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORDSUGGESTION"), 1);
    // The failed insert must leave no unsaved changes behind in the context.
    EXPECT_FALSE(context.hasChanges());

    // Nothing refused: no warning.
    EXPECT_FALSE(call("check_keywords", args({{"terms", "accepted"}})).json()["warning"]);
}

TEST_F(AssistantFixture, AMeasurementThatFailsIsNamedInAWarning) {
    addApp(123, "Alpha");
    // Ranking requests answer with HTTP status 500, so the term cannot be measured.
    appStore.fail(Op::ranking, AppStoreClient::AppStoreClientError::httpStatus(500), QString("broken"));
    const Called answer = call("check_keywords", args({{"terms", "broken"}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    // The term is still listed, marked unmeasured, and the warning repeats the metrics service's
    // last error.
    EXPECT_EQ(terms(answer["terms"]), QStringList{"broken"});
    EXPECT_EQ(member(elements(answer["terms"])[0], "measured"), JSONValue(false));
    EXPECT_FALSE(answer.json()["status"]);
    EXPECT_EQ(member(answer.json(), "warning"), JSONValue(*metrics.lastError()));
    EXPECT_TRUE(metrics.lastError()->contains("broken"));

    // The problem stays with the service until the user dismisses it; a later
    // check that measures every term does not repeat it.
    appStore.setRanking("fine", "us", {123});
    const Called clean = call("check_keywords", args({{"terms", "fine"}}));
    ASSERT_FALSE(clean.isError) << clean.text.toStdString();
    EXPECT_EQ(member(elements(clean["terms"])[0], "measured"), JSONValue(true));
    // The error stays recorded in the service, yet the answer carries no warning, because every
    // term of this call was measured.
    ASSERT_TRUE(metrics.lastError());
    EXPECT_FALSE(clean.json()["warning"]);
}

TEST_F(AssistantFixture, CheckingAnswersAfterFortyFiveSecondsWhileTheMeasuringGoesOn) {
    const TrackedApp app = addApp(123, "Alpha");
    addKeyword(app, "photo");
    // A background measurement that the App Store keeps waiting holds the queue.
    appStore.hold();
    // A popularity job for the app, held on the App Store, keeps the metrics queue busy so the
    // check cannot finish.
    metrics.enqueue(MetricsJob::popularity(app.persistentID), true);
    Platform::VirtualClock::drainEvents();
    ASSERT_TRUE(metrics.isRunning());

    const QDateTime start = now();
    const Called answer = call("check_keywords", args({{"terms", "slow term"}, {"market", "us"}}));
    // On the virtual clock the call answers after exactly 45,000 ms.
    EXPECT_EQ(start.msecsTo(now()), 45'000);
    EXPECT_EQ(member(answer.json(), "status"),
              JSONValue("Some measurements are still running; get_suggestions shows them once they arrive."));
    EXPECT_EQ(terms(answer["terms"]), QStringList{"slow term"});
    EXPECT_EQ(member(elements(answer["terms"])[0], "measured"), JSONValue(false));

    // The measuring was never cancelled: once the App Store answers it lands.
    appStore.releaseHeld();
    // Running a further facts job to completion on the virtual clock lets the held measurement
    // finish first, after which the term's position is checked.
    TestSupport::runVirtual(*clock, metrics.enqueue(MetricsJob::facts(app.persistentID), true));
    const auto stored = StoreTest::read(context.suggestions(app.persistentID, "us"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].isPositionChecked());
}

TEST_F(AssistantFixture, DiscoveringAroundASeedReturnsTheBestSuggestionsOfTheMarket) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    // A high-scoring suggestion in de must not appear in an answer for us.
    addSuggestion(app, "german idea", "de", 99);
    appStore.setHints("film camera", "us", {"film camera app", "film camera effects"});
    const Called answer = call("discover_keywords", args({{"seed", "  Film  CAMERA "}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    // The seed is normalised before it is sent to the App Store: "  Film  CAMERA " becomes "film
    // camera".
    EXPECT_EQ(appStore.calls(Op::hints).value(0).term, "film camera");
    EXPECT_EQ(member(answer.json(), "market"), JSONValue("us"));
    const QStringList found = terms(answer["suggestions"]);
    EXPECT_TRUE(found.contains("film camera app")) << found.join(", ").toStdString();
    EXPECT_FALSE(found.contains("german idea"));
    EXPECT_FALSE(answer.json()["status"]);
    EXPECT_FALSE(answer.json()["warning"]);

    // Twenty-five stored suggestions in us let the next answer show that at most 20 are returned.
    for (int i = 0; i < 25; ++i)
        addSuggestion(app, QStringLiteral("idea %1").arg(i), "us", 50);
    // A seed with no hints on record still returns the market's stored suggestions, along with a
    // warning.
    const Called nothingNew = call("discover_keywords", args({{"seed", "zzzz"}}));
    EXPECT_EQ(elements(nothingNew["suggestions"]).size(), 20u);
    EXPECT_EQ(member(nothingNew.json(), "warning"),
              JSONValue("The App Store suggests nothing new around that term. Try a shorter one."));
}

TEST_F(AssistantFixture, DiscoveringWithoutASeedRunsAForcedDiscoveryOfTheMarket) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    // A suggestion that is still fresh does not stop a forced run, and it comes back first in the
    // answer.
    addSuggestion(app, "fresh idea", "de", 5);   // fresh suggestions do not stop a forced run
    // A seed that is no text, or blank, is no seed.
    const std::vector<JSONValue> given = {args({{"market", "DE"}}), args({{"market", "de"}, {"seed", 5}}),
                                          args({{"market", "de"}, {"seed", "   "}})};
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(given[i].jsonString().toStdString());
        appStore.clearCalls();
        const Called answer = call("discover_keywords", given[i]);
        ASSERT_FALSE(answer.isError) << answer.text.toStdString();
        EXPECT_EQ(member(answer.json(), "market"), JSONValue("de"));
        // Each call without a seed starts exactly one discovery run, so the queue's generation
        // goes up by one per call.
        EXPECT_EQ(discovery.queue().generation(), int(i) + 1);
        ASSERT_FALSE(appStore.calls().isEmpty());
        for (const auto &asked : appStore.calls())
            EXPECT_EQ(asked.storefront.code(), "de");
        EXPECT_EQ(terms(answer["suggestions"]).value(0), "fresh idea");
    }
}

TEST_F(AssistantFixture, DiscoveringAnswersAfterFortyFiveSecondsWhileTheDiscoveryGoesOn) {
    const TrackedApp app = addApp(123, "Alpha");
    appStore.hold();
    const QDateTime start = now();
    const Called answer = call("discover_keywords");
    // Discovery held on the App Store makes the call answer after exactly 45,000 ms on the virtual
    // clock while the run continues.
    EXPECT_EQ(start.msecsTo(now()), 45'000);
    EXPECT_EQ(member(answer.json(), "status"),
              JSONValue("Discovery is still running in Vemra; get_suggestions shows the rest in a minute."));
    EXPECT_TRUE(discovery.isDiscovering(app.persistentID));

    appStore.releaseHeld();
    // After release, running the queue to completion on the virtual clock lets the held discovery
    // end, so the app is no longer discovering.
    TestSupport::runVirtual(*clock, discovery.queue().enqueue({app.persistentID, "us", true, std::nullopt}));
    EXPECT_FALSE(discovery.isDiscovering(app.persistentID));
}
