// The keyword text functions: pure tables.
#include "Vemra/Discovery/KeywordText.h"

#include <gtest/gtest.h>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;

namespace {

// Keeps the candidates' order, so every expectation built on it also checks the order the
// functions return.
QStringList termsOf(const QList<KeywordDiscovery::KeywordCandidate> &candidates) {
    QStringList out;
    for (const auto &c : candidates)
        out << c.term;
    return out;
}

} // namespace

// Each case shows words lowercased and cut at anything not a letter or number. "pro" and "app" are
// dropped although three letters long, as is "für", so the stop-word list must catch them.
TEST(KeywordText, WordsAreRunsOfLettersAndNumbersOfThreeOrMoreThatAreNoStopWords) {
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {"Photo Editor: Pro-Filters & more!", {"photo", "editor", "filters", "more"}},
        {"", {}},
        {"to do app", {}},
        {"iPhone 15 Pro Max", {"iphone", "max"}},
        {"2048 Puzzle", {"2048", "puzzle"}},
        {"Don't Starve", {"don", "starve"}},
        {"Caf\u00e9 F\u00fcr Dich", {"caf\u00e9", "dich"}},
        {"Cafe\u0301 fu\u0308r dich", {"caf\u00e9", "dich"}},   // decomposed accents: the same words
        {"  Budget\n\tPlanner  budget ", {"budget", "planner", "budget"}},
        {"Apple TV iOS", {"apple", "ios"}},
        {"\u0661\u0662\u0663 \u4e16\u754c\u5730\u56fe", {"\u0661\u0662\u0663", "\u4e16\u754c\u5730\u56fe"}},
        {"Flags \U0001F1FA\U0001F1F8 travel", {"flags", "travel"}},
    };
    // Streams the input text after a failed check, so the failing case can be told apart from the
    // others.
    for (const auto &c : cases)
        EXPECT_EQ(KeywordText::words(c.text), c.words) << c.text.toStdString();
    // Pins the stop-word count, so adding or removing one fails here even if no case above uses
    // it.
    EXPECT_EQ(KeywordText::stopwords().size(), 22);
}

// A phrase is a kept word or two kept words next to each other, never across "-", "&", "|" or ":".
// So "Tom & Jerry" gives no "tom jerry", while dropped stop words leave "photo" and "day"
// neighbours.
TEST(KeywordText, PhrasesStayInsideTheirSegment) {
    const struct {
        QString text;
        QStringList phrases;
    } cases[] = {
        {"Budget Planner - Expense Tracker & Bills",
         {"budget", "planner", "budget planner", "expense", "tracker", "expense tracker", "bills"}},
        {"Puzzle", {"puzzle"}},
        {"Tom & Jerry", {"tom", "jerry"}},
        {"Best Photo of the Day", {"photo", "day", "photo day"}},   // neighbours after dropping short and stop words
        {"Notes | To Do | Lists: Daily", {"notes", "lists", "daily"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeywordText::phrases(c.text), c.phrases) << c.text.toStdString();
}

// The developer's words are always tokens, with "Inc." losing its dot. A name segment counts only
// when it is one word: "Acme" before the dash, "Snapseed" and "Pixelmator" between separators, but
// not the three-word "Photo Editor Deluxe".
TEST(KeywordText, BrandTokensAreTheDevelopersWordsAndOneWordNameSegments) {
    EXPECT_EQ(KeywordText::brandTokens("Acme \u2013 Photo Editor", "Acme Labs Inc."),
              (QSet<QString>{"acme", "labs", "inc"}));
    EXPECT_EQ(KeywordText::brandTokens("Photo Editor Deluxe", "Lumen Labs"), (QSet<QString>{"lumen", "labs"}));
    EXPECT_EQ(KeywordText::brandTokens("Snapseed: Photo Editor | Pixelmator", "Google"),
              (QSet<QString>{"google", "snapseed", "pixelmator"}));
    EXPECT_EQ(KeywordText::brandTokens("Tom & Jerry", ""), QSet<QString>{});   // "&" does not cut names
}

// Ten identical titles give three phrases, returned in alphabetical order, each with the same
// source and a fixed score of 3.25.
TEST(KeywordText, TitleCandidatesAreSharedPhrasesOrOnesNamingTheTerm) {
    const QStringList tenEditors(10, "Photo Editor");
    const auto ten = KeywordText::titleCandidates(tenEditors, "selfie", "Lumo");
    EXPECT_EQ(termsOf(ten), (QStringList{"editor", "photo", "photo editor"}));
    for (const auto &c : ten) {
        EXPECT_EQ(c.sources, KeywordDiscovery::CandidateSources{CandidateSource::competitorTitle});
        EXPECT_EQ(c.score, 3.25);
        EXPECT_FALSE(c.autocompleteRank);
    }

    // "keeper", "recipe" and "recipe keeper" are shared by two titles, and "meal" and "meal prep"
    // contain the term. "prep" and "dinner ideas" appear in only one title and do not name the
    // term, so they are left out.
    const QStringList titles{"Recipe Keeper", "Recipe Keeper Plus", "Dinner Ideas", "Meal Prep Kitchen"};
    EXPECT_EQ(termsOf(KeywordText::titleCandidates(titles, "meal", "Lumo")),
              (QStringList{"keeper", "meal", "meal prep", "recipe", "recipe keeper"}));
    // A phrase with a word of the app's own name never comes back.
    EXPECT_EQ(termsOf(KeywordText::titleCandidates(titles, "meal", "Recipe Box")),
              (QStringList{"keeper", "meal", "meal prep"}));
    EXPECT_TRUE(KeywordText::titleCandidates({}, "meal", "Lumo").isEmpty());
    EXPECT_TRUE(KeywordText::titleCandidates({"Dinner Ideas", "Recipe Keeper"}, "yoga", "Lumo").isEmpty());
    // Brand-like phrases come flagged.
    const auto numbered = KeywordText::titleCandidates({"Puzzle 2048", "2048 Classic"}, "x", "Lumo");
    // "2048" is shared by both titles, while "puzzle" and "classic" appear in one title each.
    ASSERT_EQ(termsOf(numbered), QStringList{"2048"});
    EXPECT_TRUE(numbered.front().isBrandLike);
}

// The seed's head is "budget". The new words are "expense", "tracker" and "photography"; the
// second "expense" and the seed word "budget" add nothing. Three words make six pairs, which stays
// under the limit of 8.
TEST(KeywordText, CombinationsPairTheSeedsHeadWithNewWordsBothWays) {
    const auto pairs = KeywordText::combinations("budget planner", {"expense tracker", "Budget Expense", "photography"},
                                                 {"lumo"}, 8);
    EXPECT_EQ(termsOf(pairs), (QStringList{"budget expense", "expense budget", "budget tracker", "tracker budget",
                                           "budget photography", "photography budget"}));
    for (const auto &c : pairs) {
        EXPECT_TRUE(c.sources.isEmpty());
        EXPECT_EQ(c.score, 1.0);
    }
    // Excluded and seed words never pair; "photo" and "photography" contain each other.
    EXPECT_TRUE(KeywordText::combinations("photo", {"lumo photography photo"}, {"lumo"}, 8).isEmpty());
    // Neither "to" nor "do" survives as a word, so the seed has no head and nothing pairs.
    EXPECT_TRUE(KeywordText::combinations("to do", {"budget"}, {}, 8).isEmpty());
    // Pairs come whole: an odd limit can end one above it.
    EXPECT_EQ(KeywordText::combinations("budget", {"alpha beta gamma"}, {}, 3).size(), 4);
    // Five words could make ten terms, but the even limit of 8 ends after exactly four pairs.
    EXPECT_EQ(KeywordText::combinations("budget", {"alpha beta gamma delta epsilon"}, {}, 8).size(), 8);
}
