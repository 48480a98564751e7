/*
 * Tests the parsing of search answers. SearchRankingParser::parse() turns a JSON page into a
 * SearchRanking for one term, storefront and fetch time. lockupListings() builds one AppSummary
 * per listing key. SearchRanking::topApps() and position() walk the id list. SearchHintsParser
 * reads XML and binary property lists. Helpers build pages with a single bubble and results arrays
 * with a chosen number of usable ids. Every failure must be an invalidResponse and is checked by
 * its message text.
 */
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/SearchRanking.h"

#include "TestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace AppStoreClient;

namespace {

// Every parse gets this fixed fetch time, which must come back unchanged in fetchedAt.
const QDateTime fetched(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

SearchRanking parsePage(const QByteArray &body) {
    // Every page here is parsed for the term "habit" in the germany() storefront.
    return SearchRankingParser::parse(body, "habit", Storefronts::germany(), fetched);
}

// The invalidResponse message of parsing `body`, or "parsed" when it succeeds.
QString pageFailure(const QByteArray &body) {
    // Besides returning the message, this checks that the failure kind is invalidResponse.
    try {
        parsePage(body);
        return "parsed";
    } catch (const AppStoreClientError &e) {
        EXPECT_EQ(e.kind(), AppStoreClientError::Kind::invalidResponse);
        return e.message();
    }
}

// A page with one bubble holding `results` (JSON array text) and optional bubble extras.
QByteArray pageWith(const QByteArray &results, const QByteArray &bubbleExtra = {}) {
    // bubbleExtra is spliced in right after the results array inside the bubble object, so it must
    // begin with a comma, as in `, "totalCount": 42`.
    return R"({"pageData": {"bubbles": [{"results": )" + results + bubbleExtra + "}]}}";
}

// n result objects of which the first k carry usable ids; the others carry
// ids that must not be read.
QByteArray resultsArray(int n, int k) {
    // The ids the parser must refuse: a JSON number instead of a string, a leading space, a
    // trailing letter, an empty string, a bare sign, a 20-digit overflow, and a null entry, which
    // means no id key at all. Results from index k on cycle through these by i % 7.
    const QJsonValue unusable[] = {QJsonValue(123), QJsonValue(" 12"), QJsonValue("12a"), QJsonValue(""),
                                   QJsonValue("+"), QJsonValue("99999999999999999999"), QJsonValue()};
    QJsonArray array;
    for (int i = 0; i < n; ++i) {
        QJsonObject result{{"type", "software"}};
        // Usable ids are the strings "1" through k.
        if (i < k)
            result.insert("id", QString::number(i + 1));
        else if (!unusable[i % std::size(unusable)].isNull())
            result.insert("id", unusable[i % std::size(unusable)]);
        array.append(result);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<qint64> ids(const QList<AppSummary> &apps) {
    QList<qint64> list;
    for (const AppSummary &a : apps)
        list.append(a.id);
    return list;
}

} // namespace

TEST(SearchRankingParser, ReadsTheFixturePage) {
    const SearchRanking r = parsePage(appStoreFixture("search-page.json"));
    EXPECT_EQ(r.term, "habit");
    EXPECT_EQ(r.storefront, Storefronts::germany());
    EXPECT_EQ(r.fetchedAt, fetched);
    // appIDs keeps page order and duplicates, so 1002 appears twice.
    EXPECT_EQ(r.appIDs, (QList<qint64>{1001, 1002, 1003, 1004, 1002}));
    EXPECT_EQ(r.totalCount, 240);
    EXPECT_EQ(r.apps.size(), 3);   // "1005" has no developer, "abc" is no id

    const AppSummary &garden = r.apps.value(1001);
    EXPECT_EQ(garden.name, "Habit Garden");
    EXPECT_EQ(garden.developer, "Leafline Labs");
    EXPECT_EQ(garden.subtitle, "Grow better routines");
    EXPECT_EQ(garden.bundleID, "com.leafline.habitgarden");
    EXPECT_EQ(garden.descriptionText, "Plant a habit, watch it grow.");
    EXPECT_EQ(garden.iconURL, QUrl("https://images.example.test/1001/100x100bb.png"));
    EXPECT_EQ(garden.averageRating, 4.6);
    EXPECT_EQ(garden.ratingCount, 1520);
    EXPECT_EQ(garden.genres, (QStringList{"Productivity", "Health & Fitness"}));
    EXPECT_EQ(garden.releaseDate, QDateTime(QDate(2021, 6, 30), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(garden.version);
    EXPECT_TRUE(garden.screenshotURLs.isEmpty());

    const AppSummary &fox = r.apps.value(1002);
    EXPECT_EQ(fox.genres, (QStringList{"Productivity", "Utilities"}));
    EXPECT_FALSE(fox.releaseDate);
    EXPECT_FALSE(fox.iconURL);
    EXPECT_FALSE(fox.averageRating);

    // The listing key "0004" is stored under the id 4.
    ASSERT_TRUE(r.apps.contains(4));   // key "0004"
    EXPECT_EQ(r.apps.value(4).averageRating, 4.0);
    EXPECT_EQ(r.apps.value(4).ratingCount, 12);

    // Repeated ids contribute again; ids without listings are passed over.
    EXPECT_EQ(ids(r.topApps()), (QList<qint64>{1001, 1002, 1002}));
}

// The cases show the rule. A page with results but no usable id fails. Otherwise a page passes
// when the usable ids number at least half the results, rounded down: 3 results with 1 id pass, 10
// with 4 fail, 11 with 5 pass.
TEST(SearchRankingParser, CompletenessRule) {
    const struct {
        int n, k;
        const char *failure;   // nullptr: parses
    } cases[] = {
        {0, 0, nullptr},
        {1, 1, nullptr},
        {1, 0, "MZStore search: 1 results but only 0 usable ids."},
        {2, 0, "MZStore search: 2 results but only 0 usable ids."},
        {2, 1, nullptr},
        {3, 1, nullptr},
        {10, 5, nullptr},
        {10, 4, "MZStore search: 10 results but only 4 usable ids."},
        {11, 5, nullptr},
        {11, 4, "MZStore search: 11 results but only 4 usable ids."},
    };
    for (const auto &c : cases) {
        const QByteArray body = pageWith(resultsArray(c.n, c.k));
        if (!c.failure) {
            const SearchRanking r = parsePage(body);
            EXPECT_EQ(r.appIDs.size(), c.k) << c.n << "/" << c.k;
            // With no totalCount in the bubble, totalCount falls back to n, the number of results.
            EXPECT_EQ(r.totalCount, c.n) << "without totalCount the page's result count is used";
        } else {
            EXPECT_EQ(pageFailure(body), c.failure) << c.n << "/" << c.k;
        }
    }
}

TEST(SearchRankingParser, IdsAndTotalCount) {
    // Signs and leading zeros are read, so "-3" stays negative and "0012" becomes 12. The numeric
    // 5 is skipped. A totalCount given as the string "900" is ignored in favour of the result
    // count, 5. With 4 usable ids out of 5 results, the completeness rule passes.
    const SearchRanking r = parsePage(
        pageWith(R"([{"id": "+7"}, {"id": "-3"}, {"id": "0012"}, {"id": "9223372036854775807"}, {"id": 5}])",
                 R"(, "totalCount": "900")"));
    EXPECT_EQ(r.appIDs, (QList<qint64>{7, -3, 12, 9223372036854775807}));
    EXPECT_EQ(r.totalCount, 5);
    EXPECT_TRUE(r.apps.isEmpty());
    EXPECT_TRUE(r.topApps().isEmpty());
    // position() is 1-based: 12 sits at index 2 and reports 3.
    EXPECT_EQ(r.position(12), 3);

    const SearchRanking empty = parsePage(pageWith("[]", R"(, "totalCount": 42)"));
    EXPECT_TRUE(empty.appIDs.isEmpty());
    EXPECT_EQ(empty.totalCount, 42);
    // An empty results array with no totalCount gives 0.
    EXPECT_EQ(parsePage(pageWith("[]")).totalCount, 0);
}

TEST(SearchRankingParser, StructuralFailures) {
    // A wrong shape anywhere on the way to bubbles[0], including a non-object second bubble, gives
    // the "missing" message. A results array with any non-object entry gives "bubble has no
    // results". For unreadable bodies, only the prefix is checked and that the text runs past 20
    // characters, so it says more than the prefix.
    const struct {
        const char *body;
        const char *message;   // nullptr: starts with "MZStore search: " and says more
    } cases[] = {
        {"[1, 2]", "MZStore search: body is not a JSON object."},
        {"{}", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": []})", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": {}})", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": {"bubbles": []}})", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": {"bubbles": {"results": []}}})", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": {"bubbles": [{"results": []}, 3]}})", "MZStore search: missing pageData.bubbles[0]."},
        {R"({"pageData": {"bubbles": [{}]}})", "MZStore search: bubble has no results."},
        {R"({"pageData": {"bubbles": [{"results": {}}]}})", "MZStore search: bubble has no results."},
        {R"({"pageData": {"bubbles": [{"results": [{"id": "1"}, "2"]}]}})", "MZStore search: bubble has no results."},
        {"", nullptr},
        {"{\"pageData\": ", nullptr},
        {"<html>busy</html>", nullptr},
    };
    for (const auto &c : cases) {
        const QString failure = pageFailure(c.body);
        if (c.message) {
            EXPECT_EQ(failure, c.message) << c.body;
        } else {
            EXPECT_TRUE(failure.startsWith("MZStore search: ")) << failure.toStdString();
            EXPECT_GT(failure.size(), 20) << c.body;
        }
    }
}

TEST(SearchRankingParser, LockupRules) {
    // Builds the storePlatformData.native-search-lockup.results wrapper around the given listings
    // text.
    const auto listings = [](const QByteArray &lockups) {
        return SearchRankingParser::lockupListings(
            QJsonDocument::fromJson(R"({"storePlatformData": {"native-search-lockup": {"results": )" + lockups
                                    + "}}}")
                .object());
    };
    // Icon template replacements are plain and case-sensitive: "{W}" stays, and a
    // text with braces is no URL.
    auto apps = listings(R"({
        "1": {"name": "a", "artistName": "b", "artwork": {"url": "https://x.test/{w}x{h}{c}.{f}?s={w}"}},
        "2": {"name": "a", "artistName": "b", "artwork": {"url": "https://x.test/{W}/{c}.{f}"}},
        "3": {"name": "a", "artistName": "b", "artwork": {"url": ""}},
        "4": {"name": "a", "artistName": "b", "artwork": "https://x.test/a.png"},
        "5": {"name": "a", "artistName": "b", "genreNames": ["x", 1], "genres": [{"name": "y"}]},
        "6": {"name": "a", "artistName": "b", "genreNames": "x", "genres": [{"name": "y"}, "z"]},
        "7": {"name": "a", "artistName": "b", "userRating": {"value": "4.5", "ratingCount": 3}},
        "8": {"name": "a", "artistName": "b", "userRating": [4.5], "releaseDate": "2021-6-30"},
        "9": {"name": "a", "artistName": "b", "releaseDate": "2021-02-29", "subtitle": 5, "bundleId": null},
        "10": {"name": "a", "artistName": 3},
        "11": [],
        "": {"name": "a", "artistName": "b"}
    })");
    // Of the 12 keys, 9 remain. Entry 10 is dropped for its numeric artistName, entry 11 because
    // it is not an object, and the empty key because it does not read as an id.
    EXPECT_EQ(apps.size(), 9);
    // Every "{w}" and "{h}" becomes 100, "{c}" becomes "bb" and "{f}" becomes "png", including the
    // second "{w}" in the query.
    EXPECT_EQ(apps.value(1).iconURL, QUrl("https://x.test/100x100bb.png?s=100"));
    EXPECT_FALSE(apps.value(2).iconURL);
    EXPECT_FALSE(apps.value(3).iconURL);
    EXPECT_FALSE(apps.value(4).iconURL);
    // Entry 5 takes its genres from the names in "genres" because genreNames holds a non-string.
    // Entry 6 gets none because genreNames is not an array and "genres" holds a non-object.
    EXPECT_EQ(apps.value(5).genres, QStringList{"y"});
    EXPECT_TRUE(apps.value(6).genres.isEmpty());
    // A rating value given as a string drops the average but keeps the count. A userRating array
    // yields neither.
    EXPECT_FALSE(apps.value(7).averageRating);
    EXPECT_EQ(apps.value(7).ratingCount, 3);
    EXPECT_FALSE(apps.value(8).ratingCount);
    // "2021-6-30" lacks zero padding, and 2021 has no 29 February, so neither gives a releaseDate.
    EXPECT_FALSE(apps.value(8).releaseDate);
    EXPECT_FALSE(apps.value(9).releaseDate);
    // A numeric subtitle and a null bundleId are both left unset.
    EXPECT_FALSE(apps.value(9).subtitle);
    EXPECT_FALSE(apps.value(9).bundleID);

    // A listing key reads like an id; "0123" and "123" name the same app.
    apps = listings(R"({"0123": {"name": "a", "artistName": "b"}})");
    // Keys with leading zeros collapse onto the same numeric id.
    EXPECT_EQ(apps.keys(), QList<qint64>{123});
    EXPECT_TRUE(listings("[]").isEmpty());
}

TEST(SearchRanking, TopAppsAndPosition) {
    SearchRanking r;
    for (qint64 id = 1; id <= 15; ++id) {
        r.appIDs.append(id);
        if (id != 3) {
            AppSummary s;
            s.id = id;
            r.apps.insert(id, s);
        }
    }
    // topApps() stops at 10 listings and skips id 3, which has no listing, rather than counting
    // it. The result runs 1 to 11 without 3.
    EXPECT_EQ(ids(r.topApps()), (QList<qint64>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(r.position(1), 1);
    EXPECT_EQ(r.position(99), std::nullopt);
    r.appIDs = {10, 11, 12, 13, 7, 14, 15, 16, 17, 7};
    // position() reports the first occurrence: 7 first appears at index 4, giving 5, and its
    // repeat at the end is ignored.
    EXPECT_EQ(r.position(7), 5);
}

TEST(SearchHintsParser, ReadsXmlAndBinaryPropertyLists) {
    // Terms are kept exactly as sent, with whitespace, case and duplicates, and the XML and binary
    // fixtures must give the same list.
    const QStringList expected{"habit tracker", " Habit tracker ", "habit tracker"};
    EXPECT_EQ(SearchHintsParser::parse(appStoreFixture("hints.plist")), expected);
    EXPECT_EQ(SearchHintsParser::parse(appStoreFixture("hints-binary.plist")), expected);

    const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    EXPECT_TRUE(SearchHintsParser::parse(head + "<dict><key>hints</key><array/></dict></plist>").isEmpty());
    // A hint whose term is not a string is skipped, and UTF-8 text is decoded.
    EXPECT_EQ(SearchHintsParser::parse(head + "<dict><key>hints</key><array>"
                                              "<dict><key>term</key><string>caf\xC3\xA9</string></dict>"
                                              "<dict><key>term</key><integer>4</integer></dict>"
                                              "</array></dict></plist>"),
              QStringList{QString::fromUtf8("caf\xC3\xA9")});
}

TEST(SearchHintsParser, Failures) {
    const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    // The root must be a dictionary whose hints key holds an array of dictionaries. A single
    // non-dictionary entry fails the whole answer with "missing hints array". Unreadable bodies,
    // such as an empty one, JSON, a bare binary header or cut-off XML, fail with a longer message
    // after the prefix.
    const struct {
        QByteArray body;
        const char *message;   // nullptr: starts with "Search hints: " and says more
    } cases[] = {
        {head + "<array><dict><key>term</key><string>a</string></dict></array></plist>",
         "Search hints: body is not a plist dictionary."},
        {head + "<string>hints</string></plist>", "Search hints: body is not a plist dictionary."},
        {head + "<dict><key>title</key><string>x</string></dict></plist>", "Search hints: missing hints array."},
        {head + "<dict><key>hints</key><dict/></dict></plist>", "Search hints: missing hints array."},
        {head + "<dict><key>hints</key><array><dict/><string>a</string></array></dict></plist>",
         "Search hints: missing hints array."},
        {"", nullptr},
        {"{\"hints\": []}", nullptr},
        {"bplist00", nullptr},
        {head + "<dict><key>hints</key><array>", nullptr},
    };
    for (const auto &c : cases) {
        try {
            SearchHintsParser::parse(c.body);
            ADD_FAILURE() << "parsed: " << c.body.toStdString();
        } catch (const AppStoreClientError &e) {
            EXPECT_EQ(e.kind(), AppStoreClientError::Kind::invalidResponse);
            if (c.message)
                EXPECT_EQ(e.message(), c.message) << c.body.toStdString();
            else
                EXPECT_TRUE(e.message().startsWith("Search hints: ")) << e.what();
        }
    }
}
