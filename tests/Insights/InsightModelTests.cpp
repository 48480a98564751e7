/*
 * Pins down the plain data types behind insights and the text helpers that insight rules apply to
 * names and terms. Each kind maps to a fixed raw string, in the order allInsightKinds() gives. An
 * Insight's id() joins kind, storefront code and terms, but equality compares more than the id
 * does. The text helpers split text into lowercase words, drop a trailing plural "s" under set
 * conditions, and gather the folded words of several terms into one set.
 */
#include "Insights/Insight.h"
#include "Insights/InsightText.h"

#include <gtest/gtest.h>

using namespace Insights;

// Index i of allInsightKinds() must pair with index i of this list, so reordering the kinds
// without updating the list fails.
TEST(InsightKind, RawValuesRoundTripAndRejectOtherSpellings) {
    const QStringList expected{"quickWin",  "easyEntry",  "titleGap",     "noVolume",
                               "marketGap", "momentumUp", "momentumDown", "staleData"};
    ASSERT_EQ(allInsightKinds().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(allInsightKinds()[i]), expected[i]);
        EXPECT_EQ(insightKindFromRawValue(expected[i]), allInsightKinds()[i]);
    }
    // Parsing is exact: another case, an underscore spelling or an empty string yields no kind.
    for (const QString raw : {"QuickWin", "quick_win", ""})
        EXPECT_EQ(insightKindFromRawValue(raw), std::nullopt) << raw.toStdString();
}

TEST(Insight, IdJoinsKindStorefrontAndTermsInOrder) {
    const Insight quick{InsightKind::quickWin, 80, "t", "d", {}, {"photo editor", "camera"}, "de"};
    // Terms keep their given order and are joined by commas without spaces; the three parts are
    // joined by vertical bars.
    EXPECT_EQ(quick.id(), "quickWin|de|photo editor,camera");
    const Insight stale{InsightKind::staleData, 90, "t", "d", {}, {}, std::nullopt};
    // With no storefront and no terms, two fields are empty, so the id ends in two bars.
    EXPECT_EQ(stale.id(), "staleData||");

    Insight swapped = quick;
    swapped.terms = {"camera", "photo editor"};
    EXPECT_NE(swapped, quick);
    EXPECT_NE(swapped.id(), quick.id());

    Insight emptyCode = stale;
    emptyCode.storefrontCode = QString();
    EXPECT_NE(emptyCode, stale);  // absent equals only absent
    // An empty code and no code produce the same id, so id() alone cannot tell these two insights
    // apart.
    EXPECT_EQ(emptyCode.id(), stale.id());
}

TEST(KeywordFact, SuggestionHasNoPositionsAndIsUntracked) {
    const KeywordFact fact = KeywordFact::suggestion("photo", "us", 20, 50, 44);
    // Fields run term, storefront code, position, week-ago position, difficulty, popularity, the
    // last number, then the tracked flag. suggestion() leaves both positions as nullopt and sets
    // the flag to false.
    EXPECT_EQ(fact, (KeywordFact{"photo", "us", std::nullopt, std::nullopt, 20, 50, 44, false}));
}

TEST(AppFacts, ListsKeepOnlyFactsWhoseFlagMatches) {
    const KeywordFact tracked{"a", "us", 1, std::nullopt, {}, {}, {}, true};
    const KeywordFact untracked = KeywordFact::suggestion("b", "us", {}, {}, {});
    // Fields are name, subtitle, storefront codes, keywords, suggestions and last refresh time.
    const AppFacts facts{"App", std::nullopt, {"us"}, {tracked, untracked, tracked},
                         {untracked, tracked}, std::nullopt};
    // Each list is filtered by its own flag, keeping order and repeats: untracked entries in the
    // keyword list and tracked ones in the suggestion list are dropped.
    EXPECT_EQ(facts.trackedKeywords(), (QList<KeywordFact>{tracked, tracked}));
    EXPECT_EQ(facts.untrackedSuggestions(), (QList<KeywordFact>{untracked}));
}

TEST(InsightText, IgnoredWordsAreExactLowerCaseWords) {
    const QSet<QString>& ignored = InsightText::ignoredWords();
    EXPECT_EQ(ignored.size(), 56);
    EXPECT_TRUE(ignored.contains(QStringLiteral("für")));
    // Lookup is case-sensitive, so a word must already be lowercase to match.
    EXPECT_FALSE(ignored.contains(QStringLiteral("Für")));
    EXPECT_TRUE(ignored.contains(QStringLiteral("kostenlos")));
    EXPECT_FALSE(ignored.contains(QStringLiteral("photo")));
}

TEST(InsightText, WordsAreNormalisedPiecesWithDuplicates) {
    // Runs of spaces, tabs and newlines separate words. Empty pieces vanish and each word is
    // lowercased.
    EXPECT_EQ(InsightText::words("  Photo   Editor "), (QStringList{"photo", "editor"}));
    EXPECT_EQ(InsightText::words("Photo\nEditor"), (QStringList{"photo", "editor"}));
    EXPECT_EQ(InsightText::words("go go"), (QStringList{"go", "go"}));
    EXPECT_TRUE(InsightText::words("").isEmpty());
    EXPECT_TRUE(InsightText::words(" \t ").isEmpty());
}

TEST(InsightText, PluralFoldCountsCharactersAndAppliesOnce) {
    const struct {
        QString word;
        QString folded;
    } cases[] = {
        {"apps", "app"},      {"photos", "photo"},   {"notes", "note"},   {"bus", "bus"},
        {"glass", "glass"},   {"status", "status"},  {"analysis", "analysis"},
        {"gps", "gps"},       {"boss", "boss"},      {"bosses", "bosse"}, {"news", "new"},
        {"s", "s"},           {"", ""},
        // Three characters written with four code units stay; four characters fold.
        {QString::fromUtf8("e\u0301ts"), QString::fromUtf8("e\u0301ts")},
        {QString::fromUtf8("e\u0301tes"), QString::fromUtf8("e\u0301te")},
        {QString::fromUtf8("\U0001F1E9\U0001F1EAos"), QString::fromUtf8("\U0001F1E9\U0001F1EAos")},
    };
    // The cases fit this rule: a trailing "s" goes only when the word has at least four
    // user-perceived characters and does not end in "ss", "us" or "is". A letter with a combining
    // accent, or a two-code-point flag, counts as one character, and only one "s" is removed, so
    // "bosses" stops at "bosse".
    for (const auto& c : cases)
        EXPECT_EQ(InsightText::foldPlural(c.word), c.folded) << c.word.toStdString();
}

TEST(InsightText, FoldedWordsUniteAllTerms) {
    EXPECT_EQ(InsightText::foldedWords({"Photo Apps", "apps"}), (QSet<QString>{"photo", "app"}));
    EXPECT_EQ(InsightText::foldedWords({"status bus"}), (QSet<QString>{"status", "bus"}));
    // Only the final "s" is folded, so "classes" becomes "classe", not "class".
    EXPECT_EQ(InsightText::foldedWords({"classes"}), (QSet<QString>{"classe"}));
    EXPECT_TRUE(InsightText::foldedWords({}).isEmpty());
    // Empty or blank terms add no words.
    EXPECT_TRUE(InsightText::foldedWords({"", "  "}).isEmpty());
}
