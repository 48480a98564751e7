// The five tools that only read: list_apps, get_rankings, get_keyword_history,
// get_rank_changes and get_suggestions.
#include "AssistantFixture.h"

#include <algorithm>
#include <limits>

using namespace Vemra;
using namespace AssistantTests;

namespace {

// Gathers the JSON text of one member from each array element, so string members keep their
// quotation marks and the expected lists below quote each term.
QStringList texts(const JSONValue &array, const QString &key) {
    QStringList seen;
    for (const JSONValue &element : elements(array))
        seen.append(member(element, key).jsonString());
    return seen;
}

} // namespace

TEST_F(AssistantFixture, ListAppsDescribesEveryAppOldestFirst) {
    // With nothing stored, the reply still carries an empty apps array and a null
    // last_full_refresh rather than an error.
    EXPECT_EQ(call("list_apps").text, R"({"apps":[],"last_full_refresh":null})");

    // Lumo is added ten days ago and Alpha twenty, so Alpha comes first in the reply; the
    // upper-case storefront "DE" comes back as the market "de".
    TrackedApp lumo(77, "Lumo", "Lumo Labs", std::nullopt, std::nullopt, "Habit tracker", {}, daysAgo(10), "DE");
    lumo.storefrontCodes.clear();
    ASSERT_TRUE(StoreTest::insertSaved(context, lumo));   // no market list: its storefront alone
    const TrackedApp alpha = addApp(123, "Alpha", {"us", "gb"}, daysAgo(20));
    const Keyword photo = addKeyword(alpha, "photo");
    // The trailing true gives Alpha its one paused keyword, which still counts among its three
    // keywords.
    addKeyword(alpha, "editor", "us", std::nullopt, true);
    addKeyword(alpha, "camera", "gb");
    // Of the five suggestions only this one and the gb "photo" stay open, giving open_suggestions
    // 2: the us "photo" matches a tracked keyword, "fr" is outside Alpha's markets and "stale" is
    // flagged.
    addSuggestion(alpha, "open one", "us", 5);
    addSuggestion(alpha, "photo", "us", 5);          // tracked there
    addSuggestion(alpha, "photo", "gb", 5);          // not tracked in gb: open
    addSuggestion(alpha, "elsewhere", "fr", 5);      // not one of its markets
    // The stale flag is set after insertion and saved with updateSaved, so the row exists in the
    // store but must still be left out of the count.
    auto stale = addSuggestion(alpha, "stale", "us", 5);
    stale.isStale = true;
    ASSERT_TRUE(StoreTest::updateSaved(context, stale));

    // The scripted ranking gives the refresh something to record; running it over every keyword is
    // what gives last_full_refresh the clock's current time in the reply.
    appStore.setRanking("photo", "us", {123});
    TestSupport::runVirtual(*clock, runner.refresh(runner.allKeywordIDs(), true));

    const Called listed = call("list_apps");
    EXPECT_FALSE(listed.isError);
    // Members come in alphabetical key order, and Alpha's missing subtitle is written as null
    // rather than left out.
    EXPECT_EQ(listed.text,
              R"({"apps":[{"app_id":123,"developer":"Dev Alpha","keywords":3,"markets":["us","gb"],"name":"Alpha",)"
              R"("open_suggestions":2,"paused_keywords":1,"subtitle":null},)"
              R"({"app_id":77,"developer":"Lumo Labs","keywords":0,"markets":["de"],"name":"Lumo",)"
              R"("open_suggestions":0,"paused_keywords":0,"subtitle":"Habit tracker"}],)"
              R"("last_full_refresh":"2026-03-20T12:00:00Z"})");
    EXPECT_EQ(photo.term, "photo");
}

TEST_F(AssistantFixture, RankingsComeRankedFirstWithOneAndSevenDayChanges) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    // Created out of insertion order: creation order decides ties.
    const Keyword lateThree = addKeyword(app, "late three", "us", daysAgo(5));
    const Keyword never = addKeyword(app, "never checked", "us", daysAgo(40));
    const Keyword eight = addKeyword(app, "eight", "de", daysAgo(30));
    const Keyword earlyThree = addKeyword(app, "early three", "us", daysAgo(20));
    const Keyword lost = addKeyword(app, "lost", "us", daysAgo(10), true);
    const Keyword climbed = addKeyword(app, "climbed", "us", daysAgo(9));
    const Keyword weekly = addKeyword(app, "weekly", "us", daysAgo(8));

    // check records a position, or none, for a keyword at a given time; the keyword's creation
    // time is the fourth argument of addKeyword above.
    check(lateThree, daysAgo(1.5), 3);
    check(earlyThree, daysAgo(0.1), 3);
    check(eight, daysAgo(0.5), 8);
    // "lost" ranked 40 three days ago but was not found by its latest check, so it ends with
    // neither a position nor a change.
    check(lost, daysAgo(3), 40);
    check(lost, daysAgo(0.2), std::nullopt);
    check(climbed, daysAgo(2), 12);   // 12 two days ago, 7 now
    check(climbed, now(), 7);
    check(weekly, daysAgo(10), 20);   // 20 ten days ago, 15 three days ago
    check(weekly, daysAgo(3), 15);

    const Called rankings = call("get_rankings");
    ASSERT_FALSE(rankings.isError) << rankings.text.toStdString();
    // Position ascending: the two 3s lead, then 7, 8 and 15; "early three" was created twenty days
    // ago and "late three" five, so it wins the tie; the two without a position come last, "never
    // checked" (created 40 days ago) before "lost" (10 days ago).
    EXPECT_EQ(texts(rankings["keywords"], "term"),
              (QStringList{R"("early three")", R"("late three")", R"("climbed")", R"("eight")", R"("weekly")",
                           R"("never checked")", R"("lost")"}));
    // Finds a row by its term and returns its JSON text; an absent term yields an empty string,
    // which makes the comparison fail.
    const auto keyword = [&](const QString &term) {
        for (const JSONValue &row : elements(rankings["keywords"]))
            if (member(row, "term") == JSONValue(term))
                return row.jsonString();
        return QString();
    };
    // A positive change means the keyword moved up: 12 two days ago against 7 now gives change_1d
    // 5; no check is seven or more days old, so change_7d is null.
    EXPECT_EQ(keyword("climbed"), R"({"change_1d":5,"change_7d":null,"checked_at":"2026-03-20T12:00:00Z",)"
                                  R"("difficulty":null,"market":"us","paused":false,"popularity":null,"position":7,)"
                                  R"("term":"climbed"})");
    // The latest check of "weekly" is three days old, so there is no one-day change, while the
    // ten-day-old 20 against 15 gives change_7d 5; checked_at is that three-day-old check.
    EXPECT_EQ(keyword("weekly"), R"({"change_1d":null,"change_7d":5,"checked_at":"2026-03-17T12:00:00Z",)"
                                 R"("difficulty":null,"market":"us","paused":false,"popularity":null,"position":15,)"
                                 R"("term":"weekly"})");
    // Never checked: every field that depends on a check is null, yet the keyword is still listed.
    EXPECT_EQ(keyword("never checked"), R"({"change_1d":null,"change_7d":null,"checked_at":null,"difficulty":null,)"
                                        R"("market":"us","paused":false,"popularity":null,"position":null,)"
                                        R"("term":"never checked"})");
    // Not found by its latest check: no position, but a check time; paused keywords are listed.
    EXPECT_EQ(keyword("lost"), R"({"change_1d":null,"change_7d":null,"checked_at":"2026-03-20T07:12:00Z",)"
                               R"("difficulty":null,"market":"us","paused":true,"popularity":null,"position":null,)"
                               R"("term":"lost"})");
    // Checked once: no change.
    EXPECT_EQ(member(elements(rankings["keywords"])[0], "change_1d"), JSONValue());

    // The market argument keeps only that storefront's keywords; "eight" is the only one in de.
    EXPECT_EQ(texts(call("get_rankings", args({{"market", "de"}}))["keywords"], "term"), QStringList{R"("eight")"});
}

// The last eight days of checks are read in one go; older checks are looked up
// one keyword at a time. Either way the numbers are the same.
TEST_F(AssistantFixture, RankingsAreTheSameWhateverTheAgeOfTheChecks) {
    const TrackedApp app = addApp(123, "Alpha");
    const TrackedApp other = addApp(456, "Beta");
    // Every keyword is created sixty days ago, before any of its checks, so creation order plays
    // no part in the order below.
    const auto keyword = [&](const QString &term) { return addKeyword(app, term, "us", daysAgo(60)); };
    const Keyword stale = keyword("stale");        // nothing in the last eight days
    check(stale, daysAgo(30), 9);
    check(stale, daysAgo(20), 5);
    const Keyword sparse = keyword("sparse");      // both baselines before the last eight days
    check(sparse, daysAgo(10), 20);
    check(sparse, daysAgo(1.0 / 24), 4);
    const Keyword edges = keyword("edges");        // exactly one and seven days old
    check(edges, daysAgo(7), 30);
    check(edges, daysAgo(1), 20);
    check(edges, now(), 10);
    const Keyword tied = keyword("tied");          // equal times: the first stored counts
    check(tied, daysAgo(2), 6);
    check(tied, daysAgo(2), 9);
    check(tied, now(), 3);
    check(tied, now(), 4);
    const Keyword ahead = keyword("ahead");        // a check time after now
    check(ahead, now(), 5);
    // The check a day after now becomes the position and checked_at; no check is at least a day
    // old, so both changes are null.
    check(ahead, now().addDays(1), 2);
    const Keyword week = keyword("week");          // a baseline inside the eight days
    check(week, daysAgo(7.5), 11);
    check(week, now(), 1);
    // Same term under another app; asking for app_id 123 keeps its row out of the list.
    const Keyword elsewhere = addKeyword(other, "week", "us", daysAgo(60));
    check(elsewhere, daysAgo(7.2), 90);
    check(elsewhere, now(), 80);

    const Called rankings = call("get_rankings", args({{"app_id", 123}}));
    ASSERT_FALSE(rankings.isError) << rankings.text.toStdString();
    // Flattens each row to "term position checked_at change_1d change_7d" so the whole table
    // compares as one list.
    QStringList rows;
    for (const JSONValue &row : elements(rankings["keywords"]))
        rows.append(QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(*member(row, "term").stringValue(), member(row, "position").jsonString(),
                             member(row, "checked_at").jsonString(), member(row, "change_1d").jsonString(),
                             member(row, "change_7d").jsonString()));
    // Traces: week goes from 11 to 1 over both spans, 10 and 10; tied takes the first of each pair
    // of equal times, position 3 and 6 − 3 = 3; sparse takes its ten-day-old 20 for both
    // baselines, 20 − 4 = 16; edges takes the checks exactly one and seven days old, 20 − 10 and
    // 30 − 10; stale's latest check is twenty days old, so it has no change.
    EXPECT_EQ(rows, (QStringList{
                        R"(week 1 "2026-03-20T12:00:00Z" 10 10)",
                        R"(ahead 2 "2026-03-21T12:00:00Z" null null)",
                        R"(tied 3 "2026-03-20T12:00:00Z" 3 null)",
                        R"(sparse 4 "2026-03-20T11:00:00Z" 16 16)",
                        R"(stale 5 "2026-02-28T12:00:00Z" null null)",
                        R"(edges 10 "2026-03-20T12:00:00Z" 10 20)",
                    }));
    // refresh_rankings and track_keywords describe a keyword the same way.
    const JSONValue::Array listed = elements(rankings["keywords"]);
    // Every row appRankingsJSON builds for the app must appear unchanged among the get_rankings
    // rows.
    for (const JSONValue &row : elements(member(tools().appRankingsJSON(app), "keywords")))
        EXPECT_NE(std::find(listed.begin(), listed.end(), row), listed.end()) << row.jsonString().toStdString();
    // keywordsJSON for "sparse" must equal its get_rankings row, the fourth in position order.
    EXPECT_EQ(tools().keywordsJSON({sparse}), std::vector<JSONValue>{listed[3]});
}

TEST_F(AssistantFixture, HistoryCoversTheDaysAskedForAndEchoesThemAsGiven) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    const Keyword us = addKeyword(app, "photo", "us");
    const Keyword de = addKeyword(app, "photo", "de");
    // Positions are the whole days of age plus one: checks 400, 100, 20 and 1 days old get 401,
    // 101, 21 and 2, and the one 0.01 days old gets 1.
    for (double age : {400.0, 100.0, 20.0, 1.0, 0.01})
        check(us, daysAgo(age), qint64(age) + 1);
    // The de keyword's single check found no position, so its one point has a null position.
    check(de, daysAgo(2), std::nullopt);

    // The term is trimmed and lower-cased before matching; without market both series come back,
    // and without days the window is 30, which takes the three checks from the last twenty days.
    const Called both = call("get_keyword_history", args({{"term", "  Photo "}}));
    ASSERT_FALSE(both.isError) << both.text.toStdString();
    EXPECT_EQ(member(both.json(), "days"), JSONValue(30));
    const JSONValue::Array series = elements(both["series"]);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].jsonString(), R"({"market":"us","points":[{"date":"2026-02-28T12:00:00Z","position":21},)"
                                      R"({"date":"2026-03-19T12:00:00Z","position":2},)"
                                      R"({"date":"2026-03-20T11:45:36Z","position":1}],"term":"photo"})");
    EXPECT_EQ(series[1].jsonString(),
              R"({"market":"de","points":[{"date":"2026-03-18T12:00:00Z","position":null}],"term":"photo"})");

    // Asks for the us series with the given days value and returns the echoed days and the number
    // of points.
    const auto points = [&](JSONValue days) {
        const Called history = call("get_keyword_history", args({{"term", "photo"}, {"market", "us"}, {"days", days}}));
        EXPECT_EQ(elements(history["series"]).size(), 1u);
        return std::pair(member(history.json(), "days"), elements(member(elements(history["series"])[0], "points")).size());
    };
    EXPECT_EQ(points(400), std::pair(JSONValue(400), size_t(5)));   // a check exactly 400 days old counts
    // A numeric string is read as a number; the check exactly 100 days old counts, leaving four
    // points.
    EXPECT_EQ(points("100"), std::pair(JSONValue(100), size_t(4)));
    // Zero days leaves out even the check 0.01 days, about fourteen minutes, old.
    EXPECT_EQ(points(0), std::pair(JSONValue(0), size_t(0)));
    // A negative count is echoed as given and matches nothing.
    EXPECT_EQ(points(-5), std::pair(JSONValue(-5), size_t(0)));
    // A string that is not a number falls back to the default 30 and its three points.
    EXPECT_EQ(points("soon"), std::pair(JSONValue(30), size_t(3)));
    // Counts far beyond any time: no overflow, and the count comes back untouched.
    constexpr qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    EXPECT_EQ(points(most), std::pair(JSONValue(most), size_t(5)));
    EXPECT_EQ(points(least), std::pair(JSONValue(least), size_t(0)));
    // 9.9e14 arrives as a double and is echoed as the equal integer, covering every check.
    EXPECT_EQ(points(9.9e14), std::pair(JSONValue(qint64(990'000'000'000'000)), size_t(5)));

    // The message repeats the term trimmed and lower-cased, names the app, and adds the
    // lower-cased market only when one was passed.
    EXPECT_EQ(failure("get_keyword_history", args({{"term", "video"}})),
              "Alpha does not track \"video\". get_rankings lists the tracked keywords.");
    EXPECT_EQ(failure("get_keyword_history", args({{"term", "Video"}, {"market", "DE"}})),
              "Alpha does not track \"video\" in de. get_rankings lists the tracked keywords.");
    // Without a term the call fails with its own message.
    EXPECT_EQ(failure("get_keyword_history", args({{"market", "de"}})), "Pass the keyword as term.");
}

TEST_F(AssistantFixture, RankChangesAreNewestFirstWithinAtMostNinetyDays) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    const TrackedApp other = addApp(456, "Beta", {"us"});
    const Keyword photo = addKeyword(app, "photo", "us");
    const Keyword foto = addKeyword(app, "foto", "de");
    const Keyword theirs = addKeyword(other, "photo", "us");
    event(photo, daysAgo(8), "movedUp");              // a name of no kind reads as moved
    event(photo, daysAgo(7), "leftTop10", 9, 12);       // exactly at the default cut-off
    event(foto, daysAgo(1), "enteredTop10", 11, 4);
    // Sixty days old: outside the default week but inside the 90-day cap.
    event(photo, daysAgo(60), "droppedOut", 30, std::nullopt);
    // Beta's event, which never appears for app 123.
    event(theirs, daysAgo(1), "firstRanked", std::nullopt, 3);

    // Without days the window is seven days, newest first: the foto change a day ago, then the
    // left-top-10 change exactly seven days ago; kinds are written in snake case and the app is
    // given by id and name.
    const Called week = call("get_rank_changes", args({{"app_id", 123}}));
    EXPECT_EQ(week.text, R"({"app":{"app_id":123,"name":"Alpha"},"changes":[)"
                         R"({"at":"2026-03-19T12:00:00Z","from":11,"kind":"entered_top_10","market":"de","term":"foto","to":4},)"
                         R"({"at":"2026-03-13T12:00:00Z","from":9,"kind":"left_top_10","market":"us","term":"photo","to":12}],)"
                         R"("days":7})");

    // Returns the echoed days and the kinds of the listed changes.
    const auto changes = [&](JSONValue days) {
        const Called answer = call("get_rank_changes", args({{"app_id", 123}, {"days", days}}));
        return std::pair(member(answer.json(), "days"), texts(answer["changes"], "kind"));
    };
    // 365 is capped at 90, both in the echo and in the search, which brings in the eight- and
    // sixty-day-old events, "movedUp" written as "moved".
    EXPECT_EQ(changes(365), std::pair(JSONValue(90), QStringList{R"("entered_top_10")", R"("left_top_10")",
                                                                 R"("moved")", R"("dropped_out")"}));
    // A negative span is echoed unchanged, not capped, and lists nothing.
    EXPECT_EQ(changes(-3), std::pair(JSONValue(-3), QStringList{}));
    EXPECT_EQ(changes(std::numeric_limits<qint64>::min()),
              std::pair(JSONValue(std::numeric_limits<qint64>::min()), QStringList{}));
    // The largest count is capped at 90 like 365 is.
    EXPECT_EQ(changes(std::numeric_limits<qint64>::max()).first, JSONValue(90));
}

TEST_F(AssistantFixture, SuggestionsAreTheBestOpenOnesAcrossTheAppsMarkets) {
    const TrackedApp app = addApp(123, "Alpha", {"us", "de"});
    addKeyword(app, "tracked", "us");
    addSuggestion(app, "beta", "us", 3.14159);
    addSuggestion(app, "alpha", "us", 7.5);
    addSuggestion(app, "gamma", "de", 7.5);
    addSuggestion(app, "tracked", "us", 9);   // tracked in us
    addSuggestion(app, "tracked", "de", 6);   // not in de
    auto stale = addSuggestion(app, "stale", "us", 9);
    stale.isStale = true;
    ASSERT_TRUE(StoreTest::updateSaved(context, stale));
    auto dismissed = addSuggestion(app, "dismissed", "us", 9);
    dismissed.isDismissed = true;
    ASSERT_TRUE(StoreTest::updateSaved(context, dismissed));
    auto measured = addSuggestion(app, "measured", "de", 1);
    measured.positionCheckedAt = daysAgo(1);
    measured.popularity = 35;
    measured.isBrandLike = true;
    ASSERT_TRUE(StoreTest::updateSaved(context, measured));

    const Called all = call("get_suggestions");
    // By score: alpha and gamma at 7.5, the de "tracked" at 6, beta, then measured; the us
    // "tracked", the stale and the dismissed suggestions are left out, and de counts because it is
    // one of the app's markets.
    EXPECT_EQ(texts(all["suggestions"], "term"), (QStringList{R"("alpha")", R"("gamma")", R"("tracked")", R"("beta")",
                                                              R"("measured")"}));
    // 3.14159 is written as 3.14; nothing is measured, so popularity, difficulty and app_position
    // are null.
    EXPECT_EQ(elements(all["suggestions"])[3].jsonString(),
              R"({"app_position":null,"brand_like":false,"difficulty":null,"market":"us","measured":false,)"
              R"("popularity":null,"score":3.14,"term":"beta"})");
    // Setting positionCheckedAt is what makes measured true; popularity and brand_like come from
    // the stored row, and the score 1 is written as 1.0.
    EXPECT_EQ(elements(all["suggestions"])[4].jsonString(),
              R"({"app_position":null,"brand_like":true,"difficulty":null,"market":"de","measured":true,)"
              R"("popularity":35,"score":1.0,"term":"measured"})");
    // With market de only the de suggestions remain, in the same score order.
    EXPECT_EQ(texts(call("get_suggestions", args({{"market", "de"}}))["suggestions"], "term"),
              (QStringList{R"("gamma")", R"("tracked")", R"("measured")"}));

    // Thirty more open us suggestions bring the total to 35, all scoring below the earlier ones.
    for (int i = 0; i < 30; ++i)
        addSuggestion(app, QStringLiteral("more %1").arg(i), "us", 0.5);
    const auto count = [&](JSONValue arguments) { return elements(call("get_suggestions", arguments)["suggestions"]).size(); };
    // Default limit 20; a limit of 0 still returns one; 500 returns all 35 there are; the string
    // "3" is read as a number.
    EXPECT_EQ(count(JSONValue::Object{}), 20u);
    EXPECT_EQ(count(args({{"limit", 0}})), 1u);
    EXPECT_EQ(count(args({{"limit", 500}})), 35u);
    EXPECT_EQ(count(args({{"limit", "3"}})), 3u);
}

// An infinite score does not make the call fail: only its score member becomes null and the rest
// of the row is written as usual.
TEST_F(AssistantFixture, ANonFiniteScoreIsWrittenAsNullInsideTheResult) {
    const TrackedApp app = addApp(123, "Alpha");
    addSuggestion(app, "endless", "us", std::numeric_limits<double>::infinity());
    const Called answer = call("get_suggestions");
    EXPECT_FALSE(answer.isError);
    EXPECT_EQ(answer.text, R"({"app":{"app_id":123,"name":"Alpha"},"suggestions":[{"app_position":null,)"
                           R"("brand_like":false,"difficulty":null,"market":"us","measured":false,"popularity":null,)"
                           R"("score":null,"term":"endless"}]})");
}

TEST(AssistantValues, ScoresRoundToTwoDecimalsHalvesAwayFromZero) {
    for (const auto &[score, rounded] : std::vector<std::pair<double, double>>{
             {3.14159, 3.14}, {0.125, 0.13}, {-0.125, -0.13}, {7.5, 7.5}, {99.999, 100.0}})
        EXPECT_EQ(AssistantTools::roundedScore(score), rounded) << score;
}
