/*
 * Checks the Platform::Text helpers on Unicode cases where one scalar, UTF-16 unit or byte does
 * not stand for one character. It covers full one-to-many case mappings, canonical equivalence,
 * ordering by scalar value instead of by UTF-16 unit, and counting and cutting by grapheme
 * cluster.
 */
#include "Platform/Text.h"

#include <gtest/gtest.h>

using namespace Platform::Text;

TEST(Text, FullCaseMappingsPerScalar) {
    // Full lowercasing of U+0130 gives two scalars, 'i' plus a combining dot above, so the result
    // is longer than the input.
    EXPECT_EQ(lowercasedFull(QString::fromUtf8("\u0130")), QString::fromUtf8("i\u0307"));
    // Full uppercasing turns ß into SS, so six characters become seven.
    EXPECT_EQ(uppercasedFull(QString::fromUtf8("stra\u00DFe")), "STRASSE");
    EXPECT_EQ(lowercasedFull("DE"), "de");
    EXPECT_EQ(lowercasedFull(QString::fromUtf8("\U0001D400")), QString::fromUtf8("\U0001D400"));   // no mapping: unchanged
}

TEST(Text, CanonicalEqualityAndScalarOrder) {
    EXPECT_TRUE(canonicallyEqual(QString::fromUtf8("\u00E9"), QString::fromUtf8("e\u0301")));
    EXPECT_FALSE(canonicallyEqual("e", QString::fromUtf8("\u00E9")));
    EXPECT_LT(compareScalarOrder("B", "a"), 0);                                                  // case-sensitive
    EXPECT_EQ(compareScalarOrder(QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00E9")), 0);
    // A supplementary scalar sorts after U+FF21 although its UTF-16 units are smaller.
    EXPECT_LT(compareScalarOrder(QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600")), 0);
    EXPECT_LT(compareScalarOrder("ab", "abc"), 0);
}

TEST(Text, GraphemeClusters) {
    // Two regional indicators form one flag cluster, although they take four UTF-16 units.
    EXPECT_EQ(graphemeCount(QString::fromUtf8("\U0001F1E9\U0001F1EA")), 1);          // flag
    EXPECT_EQ(graphemeCount(QString::fromUtf8("e\u0301x")), 2);
    EXPECT_EQ(graphemeCount(QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")), 1);
    EXPECT_EQ(graphemeCount(""), 0);
    // CR LF is a single cluster, so a, CR LF and b count as 3.
    EXPECT_EQ(graphemeCount("a\r\nb"), 3);
    // The count is in clusters, so 2 keeps the whole flag plus 'a'.
    EXPECT_EQ(leftGraphemes(QString::fromUtf8("\U0001F1E9\U0001F1EAabc"), 2), QString::fromUtf8("\U0001F1E9\U0001F1EAa"));
}
