/*
 * Checks how iTunes lookup and search answers become AppSummary records, and how those records
 * encode to JSON and back and compare. Small helpers build an answer around raw entry text, and
 * parseOrFail turns a parser error into a test failure with an empty list, so a test can keep
 * checking. The cases cover every field of the fixture, lenient handling of minimal or odd
 * entries, the date rule, answers that fail as a whole, and round-tripping, equality and hashing.
 */
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppSummary.h"

#include "TestData.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace AppStoreClient;

namespace {

// UTC date-times for the expected values.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// One lookup answer holding the given entries (JSON object texts).
QByteArray answer(const QByteArray &entries) {
    // resultCount is always 1 here, yet three entries parse to three records, so the count of
    // records follows the results array.
    return R"({"resultCount": 1, "results": [)" + entries + "]}";
}

// A record holding only the three fields a decoded record requires.
AppSummary listing(qint64 id, const QString &name, const QString &developer) {
    AppSummary s;
    s.id = id;
    s.name = name;
    s.developer = developer;
    return s;
}

QList<AppSummary> parseOrFail(const QByteArray &body) {
    try {
        return ITunesResultsParser::parse(body);
    } catch (const AppStoreClientError &e) {
        ADD_FAILURE() << e.what();
        return {};
    }
}

} // namespace

// The lookup answer has no subtitle, and its dates come back in UTC.
TEST(ITunesResultsParser, ReadsEveryFieldOfALookupAnswer) {
    const QList<AppSummary> list = parseOrFail(appStoreFixture("lookup.json"));
    ASSERT_EQ(list.size(), 1);
    const AppSummary &s = list[0];
    EXPECT_EQ(s.id, 1000000001);
    EXPECT_EQ(s.name, "Focus Timer");
    EXPECT_EQ(s.developer, "Example Labs GmbH");
    EXPECT_FALSE(s.subtitle);
    EXPECT_EQ(s.bundleID, "com.example.app1");
    EXPECT_EQ(s.iconURL, QUrl("https://is1-ssl.mzstatic.com/image/thumb/app1/100x100bb.jpg"));
    EXPECT_EQ(s.genres, (QStringList{"Productivity", "Utilities"}));
    EXPECT_EQ(s.averageRating, 4.6);
    EXPECT_EQ(s.ratingCount, 1201);
    EXPECT_EQ(s.releaseDate, utc(2019, 3, 22, 7));
    EXPECT_EQ(s.currentVersionReleaseDate, utc(2024, 11, 5, 16, 20, 31));
    EXPECT_EQ(s.primaryGenreName, "Productivity");
    EXPECT_EQ(s.version, "2.1.0");
    EXPECT_EQ(s.releaseNotes, "Bug fixes.");
    EXPECT_EQ(s.screenshotURLs.size(), 2);
    EXPECT_EQ(s.minimumOSVersion, "16.0");
    EXPECT_EQ(s.sellerURL, QUrl("https://example.com/app1"));
    EXPECT_EQ(s.formattedPrice, "Free");
    EXPECT_EQ(s.primaryPrice, 0.0);
    EXPECT_EQ(s.currency, "USD");
    EXPECT_EQ(s.contentAdvisoryRating, "4+");
    EXPECT_EQ(s.storeURL, QUrl("https://apps.apple.com/us/app/app1/id1000000001?uo=4"));

    // An empty lookup answer gives an empty list rather than an error.
    EXPECT_TRUE(parseOrFail(appStoreFixture("lookup-empty.json")).isEmpty());
    EXPECT_EQ(parseOrFail(appStoreFixture("app-search.json")).size(), 8);
}

// Order and the duplicate id 5 are kept, and names are not trimmed. A null price or genres list,
// an empty artwork URL, a date without a time and an unusable seller URL each leave that field
// empty without rejecting the entry. An empty screenshot URL is dropped from the list.
TEST(ITunesResultsParser, MinimalEntriesKeepOrderAndDuplicates) {
    const QList<AppSummary> list = parseOrFail(answer(
        R"({"trackId": 5, "trackName": " B ", "artistName": "x", "price": null, "genres": null},
           {"trackId": 3, "trackName": "A", "artistName": "y", "artworkUrl100": ""},
           {"trackId": 5, "trackName": "C", "artistName": "z", "releaseDate": "2019-03-22",
            "screenshotUrls": ["https://a/1.png", "", "https://a/3.png"], "sellerUrl": "not a url"}
        )"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ((QList<qint64>{list[0].id, list[1].id, list[2].id}), (QList<qint64>{5, 3, 5}));
    EXPECT_EQ(list[0].name, " B ");
    EXPECT_FALSE(list[0].primaryPrice);
    EXPECT_TRUE(list[0].genres.isEmpty());
    EXPECT_FALSE(list[0].iconURL);
    EXPECT_FALSE(list[1].iconURL);
    EXPECT_FALSE(list[2].releaseDate);
    EXPECT_EQ(list[2].screenshotURLs, (QList<QUrl>{QUrl("https://a/1.png"), QUrl("https://a/3.png")}));
    EXPECT_FALSE(list[2].sellerURL);
    for (const AppSummary &s : list)
        EXPECT_FALSE(s.subtitle);
}

// Only a full date-time with seconds and a zone is read, and an offset is converted to UTC, so
// 07:00 at +0200 becomes 05:00. A bare date, fractional seconds, an impossible day or plain text
// leaves the date empty without failing the entry.
TEST(ITunesResultsParser, DateTimeRule) {
    const struct {
        const char *text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2019-03-22T07:00:00Z", utc(2019, 3, 22, 7)},
        {"2019-03-22T07:00:00+0200", utc(2019, 3, 22, 5)},
        {"2019-03-22", std::nullopt},
        {"2019-03-22T07:00:00.123Z", std::nullopt},
        {"2019-02-30T07:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto &c : cases) {
        const QByteArray entry = QByteArray(R"({"trackId": 1, "trackName": "a", "artistName": "b", "releaseDate": ")")
                                 + c.text + "\"}";
        const QList<AppSummary> list = parseOrFail(answer(entry));
        ASSERT_EQ(list.size(), 1) << c.text;
        EXPECT_EQ(list[0].releaseDate, c.expected) << c.text;
    }
}

// An answer must be an object whose results array holds objects, each with a numeric trackId, a
// trackName and an artistName, and any present field must have the right type. One bad entry fails
// the whole answer, as the last body shows. The error kind is invalidResponse, and the message is
// the "iTunes result: " prefix plus a detail.
TEST(ITunesResultsParser, UnreadableAnswersFailAsAWhole) {
    const char *bodies[] = {
        "",
        "not json",
        R"([{"trackId": 1}])",
        R"({"resultCount": 0})",
        R"({"results": null})",
        R"({"results": {"trackId": 1}})",
        R"({"results": [1]})",
        R"({"results": [{"trackName": "a", "artistName": "b"}]})",
        R"({"results": [{"trackId": null, "trackName": "a", "artistName": "b"}]})",
        R"({"results": [{"trackId": "1", "trackName": "a", "artistName": "b"}]})",
        R"({"results": [{"trackId": 1, "artistName": "b"}]})",
        R"({"results": [{"trackId": 1, "trackName": "a"}]})",
        R"({"results": [{"trackId": 1, "trackName": "a", "artistName": "b", "price": "0.99"}]})",
        R"({"results": [{"trackId": 1, "trackName": "a", "artistName": "b", "userRatingCount": 2.5}]})",
        R"({"results": [{"trackId": 1, "trackName": "a", "artistName": "b", "genres": ["x", 1]}]})",
        R"({"results": [{"trackId": 1, "trackName": "a", "artistName": "b"}, {"trackId": 2}]})",
    };
    for (const char *body : bodies) {
        try {
            ITunesResultsParser::parse(body);
            ADD_FAILURE() << "parsed: " << body;
        } catch (const AppStoreClientError &e) {
            EXPECT_EQ(e.kind(), AppStoreClientError::Kind::invalidResponse) << body;
            EXPECT_TRUE(e.message().startsWith("iTunes result: ")) << e.what();
            EXPECT_GT(e.message().size(), QString("iTunes result: ").size()) << body;
        }
    }
}

// Subtitle and a release date with milliseconds are set, so both must survive encoding to text and
// back.
TEST(AppSummary, EncodingRoundTripsAndMinimalRecordsDecode) {
    const QList<AppSummary> list = parseOrFail(appStoreFixture("lookup.json"));
    ASSERT_EQ(list.size(), 1);
    AppSummary full = list[0];
    full.subtitle = "Stay on task";
    full.releaseDate = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    const QJsonObject encoded = full.toJson();
    // Through text, as a store or a peer would keep it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(encoded).toJson()).object();
    const auto decoded = AppSummary::fromJson(reread);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, full);
    EXPECT_EQ(qHash(*decoded), qHash(full));

    const auto minimal = AppSummary::fromJson({{"id", 7}, {"name", "n"}, {"developer", "d"}});
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, listing(7, "n", "d"));
    const QJsonObject minimalEncoded = minimal->toJson();
    // Unset optional fields are left out, while the genres and screenshot lists are always
    // written, even when empty.
    EXPECT_EQ(minimalEncoded.keys(), (QStringList{"developer", "genres", "id", "name", "screenshotURLs"}));

    QString error;
    // A missing developer, or a ratingCount given as text, makes decoding fail, and the error
    // names the offending field.
    EXPECT_FALSE(AppSummary::fromJson({{"id", 7}, {"name", "n"}}, &error));
    EXPECT_FALSE(AppSummary::fromJson({{"id", 7}, {"name", "n"}, {"developer", "d"}, {"ratingCount", "3"}}, &error));
    EXPECT_TRUE(error.contains("ratingCount")) << error.toStdString();
}

// An empty subtitle differs from an absent one in both equality and hash, and the order of
// screenshots matters for equality.
TEST(AppSummary, EqualityAndHashCoverOptionalPresence) {
    const AppSummary a = listing(1, "n", "d");
    AppSummary b = a;
    EXPECT_EQ(a, b);
    b.subtitle = QString();
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    AppSummary c = a;
    c.screenshotURLs = {QUrl("https://a/1"), QUrl("https://a/2")};
    AppSummary d = a;
    d.screenshotURLs = {QUrl("https://a/2"), QUrl("https://a/1")};
    EXPECT_NE(c, d);
}
