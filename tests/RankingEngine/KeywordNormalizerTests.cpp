/*
 * Table-driven checks for KeywordNormalizer and KeywordMatching. normalize folds runs of white
 * space into one space, including Unicode line and paragraph separators, NBSP and the ideographic
 * space. It trims the ends, lowercases with full mappings and composes canonically. split cuts
 * text at commas and line ends, normalizes each piece, drops empty pieces and keeps only the first
 * of canonically equal terms. containsAllWords compares the normalized words of a term with a
 * text.
 */
#include "RankingEngine/KeywordNormalizer.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

TEST(KeywordNormalizer, NormalForm) {
    // Each row pairs a raw input with its one expected normal form; the rows hold the edge cases
    // for white space, controls, case and composition.
    const struct { QString input, expected; } cases[] = {
        {"  Photo \t EDITOR\n", "photo editor"},
        {"", ""},
        {" \t\n \n", ""},
        {QString::fromUtf8("Café-Bar!"), QString::fromUtf8("café-bar!")},
        {QString::fromUtf8("photo\u00A0editor"), "photo editor"},
        {QString::fromUtf8("\u0130stanbul"), QString::fromUtf8("i\u0307stanbul")},   // full mapping, not 'i'
        {QString::fromUtf8("STRASSE Stra\u00DFe"), QString::fromUtf8("strasse stra\u00DFe")},
        {QString::fromUtf8("\u039F\u0394\u039F\u03A3"), QString::fromUtf8("\u03BF\u03B4\u03BF\u03C3")},   // no final-sigma context
        {"a\r\nb\u2028c\u3000d", "a b c d"},
        {"\r\nA\v\fB\x1f\rC-9 ", "a b\x1f c-9"},   // ASCII controls that are not white space stay
        // Canonical composition: canonically equal spellings become the same text.
        {QString::fromUtf8("CAFE\u0301 Caf\u00C9 A\u030A \u1100\u1161"),
         QString::fromUtf8("caf\u00E9 caf\u00E9 \u00E5 \uAC00")},
    };
    // The raw input is streamed after a failed expectation so the failing row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(KeywordNormalizer::normalize(c.input), c.expected) << c.input.toStdString();
}

TEST(KeywordNormalizer, BulkSplitting) {
    // Only commas, LF and CR separate terms. A semicolon and the full-width comma stay inside a
    // term, and a tab inside a term becomes a space.
    const struct { QString input; QStringList expected; } cases[] = {
        {"Photo Editor\nphoto  editor, collage ,\n\n, Collage", {"photo editor", "collage"}},
        {"", {}},
        {",,\n,\n", {}},
        {" \t ,x", {"x"}},
        {"a;b", {"a;b"}},
        {QString::fromUtf8("a\tb\uFF0Cc"), {QString::fromUtf8("a b\uFF0Cc")}},
        // Windows and old Mac line ends separate terms like LF does.
        {"alpha\r\nbeta", {"alpha", "beta"}},
        {"alpha\rbeta\r\n", {"alpha", "beta"}},
        // Canonically equal spellings are one term; the first spelling is kept.
        {QString::fromUtf8("caf\u00E9\ncafe\u0301"), {QString::fromUtf8("caf\u00E9")}},
        {QString::fromUtf8("cafe\u0301\ncaf\u00E9"), {QString::fromUtf8("caf\u00E9")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeywordNormalizer::split(c.input), c.expected) << c.input.toStdString();
}

TEST(KeywordMatching, WordsAndCoverage) {
    // words normalizes first and then splits at spaces, so leading, trailing and repeated blanks
    // produce no empty words.
    EXPECT_EQ(KeywordMatching::words(" Photo   Editor "), (QStringList{"photo", "editor"}));
    EXPECT_TRUE(KeywordMatching::words("").isEmpty());

    // A term matches when each of its words is found in the text, in any order; an empty term
    // never matches, so an empty word list does not count as a match.
    const struct { QString term, text; bool expected; } cases[] = {
        {"photo edit", "Photo Editor Plus", true},
        {"plus photo", "Photo Editor Plus", true},
        {"video", "Photo Editor Plus", false},
        {"", "Photo Editor Plus", false},
        {"photo", "", false},
        {QString::fromUtf8("cafe\u0301"), QString::fromUtf8("Caf\u00E9 Finder"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeywordMatching::containsAllWords(c.term, c.text), c.expected) << c.term.toStdString();

    // The text can also be a list of optional fields: a present field can satisfy the term, while
    // a list with only absent fields matches nothing.
    EXPECT_TRUE(KeywordMatching::containsAllWords("snap photo", {QString("Snap Photo"), std::nullopt}));
    EXPECT_FALSE(KeywordMatching::containsAllWords("snap photo", {std::nullopt, std::nullopt}));
}
