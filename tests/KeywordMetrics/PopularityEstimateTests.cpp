/*
 * Checks PopularityEstimate, which derives the search prefixes for a term and scores the term by
 * where it appears among the hints returned for those prefixes.
 */
#include "KeywordMetrics/PopularityEstimate.h"

#include <gtest/gtest.h>

using namespace KeywordMetrics;

TEST(PopularityEstimate, Prefixes) {
    // Terms are lowercased, their whitespace collapsed and their characters composed canonically;
    // the first prefix is the first word, and for longer terms the second is every word but the
    // last plus the last word's first two user-perceived characters.
    const std::pair<QString, QStringList> cases[] = {
        {"Photo", {"photo"}},
        {"photo editor", {"photo", "photo ed"}},
        {"best  Photo Editor", {"best", "best photo ed"}},
        {"to do list", {"to", "to do li"}},
        {"a b", {"a", "a b"}},
        {"  \t ", {}},
        {"", {}},
        // Two user-perceived characters, not two code units; terms in canonical composition.
        {QString::fromUtf8("cafe\u0301 e\u0301te\u0301"), {QString::fromUtf8("caf\u00E9"), QString::fromUtf8("caf\u00E9 \u00E9t")}},
        {QString::fromUtf8("q\u0301 x\u0301q\u0301z"), {QString::fromUtf8("q\u0301"), QString::fromUtf8("q\u0301 x\u0301q\u0301")}},
        {QString::fromUtf8("love \U0001F600\U0001F601\U0001F602"), {"love", QString::fromUtf8("love \U0001F600\U0001F601")}},
    };
    for (const auto &[term, expected] : cases)
        EXPECT_EQ(PopularityEstimate::prefixes(term), expected) << term.toStdString();
}

TEST(PopularityEstimate, ScoreTable) {
    auto filler = [](int count) {
        QStringList hints;
        for (int i = 0; i < count; ++i)
            hints << QStringLiteral("other %1").arg(i);
        return hints;
    };
    struct Case {
        const char *name;
        QString term;
        QHash<QString, QStringList> hints;
        int expected;
    };
    // In the first prefix's list, index 0 scores 100 and each later index 8 less, down to a floor
    // of 40; the second list starts at 60 and floors at 20, and any match in the first list wins
    // over one in the second. A hint that only begins with the term, such as "photos", scores 15.
    // Hints compare after case, spacing and canonical normalisation, keys must equal the prefix
    // exactly, and no match scores 5.
    const Case cases[] = {
        {"blank term", "   ", {{"", {""}}}, 5},
        {"first list index 0", "photo", {{"photo", {"photo"}}}, 100},
        {"first list index 1", "Photo", {{"photo", {"photo editor", "Photo", "photos"}}}, 92},
        {"first list index 7", "photo editor", {{"photo", filler(7) << "photo editor"}}, 44},
        {"first list index 12 floors at 40", "photo editor", {{"photo", filler(12) << "photo editor"}}, 40},
        {"second list index 0", "photo editor", {{"photo", {"photos"}}, {"photo ed", {"photo editor"}}}, 60},
        {"second list index 9 floors at 20", "photo editor", {{"photo ed", filler(9) << "photo editor"}}, 20},
        {"first list wins over an earlier second", "photo editor",
         {{"photo", filler(10) << "photo editor"}, {"photo ed", {"photo editor"}}}, 40},
        {"partial hit", "photo", {{"photo", {"photo editor pro"}}}, 15},
        {"plural counts as partial", "photo", {{"photo", {"photos"}}}, 15},
        {"partial hit in second list", "photo editor", {{"photo", {"video"}}, {"photo ed", {"photo editors"}}}, 15},
        {"case and spacing", "photo editor", {{"photo", {"Photo  Editor "}}}, 100},
        {"canonically equal", QString::fromUtf8("caf\u00e9"), {{QString::fromUtf8("caf\u00e9"), {QString::fromUtf8("cafe\u0301")}}}, 100},
        {"twice in a list: lower index", "photo", {{"photo", {"x", "photo", "y", "photo"}}}, 92},
        {"no entries", "photo editor", {}, 5},
        {"other keys only", "photo editor", {{"Photo", {"photo editor"}}, {"video", {"photo editor"}}}, 5},
        {"never offered", "photo editor", {{"photo", {"video"}}, {"photo ed", {"photo"}}}, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopularityEstimate::score(c.term, c.hints), c.expected) << c.name;
}
