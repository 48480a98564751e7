/*
 * Exercises the text helpers that turn competitor App Store listings into keyword material:
 * stopword checks, phrase and word extraction from titles and subtitles, counting repeated
 * description words, rebuilding a comma-joined keyword field within a character limit, and cutting
 * a description to its first lines. It then checks CompetitorDocument, which keeps a listing's
 * texts and brand tokens, filters its words against a TermFilter, and finds the terms two listings
 * share. Listings come from TestListings::listing, and each expected list is written out
 * literally, so its order is part of the behaviour under test.
 */
#include "KeywordDiscovery/CompetitorDocument.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;
using namespace KeywordDiscovery::CompetitorASOExtractor;
using AppStoreClient::Storefronts::unitedStates;
using TestListings::listing;

// Case does not matter, and the list reaches beyond English grammar words: "und" counts, and so do
// "iPad" and "free".
TEST(CompetitorExtractor, CountsStopWordsOfEveryLanguage) {
    for (const char *word : {"The", "F\u00dcR", "iPad", "und", "free"})
        EXPECT_TRUE(isStopword(word)) << word;
    EXPECT_FALSE(isStopword("photo"));
}

// Adjacent word pairs come first in reading order, then single words. Stopwords, the lone letter
// "C" and punctuation such as "&" or ":" drop out and also break a pair, which is why "Vitamin C
// Tracker" yields no phrase. A term met twice, like "photo" in the last case, is listed once.
TEST(CompetitorExtractor, TakesTitleKeywordsPhrasesFirst) {
    const std::pair<QString, QStringList> cases[] = {
        {"Sleep Sounds", {"sleep sounds", "sleep", "sounds"}},
        {"The Best App", {}},
        {"Vitamin C Tracker", {"vitamin", "tracker"}},
        {"Go Kart Racing", {"go kart", "kart racing", "kart", "racing"}},
        {"Photo Editor & Collage Maker", {"photo editor", "collage maker", "photo", "editor", "collage", "maker"}},
        {"Photo and Video: Photo Editor", {"photo editor", "photo", "video", "editor"}},
    };
    for (const auto &[name, keywords] : cases)
        EXPECT_EQ(titleKeywords(name), keywords) << name.toStdString();
    // A missing subtitle and an empty one both give no keywords. A present one follows the title
    // rules, so "and" splits "Relax and Sleep Better" and leaves only "sleep better" as a pair.
    EXPECT_EQ(subtitleKeywords(std::nullopt), QStringList{});
    EXPECT_EQ(subtitleKeywords(QString()), QStringList{});
    EXPECT_EQ(subtitleKeywords(QString("Relax and Sleep Better")), (QStringList{"sleep better", "relax", "sleep", "better"}));
}

TEST(CompetitorExtractor, CountsRepeatedDescriptionWords) {
    // A word must occur at least twice to be counted, so a sentence of distinct words gives
    // nothing, as does a missing description.
    EXPECT_EQ(descriptionKeywords(QString("Every word here occurs once."), 10), QList<TermCount>{});
    EXPECT_EQ(descriptionKeywords(std::nullopt, 10), QList<TermCount>{});
    // Traced: "Photos", "photo" and "photos" fold to "photo" with 3, and "filters"/"filter" give
    // 2. "glass" keeps its double s, and "STATUS status" is counted without regard to case. "The",
    // "and" and the repeated "Free free" are stopwords and vanish. Higher counts come first.
    const QString text = "Photos and photo filters. The filter glass, glass STATUS status; photos! Free free.";
    EXPECT_EQ(descriptionKeywords(text, 10),
              (QList<TermCount>{{"photo", 3}, {"filter", 2}, {"glass", 2}, {"status", 2}}));
    // The second argument caps the list after sorting, so 2 keeps the two most frequent and 0
    // keeps none.
    EXPECT_EQ(descriptionKeywords(text, 2), (QList<TermCount>{{"photo", 3}, {"filter", 2}}));
    EXPECT_EQ(descriptionKeywords(text, 0), QList<TermCount>{});
}

TEST(CompetitorExtractor, ReconstructsTheHiddenKeywordField) {
    // Words of the given terms are taken in order, skipping "budget" (in the name) and "app"
    // (dropped as in "The Best App"). Traced with a limit of 21: "expense,tracker,money" is
    // 7+1+7+1+5 = 21 characters, and adding ",manager" would need 29, so it stops there.
    EXPECT_EQ(reconstructedKeywordField("Budget Planner", std::nullopt, std::nullopt,
                                        {"expense tracker", "budget app", "money manager"}, 21),
              (KeywordField{{"expense", "tracker", "money"}, "expense,tracker,money"}));
    // A limit of 0 leaves both the word list and the text empty.
    EXPECT_EQ(reconstructedKeywordField("Budget Planner", std::nullopt, std::nullopt, {"expense tracker"}, 0),
              KeywordField{});
    // A single word that exactly fills the limit is kept, in the plural form it was given.
    EXPECT_EQ(reconstructedKeywordField("X", std::nullopt, std::nullopt, {"recipes"}, 7),
              (KeywordField{{"recipes"}, "recipes"}));
    // No word twice in singular and plural; no word of the name or subtitle, also in the singular.
    EXPECT_EQ(reconstructedKeywordField("Recipe Books", QString("Meal plans"), QString("Dinner ideas. Dinner tonight."),
                                        {"recipes", "recipe timer", "book", "meal plan", "timers"}, 100),
              (KeywordField{{"timer", "dinner"}, "timer,dinner"}));
}

TEST(CompetitorExtractor, CutsTheDescriptionAboveTheFold) {
    // No description, or zero lines asked for, gives an empty string.
    EXPECT_EQ(aboveTheFold(std::nullopt, 3, 180), QString());
    EXPECT_EQ(aboveTheFold(QString("Line"), 0, 180), QString());
    // Lines of only spaces, tabs or a carriage return are skipped and not counted. A kept line
    // keeps its leading spaces, and the Unicode line separator splits "Second" from "Third". The
    // kept lines are rejoined with plain newlines, and "Fourth" falls outside the three lines.
    EXPECT_EQ(aboveTheFold(QString("  First line\n\n \t \r\nSecond\u2028Third\nFourth"), 3, 180),
              QString("  First line\nSecond\nThird"));
    // Two hundred characters on one line exceed the 180-character cap, so the cut keeps the first
    // 180 and appends one marker character. With a cap of exactly 200 the text comes back
    // unchanged.
    const QString long200 = QString("abcdefghij").repeated(20);
    const QString cut = aboveTheFold(long200, 3, 180);
    EXPECT_EQ(cut, long200.left(180) + QString("\u2026"));
    EXPECT_EQ(aboveTheFold(long200, 3, 200), long200);
}

TEST(CompetitorDocument, KeepsNameSubtitleAndBrandTokens) {
    // The empty subtitle is not kept as a text.
    const CompetitorDocument notes(listing(1, "Notes \u2013 Acme", "Acme", QString("")), TermFilter::englishStopwords());
    EXPECT_EQ(notes.texts, QStringList{"Notes \u2013 Acme"});
    EXPECT_EQ(notes.brandTokens, QSet<QString>{"acme"});
    // With a two-word developer, the brand tokens here are the name's words after the colon, and
    // "sleep" before it is not one.
    const CompetitorDocument labs(listing(2, "Sleep: Rain Ocean", "Acme Labs", QString("Relax")),
                                  TermFilter::englishStopwords());
    EXPECT_EQ(labs.texts, (QStringList{"Sleep: Rain Ocean", "Relax"}));
    EXPECT_EQ(labs.brandTokens, (QSet<QString>{"rain", "ocean"}));   // a developer of two words adds nothing

    // This filter describes a different app. Of the document's first text only "notes" survives,
    // tagged as the start of the text. "acme", the document's brand token, does not appear.
    const TermFilter filter("My Notes", "Zed", unitedStates());
    EXPECT_EQ(describe(notes.filteredWords(filter).value(0)), QStringList{"notes/start"});
    // An empty name with no stopwords yields no filtered words at all.
    EXPECT_TRUE(CompetitorDocument(listing(3, "", "Zed"), {}).filteredWords(filter).isEmpty());
}

TEST(CompetitorDocument, FindsTermsSharedByTwoListings) {
    // Listings 1 and 2 share "meal planner" through a subtitle and a name, so the pair and both
    // its words come back, sorted. "acme" appears in listings 4 and 5 but is not returned, and it
    // is listing 4's brand token.
    const TermFilter filter("Cook Book", "Zed", unitedStates());
    const QList<CompetitorDocument> documents = CompetitorDocument::documents(
        {listing(1, "Recipe Keeper", "Keeper Inc", QString("Meal Planner")),
         listing(2, "Meal Planner & Recipes", "Mealtime Labs", QString("Meal ideas")),
         listing(3, "Grocery List", "Lists Ltd"),
         listing(4, "Notes \u2013 Acme", "Acme"),
         listing(5, "Acme Scanner", "Other Labs")},
        filter.stopwords());
    EXPECT_EQ(CompetitorDocument::sharedTerms(documents, filter), (QStringList{"meal", "meal planner", "planner"}));
    // One document alone can share nothing.
    EXPECT_EQ(CompetitorDocument::sharedTerms(documents.mid(0, 1), filter), QStringList{});
}

TEST(CompetitorDocument, ReadsTheLeadingResultsOfARanking) {
    // App 2 is ranked but has no listing in apps.
    AppStoreClient::SearchRanking ranking;
    ranking.appIDs = {1, 2, 3, 4};
    ranking.apps = {{1, listing(1, "One", "A")}, {3, listing(3, "Three", "C")}, {4, listing(4, "Four", "D")}};
    // The limit counts ranked IDs, not documents. The first three IDs are 1, 2 and 3, and 2 has no
    // listing, so only two documents come back, in ranking order. A zero or negative limit gives
    // none, and a limit past the end gives all three available.
    const auto docs = CompetitorDocument::documents(ranking, 3, {});
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].texts, QStringList{"One"});
    EXPECT_EQ(docs[1].texts, QStringList{"Three"});
    EXPECT_TRUE(CompetitorDocument::documents(ranking, 0, {}).isEmpty());
    EXPECT_TRUE(CompetitorDocument::documents(ranking, -2, {}).isEmpty());
    EXPECT_EQ(CompetitorDocument::documents(ranking, 10, {}).size(), 3);
}
