// The acting tools (track_keywords, refresh_rankings) and the bounded wait.
#include "AssistantFixture.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Vemra/Analytics/AnalyticsService.h"

#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Vemra;
using namespace AssistantTests;
using Op = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Elements that are not strings appear as their JSON text, so a number shows up as its digits.
QStringList strings(const JSONValue &array) {
    QStringList seen;
    for (const JSONValue &element : elements(array))
        seen.append(element.stringValue().value_or(element.jsonString()));
    return seen;
}

// Expects each element to carry a string "term" member.
QStringList terms(const JSONValue &keywords) {
    QStringList seen;
    for (const JSONValue &keyword : elements(keywords))
        seen.append(*member(keyword, "term").stringValue());
    return seen;
}

// A refresh started and left running (not awaited).
void startRefresh(TrackingRunner &runner, QList<PersistentID> ids, bool full = false) { runner.refresh(ids, full); }

} // namespace

// ---- the bounded wait ---------------------------------------------------------------

TEST_F(AssistantFixture, TheWaitEndsWithTheWorkOrAfterItsBoundWithoutCancellingIt) {
    const QDateTime start = now();
    int finished = 0;
    // Builds a task that sleeps the given virtual seconds and then counts itself finished.
    const auto work = [&](double seconds) {
        return [this, seconds, &finished]() -> QCoro::Task<void> {
            co_await clock->sleep(seconds);
            ++finished;
        };
    };
    // In time: the answer comes when the work ends, and no timer is left behind.
    EXPECT_TRUE(TestSupport::runVirtual(*clock, finishesWithin(clock, 45, work(10))));
    // Exactly 10 s passed: the wait answered when the work ended, not at its 45 s bound.
    EXPECT_EQ(start.msecsTo(now()), 10'000);
    // No sleeper left means the bound's timer went away with the answer.
    EXPECT_EQ(clock->sleeperCount(), 0);
    EXPECT_TRUE(TestSupport::runVirtual(*clock, finishesWithin(clock, 45, work(0))));

    // Too slow: the answer comes at 45 s; the work goes on to its end.
    const QDateTime late = now();
    // 60 s of work outlasts the 45 s bound, so the answer is false.
    EXPECT_FALSE(TestSupport::runVirtual(*clock, finishesWithin(clock, 45, work(60))));
    EXPECT_EQ(late.msecsTo(now()), 45'000);
    // Only the 10 s and 0 s works have finished; the 60 s one is still asleep.
    EXPECT_EQ(finished, 2);
    // 45 s have passed, so 15 more reach the 60 s mark; draining lets the sleeping task resume and
    // count.
    clock->advance(15);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(finished, 3);

    // A failing operation ends the wait in time; its failure stays with it.
    EXPECT_TRUE(TestSupport::runVirtual(*clock, finishesWithin(clock, 45, []() -> QCoro::Task<void> {
        // A throw ends the work at once, so the wait answers true and does not throw itself.
        throw std::runtime_error("boom");
        // Unreachable, but it makes the lambda a coroutine.
        co_return;
    })));
}

// ---- track_keywords ------------------------------------------------------------------

TEST_F(AssistantFixture, TrackingOnlyKnownTermsAnswersAtOnceWithoutARefresh) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    addKeyword(app, "photo editor", "us");
    addKeyword(app, "camera", "de");
    const QDateTime start = now();
    // "Photo  Editor" has capitals and a double space yet matches "photo editor", and with no
    // market given the answer uses us, the app's first market.
    const Called answer = call("track_keywords", args({{"terms", JSONValue::array({"Photo  Editor"})}}));
    EXPECT_EQ(answer.text, R"({"added":[],"already_tracked":["photo editor"],"app":{"app_id":123,"name":"Alpha"},)"
                           R"("market":"us"})");
    // The clock did not move: with nothing new there is no wait.
    EXPECT_EQ(start, now());
    EXPECT_EQ(appStore.callCount(Op::ranking), 0);
    // Still only the two keywords from the setup.
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 2);
    // "camera" is tracked in de only: in de it is known, in us it is new.
    EXPECT_EQ(strings(call("track_keywords", args({{"terms", "camera"}, {"market", "DE"}}))["already_tracked"]),
              QStringList{"camera"});
}

TEST_F(AssistantFixture, TrackingNewTermsChecksThemWithinTheWait) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    addKeyword(app, "photo editor", "us");
    // App 123 is second in this result, so its position is 2.
    appStore.setRanking("film camera", "de", {9, 123});
    // App 123 is not in this result, so "retro" gets a null position, as checked below.
    appStore.setRanking("retro", "de", {1, 2, 3});
    const Called answer =
        call("track_keywords", args({{"terms", JSONValue::array({"Film Camera", "photo editor", "retro"})}, {"market", "de"}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    EXPECT_EQ(member(answer.json(), "market"), JSONValue("de"));
    // "photo editor" is tracked in us, not in de.
    EXPECT_EQ(strings(answer["already_tracked"]), QStringList{});
    // Added terms are lower-cased and keep the order they were asked in.
    EXPECT_EQ(terms(answer["added"]), (QStringList{"film camera", "photo editor", "retro"}));
    const JSONValue film = elements(answer["added"])[0];
    EXPECT_EQ(film.jsonString(), R"({"change_1d":null,"change_7d":null,"checked_at":"2026-03-20T12:00:00Z",)"
                                 R"("difficulty":null,"market":"de","paused":false,"popularity":null,"position":2,)"
                                 R"("term":"film camera"})");
    EXPECT_EQ(member(elements(answer["added"])[2], "position"), JSONValue());
    // No status, because every check ended within the wait.
    EXPECT_FALSE(answer.json()["status"]);
    // The one existing keyword plus three added makes 4.
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 4);
}

TEST_F(AssistantFixture, TrackingAnswersWithTheKeywordsAsTheStoreHoldsThemAfterTheWait) {
    const TrackedApp app = addApp(123, "Alpha");
    // While the App Store is asked, other work lands in the store: "measured"
    // gets its difficulty, "deleted" is deleted.
    appStore.setRankingHandler([this](const QString &term, const AppStoreClient::Storefront &storefront) {
        auto writer = context.writer();
        for (Keyword keyword : context.keywords(term, storefront.code()).value()) {
            if (term == "measured") {
                keyword.difficulty = 2;
                EXPECT_TRUE(writer.update(keyword));
            } else if (term == "deleted") {
                EXPECT_TRUE(writer.remove(keyword));
            }
        }
        EXPECT_TRUE(writer.save());
        AppStoreClient::SearchRanking ranking;
        ranking.term = term;
        ranking.storefront = storefront;
        ranking.fetchedAt = clock->now();
        // App 123 is second, so "measured" is at position 2.
        ranking.appIDs = {7, 123};
        ranking.totalCount = 2;
        return ranking;
    });
    const Called answer = call("track_keywords", args({{"terms", JSONValue::array({"measured", "deleted", "plain"})}}));
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    EXPECT_FALSE(answer.json()["status"]);
    // "deleted" was removed during the check, so the answer, read after the wait, leaves it out.
    EXPECT_EQ(terms(answer["added"]), (QStringList{"measured", "plain"}));
    const JSONValue measured = elements(answer["added"])[0];
    EXPECT_EQ(member(measured, "difficulty"), JSONValue(2));
    EXPECT_EQ(member(measured, "position"), JSONValue(2));
    // What get_rankings says right after is what track_keywords said.
    EXPECT_EQ(elements(call("get_rankings")["keywords"])[0], measured);
}

TEST_F(AssistantFixture, TrackingAnswersAfterFortyFiveSecondsWhileTheCheckGoesOn) {
    const TrackedApp app = addApp(123, "Alpha");
    appStore.setRanking("slow term", "us", {123});
    // Ranking requests get no answer until releaseHeld.
    appStore.hold();
    const QDateTime start = now();
    const Called answer = call("track_keywords", args({{"terms", "slow term"}}));
    // The call returned at the 45 s bound, not when the check ended.
    EXPECT_EQ(start.msecsTo(now()), 45'000);
    EXPECT_EQ(member(answer.json(), "status"),
              JSONValue("Vemra is still checking the new keywords; read them with get_rankings in a minute."));
    // Not checked yet, so there is no checked_at.
    EXPECT_EQ(member(elements(answer["added"])[0], "checked_at"), JSONValue());

    // The check was never cancelled: once the App Store answers, the position is there.
    appStore.releaseHeld();
    // Runs the event loop until the released check has saved its result.
    waitUntilIdle();
    EXPECT_EQ(member(elements(call("get_rankings")["keywords"])[0], "position"), JSONValue(1));
}

// Once the save has succeeded the keywords are tracked: a read that fails
// after the wait does not turn that into a failure of the call.
TEST_F(AssistantFixture, TrackingAnswersWithWhatWasSavedWhenTheReadAfterTheWaitFails) {
    const TrackedApp app = addApp(123, "Alpha");
    // The App Store is asked once the keywords are saved; from then on the
    // store refuses every read.
    std::unique_ptr<StoreTest::RefusedReads> refused;
    // The handler first runs once the keywords are saved; from then until the reset below, every
    // store read fails.
    appStore.setRankingHandler([&](const QString &term, const AppStoreClient::Storefront &storefront) {
        if (!refused)
            refused = std::make_unique<StoreTest::RefusedReads>(context);
        AppStoreClient::SearchRanking ranking;
        ranking.term = term;
        ranking.storefront = storefront;
        ranking.fetchedAt = clock->now();
        ranking.appIDs = {123};
        ranking.totalCount = 1;
        return ranking;
    });
    const Called answer = call("track_keywords", args({{"terms", JSONValue::array({"Alpha One", "alpha two"})}}));
    // Dropped before the assertions so get_rankings can read again.
    refused.reset();
    ASSERT_FALSE(answer.isError) << answer.text.toStdString();
    EXPECT_EQ(terms(answer["added"]), (QStringList{"alpha one", "alpha two"}));
    // checked_at and position are null: the answer falls back to the saved keywords instead of the
    // checked ones.
    EXPECT_EQ(elements(answer["added"])[0].jsonString(),
              R"({"change_1d":null,"change_7d":null,"checked_at":null,"difficulty":null,"market":"us",)"
              R"("paused":false,"popularity":null,"position":null,"term":"alpha one"})");
    const QString warning = member(answer.json(), "warning").stringValue().value_or(QString());
    // The read's error text sits between the parentheses.
    EXPECT_TRUE(warning.startsWith("Vemra saved the new keywords but could not read them back (") &&
                warning.endsWith("). Read their positions with get_rankings in a minute."))
        << qPrintable(warning);
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 2);
    EXPECT_EQ(terms(call("get_rankings")["keywords"]), (QStringList{"alpha one", "alpha two"}));
}

TEST_F(AssistantFixture, TrackingWhileARefreshRunsAlwaysSaysSo) {
    const TrackedApp app = addApp(123, "Alpha");
    const Keyword busy = addKeyword(app, "busy");
    appStore.hold();
    // Held at the App Store, so this refresh keeps running.
    startRefresh(runner, {busy.persistentID});
    ASSERT_TRUE(runner.isRefreshing());
    // The new keyword's check queues behind the running one: the wait ends at once.
    const QDateTime start = now();
    const Called answer = call("track_keywords", args({{"terms", "queued"}}));
    // No time passed: the check queued behind the running refresh, so the wait ended at once.
    EXPECT_EQ(start, now());
    EXPECT_EQ(member(answer.json(), "status"),
              JSONValue("Vemra is still checking the new keywords; read them with get_rankings in a minute."));
    appStore.releaseHeld();
    // Lets the held refresh and the queued check end before the test finishes.
    waitUntilIdle();
}

TEST_F(AssistantFixture, ATrackingSaveThatFailsLeavesNothingBehindAndFailsTheCall) {
    const TrackedApp app = addApp(123, "Alpha");
    // The store refuses the second keyword after it took the first.
    ASSERT_TRUE(context.database().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZKEYWORD "
                                        "WHEN NEW.ZTERM = 'refused' BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    const Called answer =
        call("track_keywords", args({{"app_id", 123}, {"terms", JSONValue::array({"accepted", "refused"})}}));
    EXPECT_TRUE(answer.isError);
    EXPECT_TRUE(answer.text.contains("disk says no")) << answer.text.toStdString();
    // No rows, so "accepted" went too: the save was undone as a whole.
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 0);
    EXPECT_FALSE(context.hasChanges());
    // With the save failed, the App Store is never asked.
    EXPECT_EQ(appStore.callCount(Op::ranking), 0);

    // Nothing is left pending for another unit to commit; the next call works.
    addApp(456, "Beta");
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 0);
    EXPECT_EQ(terms(call("track_keywords", args({{"app_id", 123}, {"terms", "accepted"}}))["added"]),
              QStringList{"accepted"});
}

TEST_F(AssistantFixture, TrackingReportsTheAddedKeywordsToAnalytics) {
    TestSupport::FakeHttpServer collector;
    // The fake collector answers 204 to any request.
    collector.setFallback([](const auto &) { return TestSupport::HttpResponse::withStatus(204); });
    auto configuration = AnalyticsService::defaultConfiguration(defaults);
    // A non-empty ID and secret make the service configured; baseUrl sends its requests to the
    // fake collector.
    configuration.measurementID = "G-TEST123456";
    configuration.apiSecret = "test-secret";
    AnalyticsService analytics(configuration, defaults, clock, collector.baseUrl());
    analytics.setEnabled(true);

    const TrackedApp app = addApp(123, "Alpha");
    addKeyword(app, "known");
    AssistantTools withAnalytics = tools();
    // Set on a copy, so only this server reports; the fixture's call builds its tools with no
    // analytics.
    withAnalytics.analytics = &analytics;
    VemraMCP::MCPServer server("vemra", "test", "", withAnalytics.tools());
    const auto track = [&](JSONValue terms) {
        TestSupport::runVirtual(*clock, server.callTool(1, JSONValue::object({{"name", "track_keywords"},
                                                                              {"arguments", args({{"terms", terms}})}})));
    };
    // Only a known term, so nothing is added and no event is sent.
    track(JSONValue::array({"known"}));   // nothing added: no event
    track(JSONValue::array({"known", "one", "two"}));
    // Advancing by the flush interval makes the service send what it has buffered.
    clock->advance(AnalyticsService::flushInterval);
    ASSERT_TRUE(collector.waitForRequests(1));
    QList<QJsonObject> added;
    for (const auto &request : collector.requests())
        for (const auto &sent : QJsonDocument::fromJson(request.body)["events"].toArray())
            if (sent.toObject()["name"] == "keywords_added")
                added.append(sent.toObject()["params"].toObject());
    ASSERT_EQ(added.size(), 1);
    // Two: "one" and "two"; "known" was tracked already.
    EXPECT_EQ(added[0]["count"], 2);
    EXPECT_EQ(added[0]["source"], "assistant");
}

// ---- refresh_rankings -----------------------------------------------------------------

TEST_F(AssistantFixture, RefreshingChoosesOneAppOrAllOfThem) {
    // With no app tracked, no app_id gives an empty list, while an app_id is an error.
    EXPECT_EQ(call("refresh_rankings").text, R"({"apps":[]})");
    EXPECT_EQ(failure("refresh_rankings", args({{"app_id", 1}})),
              "No app is tracked yet. The user adds one in Vemra first.");

    const TrackedApp alpha = addApp(123, "Alpha", {"us"}, daysAgo(30));
    addKeyword(alpha, "alpha term");
    appStore.setRanking("alpha term", "us", {123});
    // The only app, without app_id: its keywords, not a full run.
    const Called only = call("refresh_rankings");
    EXPECT_EQ(only.text, R"({"apps":[{"app":{"app_id":123,"name":"Alpha"},"keywords":[{"change_1d":null,)"
                         R"("change_7d":null,"checked_at":"2026-03-20T12:00:00Z","difficulty":null,"market":"us",)"
                         R"("paused":false,"popularity":null,"position":1,"term":"alpha term"}]}]})");
    EXPECT_FALSE(runner.lastRefreshAt());

    const TrackedApp beta = addApp(456, "Beta", {"us"}, daysAgo(40));
    addKeyword(beta, "beta term");
    appStore.clearCalls();
    // Returns the terms asked for since the last clear and then clears them, so each read sees
    // only the newest call.
    const auto requested = [&] {
        QStringList asked;
        for (const auto &sent : appStore.calls(Op::ranking))
            asked.append(sent.term);
        appStore.clearCalls();
        return asked;
    };
    // An app_id given as the string "123" is accepted.
    EXPECT_EQ(terms(member(elements(call("refresh_rankings", args({{"app_id", "123"}}))["apps"])[0], "keywords")),
              QStringList{"alpha term"});
    clock->advance(901);   // past the ranking cache
    EXPECT_EQ(requested(), QStringList{"alpha term"});
    EXPECT_FALSE(runner.lastRefreshAt());

    // Several apps, no app_id: a full run, every app oldest first.
    const Called all = call("refresh_rankings");
    QStringList apps;
    for (const JSONValue &entry : elements(all["apps"]))
        apps.append(*member(member(entry, "app"), "name").stringValue());
    // Beta was added 40 days ago and Alpha 30, so Beta comes first.
    EXPECT_EQ(apps, (QStringList{"Beta", "Alpha"}));
    EXPECT_EQ(requested(), (QStringList{"alpha term", "beta term"}));
    // Only the full run sets lastRefreshAt, and it sets it to the current time.
    EXPECT_EQ(runner.lastRefreshAt(), now());
    EXPECT_FALSE(all.json()["status"]);
    EXPECT_FALSE(all.json()["warning"]);
}

TEST_F(AssistantFixture, RefreshingTellsOfARunningRefreshATimeOutAndTheLastProblem) {
    const TrackedApp app = addApp(123, "Alpha");
    const Keyword keyword = addKeyword(app, "photo");
    appStore.hold();
    startRefresh(runner, {keyword.persistentID});
    // With a refresh running, the call answers at once with a status and no apps.
    EXPECT_EQ(call("refresh_rankings").text,
              R"({"status":"A refresh is already running in Vemra. Read the results with get_rankings in a minute."})");
    appStore.releaseHeld();
    waitUntilIdle();
    ASSERT_FALSE(runner.isRefreshing());

    // Past the cache again, so this refresh asks the App Store.
    clock->advance(901);
    appStore.hold();
    const QDateTime start = now();
    const Called slow = call("refresh_rankings");
    // The held requests keep the call waiting until its 45 s bound.
    EXPECT_EQ(start.msecsTo(now()), 45'000);
    EXPECT_EQ(member(slow.json(), "status"),
              JSONValue("Vemra is still checking; positions without a fresh checked_at follow in a minute."));
    appStore.releaseHeld();
    waitUntilIdle();

    clock->advance(901);
    // Every ranking request fails with HTTP 500; the call still succeeds and passes the runner's
    // last error on as its warning.
    appStore.fail(Op::ranking, AppStoreClient::AppStoreClientError::httpStatus(500));
    const Called failed = call("refresh_rankings");
    EXPECT_FALSE(failed.isError);
    ASSERT_TRUE(runner.lastErrorMessage());
    EXPECT_EQ(member(failed.json(), "warning"), JSONValue(*runner.lastErrorMessage()));
    EXPECT_FALSE(failed.json()["status"]);
}
