/*
 * Checks the filter that decides which words and terms from a listing may become keywords. It
 * covers its fixed word lists, the choice of stop words by storefront language, brand tokens taken
 * from an app name, and when a name counts as a brand. It also covers which words keptWords keeps,
 * which terms rejects refuses and which words are useful. Each filter is built from an app name, a
 * developer and a storefront, and is checked case by case.
 */
#include "KeywordDiscovery/TermFilter.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;
using AppStoreClient::Storefront;
using AppStoreClient::Storefronts::germany;
using AppStoreClient::Storefronts::unitedStates;

// The list sizes are pinned, so adding or removing any entry makes this test fail.
TEST(TermFilterWords, HaveTheirFixedSizes) {
    EXPECT_EQ(TermFilter::englishStopwords().size(), 119);
    EXPECT_EQ(TermFilter::germanStopwords().size(), 95);
    EXPECT_EQ(TermFilter::noiseWords().size(), 13);
    EXPECT_EQ(TermFilter::genericTitleWords().size(), 39);
    EXPECT_TRUE(TermFilter::germanStopwords().contains("f\u00fcr"));
}

TEST(TermFilterLanguage, SelectsTheStopWordsOfTheMarket) {
    // The language is the first non-empty part of the locale before a hyphen, lower-cased. Empty
    // or separator-only locales give "en".
    const std::pair<QString, QString> locales[] = {
        {"de-de", "de"}, {"DE-AT", "de"}, {"en-us", "en"}, {"fr", "fr"}, {"", "en"}, {"--", "en"}, {"-de-ch", "de"},
    };
    for (const auto &[locale, language] : locales)
        EXPECT_EQ(TermFilter::language(locale), language) << locale.toStdString();

    // Removing the German conjunction "und" gives the next kept word, "and", a conjunction break.
    const TermFilter german("Foto Studio", "Lab", germany());
    // stopwords returns the shared list itself, so comparing addresses shows which list was
    // picked.
    EXPECT_EQ(&german.stopwords(), &TermFilter::germanStopwords());
    // German stop words apply; "the" and "and" are ordinary words there.
    EXPECT_EQ(describe(german.keptWords(Word::split("the und and photo"))),
              (QStringList{"the/start", "and/conjunction", "photo/space"}));
    // A storefront with empty remaining fields gets the English list.
    const TermFilter english("Foto Studio", "Lab", Storefront("xx", "", ""));
    EXPECT_EQ(&english.stopwords(), &TermFilter::englishStopwords());
}

TEST(TermFilterBrandTokens, TakeOneOrTwoWordsAfterTheLastSeparator) {
    struct Case {
        QString name;
        QSet<QString> tokens;
    };
    // Tokens come only from the text after the last dash, colon, pipe or em dash. Three or more
    // words there, no separator, a hyphen inside a word, a bare number or "The App" all give no
    // tokens.
    const Case cases[] = {
        {"Keyword Tracker \u2013 Acme", {"acme"}},
        {"Sleep Sounds: Rain & Ocean", {"rain", "ocean"}},
        {"Notes: The App", {}},
        {"Photo Editor - Filters, Effects & Collage", {}},
        {"Acme: Keyword Rank Tracker", {}},
        {"Photo-Editor", {}},
        {"Alpha \u2013 Beta | Gamma", {"gamma"}},
        {"Alpha | Beta \u2014 Gamma Delta", {"gamma", "delta"}},
        {"Calm", {}},
        {"Focus: 2024", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TermFilter::brandTokens(c.name, TermFilter::englishStopwords()), c.tokens) << c.name.toStdString();
}

TEST(TermFilter, KnowsWhenTheNameIsABrand) {
    EXPECT_TRUE(TermFilter("Calm", "Calm.com", unitedStates()).appNameIsBrand());
    EXPECT_TRUE(TermFilter("Photo Editor Pro", "Photo Labs", unitedStates()).appNameIsBrand());
    EXPECT_TRUE(TermFilter("Keyword Tracker \u2013 Acme", "Zed", unitedStates()).appNameIsBrand());
    // Name, developer and developer tokens are all lower-cased, and the developer is split into
    // its words.
    const TermFilter water("Daily Water Reminder", "Acme Apps", unitedStates());
    EXPECT_FALSE(water.appNameIsBrand());
    EXPECT_EQ(water.appName(), "daily water reminder");
    EXPECT_EQ(water.developer(), "acme apps");
    EXPECT_EQ(water.developerTokens(), (QSet<QString>{"acme", "apps"}));
}

TEST(TermFilter, RejectsShortBrandDeveloperAndGenericTerms) {
    const TermFilter water("Daily Water Reminder", "Acme Apps", unitedStates());
    const TermFilter calm("Calm", "Calm.com", unitedStates());
    const TermFilter branded("Keyword Tracker \u2013 Acme", "Zed Labs", unitedStates());
    struct Case {
        const TermFilter *filter;
        QString term;
        bool rejected;
    };
    // Two-character words are rejected but "caf" is kept. A developer token is rejected alone but
    // not inside "acme photo". The whole developer name and the name's brand token are rejected
    // anywhere in a term.
    const Case cases[] = {
        {&water, "ab", true},
        {&water, "caf", false},
        {&water, "notes", true},
        {&water, "planners", true},   // generic in the singular
        {&water, "notes app", false},
        {&water, "daily water reminder", false},
        {&water, "acme apps", true},
        {&water, "best acme apps ever", true},
        {&water, "acme", true},   // a developer token
        {&water, "acme photo", false},
        {&water, "123", false},   // no word: the word tests pass
        {&calm, "calm", true},
        {&calm, "calm sleep", false},
        {&branded, "acme rank", true},   // a name brand token anywhere
        {&branded, "rank acme", true},
        {&branded, "keyword tracker \u2013 acme", true},
        {&branded, "zed", true},
        {&branded, "zed labs", true},
        {&branded, "keyword rank", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.filter->rejects(c.term), c.rejected) << c.term.toStdString();
}

TEST(TermFilter, KeepsWordsAndTellsUsefulOnes) {
    const TermFilter filter("Recipe Box \u2013 Yum", "Acme Labs", unitedStates());
    // Dropping "The" at the start still leaves "photo" at the start. Dropping "App" and "for"
    // between words gives "kids" a hard break.
    EXPECT_EQ(describe(filter.keptWords(Word::split("The Photo App for Kids"))), (QStringList{"photo/start", "kids/hard"}));
    // Brand, developer and short words are dropped; generic title words stay.
    EXPECT_EQ(describe(filter.keptWords(Word::split("Yum recipes by Acme: meal planner & go"))),
              (QStringList{"recipes/start", "meal/hard", "planner/space"}));

    // isUsefulWord is stricter than keptWords: generic words such as "tools" and "planners" are
    // not useful. Neither are stop words, "pro", the brand "yum", the developer token "labs" or
    // short words.
    const std::pair<QString, bool> words[] = {
        {"tools", false}, {"planners", false}, {"the", false}, {"pro", false}, {"yum", false}, {"labs", false},
        {"ab", false},    {"recipe", true},    {"meal", true},
    };
    for (const auto &[word, useful] : words)
        EXPECT_EQ(filter.isUsefulWord(word), useful) << word.toStdString();
}
