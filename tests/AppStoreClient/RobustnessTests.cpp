// Damaged, random and deeply nested answers: every reader either returns a
// value or throws invalidResponse; nothing else escapes and nothing crashes.
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"

#include "TestData.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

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

// A binary property list of `depth` arrays, each holding the next one.
QByteArray nestedBinaryPlist(quint32 depth) {
    QByteArray body("bplist00");
    QList<quint32> offsets;
    for (quint32 i = 0; i < depth; ++i) {
        offsets.append(quint32(body.size()));
        if (i + 1 == depth) {
            body.append(char(0xA0));
        } else {
            body.append(char(0xA1));
            const quint32 ref = qToBigEndian(i + 1);
            body.append(reinterpret_cast<const char *>(&ref), 4);
        }
    }
    const quint64 table = quint64(body.size());
    for (const quint32 offset : offsets) {
        const quint32 big = qToBigEndian(offset);
        body.append(reinterpret_cast<const char *>(&big), 4);
    }
    body.append(QByteArray(6, '\0'));
    body.append(char(4));
    body.append(char(4));
    for (const quint64 value : {quint64(depth), quint64(0), table}) {
        const quint64 big = qToBigEndian(value);
        body.append(reinterpret_cast<const char *>(&big), 8);
    }
    return body;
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
    };
    for (const QByteArray &body : bodies) {
        Outcomes outcomes;
        outcomes.all(body);
        EXPECT_EQ(outcomes.parsed, 0);
    }
    // Nesting up to the largest the guard lets through reaches the reader (which
    // then finds no dictionary) without exhausting the stack.
    const QByteArray accepted[] = {
        nestedBinaryPlist(10000),
        xmlHead + QByteArray("<array>").repeated(256) + QByteArray("</array>").repeated(256) + "</plist>",
        xmlHead + QByteArray("<array><array/>").repeated(256) + QByteArray("</array>").repeated(256) + "</plist>",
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
