// Damaged, random and deeply nested answers: every reader either returns a
// value or throws invalidResponse; nothing else escapes and nothing crashes.
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"

#include "TestData.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <variant>

using namespace AppStoreClient;

namespace {

// Runs all three readers on `body`; counts the answers each one accepted.
struct Outcomes {
    int parsed = 0;
    int refused = 0;

    template <typename Read>
    void run(const QByteArray &body, Read read) {
        try {
            read(body);
            ++parsed;
        } catch (const AppStoreClientError &e) {
            ++refused;
            EXPECT_EQ(e.kind(), AppStoreClientError::Kind::invalidResponse) << e.what();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "unexpected exception: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unexpected exception";
        }
    }

    void all(const QByteArray &body) {
        run(body, [](const QByteArray &b) {
            SearchRankingParser::parse(b, "t", Storefronts::unitedStates(), QDateTime::currentDateTimeUtc());
        });
        run(body, [](const QByteArray &b) { SearchHintsParser::parse(b); });
        run(body, [](const QByteArray &b) { ITunesResultsParser::parse(b); });
    }
};

const char *const seeds[] = {"search-page.json", "hints.plist", "hints-binary.plist", "lookup.json",
                             "app-search.json"};

// A binary property list of `objects` (each already encoded, references four
// bytes wide), with object `top` at the top.
QByteArray binaryPlist(const QList<QByteArray> &objects, quint64 top = 0) {
    QByteArray body("bplist00");
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint32(body.size()));
        body.append(object);
    }
    const quint64 table = quint64(body.size());
    for (const quint32 offset : offsets) {
        const quint32 big = qToBigEndian(offset);
        body.append(reinterpret_cast<const char *>(&big), 4);
    }
    body.append(QByteArray(6, '\0'));
    body.append(char(4));   // offset size
    body.append(char(4));   // reference size
    for (const quint64 value : {quint64(objects.size()), top, table}) {
        const quint64 big = qToBigEndian(value);
        body.append(reinterpret_cast<const char *>(&big), 8);
    }
    return body;
}

// The marker of a sized object: its type and length (a following integer when 15 or more).
QByteArray sized(int type, quint32 count) {
    QByteArray bytes;
    if (count < 15) {
        bytes.append(char(type << 4 | int(count)));
    } else {
        bytes.append(char(type << 4 | 0x0F));
        bytes.append(char(0x12));
        const quint32 big = qToBigEndian(count);
        bytes.append(reinterpret_cast<const char *>(&big), 4);
    }
    return bytes;
}

QByteArray references(const QList<quint32> &refs) {
    QByteArray bytes;
    for (const quint32 ref : refs) {
        const quint32 big = qToBigEndian(ref);
        bytes.append(reinterpret_cast<const char *>(&big), 4);
    }
    return bytes;
}

QByteArray array(const QList<quint32> &refs) { return sized(0xA, quint32(refs.size())) + references(refs); }
QByteArray dict(const QList<quint32> &keys, const QList<quint32> &values) {
    return sized(0xD, quint32(keys.size())) + references(keys) + references(values);
}
QByteArray ascii(const QByteArray &text) { return sized(0x5, quint32(text.size())) + text; }

// `depth` arrays, each holding the next one.
QByteArray nestedBinaryPlist(quint32 depth) {
    QList<QByteArray> objects;
    for (quint32 i = 0; i + 1 < depth; ++i)
        objects.append(array({i + 1}));
    objects.append(array({}));
    return binaryPlist(objects);
}

// Arrays that each hold the next object `width` times: `levels` of them expand
// to width^levels strings in a reader that copies every reference.
QByteArray expandingBinaryPlist(quint32 levels, quint32 width) {
    QList<QByteArray> objects;
    for (quint32 i = 0; i < levels; ++i)
        objects.append(array(QList<quint32>(width, i + 1)));
    objects.append(ascii("habit tracker"));
    return binaryPlist(objects);
}

// The hints parser's verdict: the terms or the message it failed with.
std::variant<QStringList, QString> hintsOutcome(const QByteArray &body) {
    try {
        return SearchHintsParser::parse(body);
    } catch (const AppStoreClientError &e) {
        EXPECT_EQ(e.kind(), AppStoreClientError::Kind::invalidResponse);
        return e.message();
    }
}

} // namespace

TEST(ParserRobustness, TruncatedAnswers) {
    Outcomes outcomes;
    for (const char *seed : seeds) {
        const QByteArray body = appStoreFixture(seed);
        ASSERT_FALSE(body.isEmpty()) << seed;
        const qsizetype step = std::max<qsizetype>(1, body.size() / 1500);
        for (qsizetype length = 0; length < body.size(); length += step)
            outcomes.all(body.left(length));
    }
    EXPECT_GT(outcomes.refused, 0);
}

TEST(ParserRobustness, DamagedAndRandomBytes) {
    QRandomGenerator random(20261214);
    Outcomes outcomes;
    for (const char *seed : seeds) {
        const QByteArray original = appStoreFixture(seed);
        for (int round = 0; round < 400; ++round) {
            QByteArray body = original;
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i)
                body[random.bounded(int(body.size()))] = char(random.bounded(256));
            outcomes.all(body);
        }
    }
    for (int round = 0; round < 500; ++round) {
        QByteArray body(random.bounded(2048), '\0');
        for (char &c : body)
            c = char(random.bounded(256));
        if (round % 3 == 0)
            body.prepend(round % 2 ? "bplist00" : "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>");
        outcomes.all(body);
    }
    EXPECT_GT(outcomes.parsed, 0);
    EXPECT_GT(outcomes.refused, 0);
}

TEST(ParserRobustness, DeeplyNestedAnswers) {
    constexpr int depth = 200000;
    const QByteArray xmlHead = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    const QByteArray bodies[] = {
        QByteArray(depth, '[') + QByteArray(depth, ']'),
        QByteArray(depth, '['),
        R"({"pageData": )" + QByteArray("{\"a\": ").repeated(depth) + "1" + QByteArray(depth, '}') + "}",
        xmlHead + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>",
        xmlHead + QByteArray("<dict><key>hints</key>").repeated(depth),
        nestedBinaryPlist(depth),
        nestedBinaryPlist(257),
        xmlHead + QByteArray("<array>").repeated(257) + QByteArray("</array>").repeated(257) + "</plist>",
    };
    for (const QByteArray &body : bodies) {
        Outcomes outcomes;
        outcomes.all(body);
        EXPECT_EQ(outcomes.parsed, 0);
    }
    // Nesting up to the largest the guard lets through reaches the reader (which
    // then finds no dictionary) without exhausting the stack.
    const QByteArray accepted[] = {
        nestedBinaryPlist(256),
        xmlHead + QByteArray("<array>").repeated(256) + QByteArray("</array>").repeated(256) + "</plist>",
        xmlHead + QByteArray("<array><array/>").repeated(255) + QByteArray("</array>").repeated(255) + "</plist>",
    };
    for (const QByteArray &body : accepted) {
        try {
            SearchHintsParser::parse(body);
            ADD_FAILURE() << "parsed";
        } catch (const AppStoreClientError &e) {
            EXPECT_EQ(e.message(), "Search hints: body is not a plist dictionary.");
        }
    }
}

namespace {
const QString nestedTooDeeply = "Search hints: The data couldn’t be read because it is nested too deeply.";
const QString unreadable = "Search hints: The data couldn’t be read because it isn’t in the correct format.";
const QString tooLarge = "Search hints: The data couldn’t be read because it is too large.";
const QByteArray xmlHead = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
} // namespace

// XML shapes that hid nesting from a byte-level guard (and then overflowed the
// reader's stack) or kept it busy for many seconds, each a few megabytes, and
// markup inside comments and CDATA that is only text.
TEST(ParserRobustness, HostileXmlHints) {
    constexpr int n = 300000;
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } refused[] = {
        {"closing tags inside comments", xmlHead + QByteArray("<array><!--</array>-->").repeated(n), nestedTooDeeply},
        {"closing tags inside CDATA", xmlHead + QByteArray("<array><![CDATA[</array>]]>").repeated(n),
         nestedTooDeeply},
        {"closing tags inside instructions", xmlHead + QByteArray("<array><?x </array>?>").repeated(n),
         nestedTooDeeply},
        {"NUL inside a tag", xmlHead + QByteArray("<array\0>", 8).repeated(n), unreadable},
        {"tags never closed", xmlHead + QByteArray("<dict ").repeated(n) + "/>", unreadable},
        {"comment never closed", xmlHead + "<dict><!--" + QByteArray("<array>").repeated(n), unreadable},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const auto outcome = hintsOutcome(c.body);
        ASSERT_TRUE(std::holds_alternative<QString>(outcome));
        EXPECT_EQ(std::get<QString>(outcome), c.message);
    }

    const QByteArray quiet = xmlHead + "<!--" + QByteArray("<array>").repeated(n) + "--><dict><key>hints</key><array>" +
                             "<dict><key>term</key><string><![CDATA[</array><dict>]]> &amp; co</string></dict>" +
                             "<dict><key>term</key><string>mood<!-- <array> --></string></dict>" +
                             "</array></dict></plist>";
    EXPECT_EQ(hintsOutcome(quiet), (std::variant<QStringList, QString>(QStringList{"</array><dict> & co", "mood"})));
}

// Binary lists whose references a copying reader would expand without end, or
// that refer outside their table; shared references themselves are fine.
TEST(ParserRobustness, HostileBinaryHints) {
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } refused[] = {
        {"2^40 copies of one string", expandingBinaryPlist(40, 2), tooLarge},
        {"1000^4 copies of one string", expandingBinaryPlist(4, 1000), tooLarge},
        {"an array holding itself", binaryPlist({array({0})}), unreadable},
        {"a cycle through a dictionary",
         binaryPlist({dict({1}, {2}), ascii("hints"), array({3}), dict({1}, {0})}), unreadable},
        {"a reference past the table", binaryPlist({array({1, 7})}), unreadable},
        {"a count past the end", binaryPlist({sized(0xA, 0x7FFFFFFF) + references({0})}), unreadable},
        {"a top object past the table", binaryPlist({ascii("a")}, 3), unreadable},
        {"a string longer than the body", binaryPlist({sized(0x5, 100000) + "abc"}), unreadable},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const auto outcome = hintsOutcome(c.body);
        ASSERT_TRUE(std::holds_alternative<QString>(outcome));
        EXPECT_EQ(std::get<QString>(outcome), c.message);
    }

    // One "term" key object and one hint dictionary referred to from many places.
    const QByteArray shared = binaryPlist({
        dict({1}, {2}),          // 0: {hints: 2}
        ascii("hints"),          // 1
        array({3, 3, 4, 3}),     // 2: the same hint three times
        dict({5}, {6}),          // 3: {term: "habit tracker"}
        dict({5}, {7}),          // 4: {term: "mood"}
        ascii("term"),           // 5
        ascii("habit tracker"),  // 6
        ascii("mood"),           // 7
    });
    EXPECT_EQ(hintsOutcome(shared), (std::variant<QStringList, QString>(
                                        QStringList{"habit tracker", "habit tracker", "mood", "habit tracker"})));
}

// A date text ends at its last digit or zone: a line feed after it is not read
// as the end of the text.
TEST(ParserRobustness, DatesFollowedByALineFeed) {
    const auto page = QJsonDocument::fromJson(R"({"storePlatformData": {"native-search-lockup": {"results": {
        "1": {"name": "a", "artistName": "b", "releaseDate": "2021-06-30\n"},
        "2": {"name": "a", "artistName": "b", "releaseDate": "2021-06-30"}}}}})");
    const auto listings = SearchRankingParser::lockupListings(page.object());
    EXPECT_FALSE(listings.value(1).releaseDate);
    EXPECT_TRUE(listings.value(2).releaseDate);

    const auto lookup = ITunesResultsParser::parse(R"({"resultCount": 2, "results": [
        {"trackId": 1, "trackName": "a", "artistName": "b", "releaseDate": "2019-03-22T07:00:00Z\n"},
        {"trackId": 2, "trackName": "a", "artistName": "b", "releaseDate": "2019-03-22T07:00:00+0200\n"}]})");
    ASSERT_EQ(lookup.size(), 2);
    EXPECT_FALSE(lookup[0].releaseDate);
    EXPECT_FALSE(lookup[1].releaseDate);
}
