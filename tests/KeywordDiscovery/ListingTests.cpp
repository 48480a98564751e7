// The listing vocabulary and seed extraction.
#include "KeywordDiscovery/ListingVocabulary.h"
#include "KeywordDiscovery/SeedExtractor.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;
using AppStoreClient::AppSummary;
using AppStoreClient::Storefronts::unitedStates;
using TestListings::listing;

// "Recipe Box" keeps both of its words and the two-word phrase. "The Best App" keeps no word after
// filtering, so its vocabulary is empty.
TEST(ListingVocabulary, HoldsUsefulSingularWordsAndPhrasesOfNamesAndSubtitles) {
    const AppSummary box = listing(1, "Recipe Box", "Zed");
    Vocabulary vocabulary = KeywordDiscovery::vocabulary(box, {}, TermFilter(box.name, box.developer, unitedStates()));
    EXPECT_EQ(vocabulary, (Vocabulary{{"recipe", "box"}, {"recipe box"}}));

    const AppSummary noise = listing(2, "The Best App", "Zed");
    EXPECT_EQ(KeywordDiscovery::vocabulary(noise, {}, TermFilter(noise.name, noise.developer, unitedStates())),
              Vocabulary{});

    // Own brand and developer tokens stay out, and so do the competitors' brand tokens.
    const AppSummary sleep = listing(3, "Sleep Sounds: Rain & Ocean", "Acme Labs", QString("Calm Acme nights"));
    // The second competitor has an empty subtitle rather than none. The expected phrases leave out
    // "cookpad recipes", the phrase that holds its developer's name.
    const QList<AppSummary> competitors{listing(4, "Meal Planner \u2013 Yummly", "Yum Inc"),
                                        listing(5, "Cookpad Recipes", "Cookpad", QString("")),
                                        listing(6, "Photo Editor & Collage", "Pixel Labs")};
    // None of these show up in the expected sets: the own name's brand tokens "rain" and "ocean"
    // after the colon, the developer token "acme" from the subtitle, and the brand "yummly" after
    // the dash.
    vocabulary = KeywordDiscovery::vocabulary(sleep, competitors, TermFilter(sleep.name, sleep.developer, unitedStates()));
    // Words are folded to the singular ("sounds" to "sound", "nights" to "night"), while "planner"
    // and "editor" do not appear as words at all.
    EXPECT_EQ(vocabulary.words, (QSet<QString>{"sleep", "sound", "calm", "night", "meal", "recipe", "photo", "collage"}));
    // Phrases keep their plural spelling. "photo collage" comes from bridging the "&" in "Photo
    // Editor & Collage".
    EXPECT_EQ(vocabulary.phrases, (QSet<QString>{"sleep sounds", "meal planner", "photo editor", "photo collage"}));
}

TEST(ListingVocabulary, SharesAWordInTheSingular) {
    const AppSummary app = listing(1, "Kitchen Helper", "Zed");
    const Vocabulary vocabulary = KeywordDiscovery::vocabulary(
        app, {listing(2, "Recipes & Meal Planner", "Other Labs")}, TermFilter(app.name, app.developer, unitedStates()));
    EXPECT_TRUE(vocabulary.words.contains("recipe"));
    EXPECT_TRUE(vocabulary.phrases.contains("meal planner"));
    EXPECT_FALSE(vocabulary.words.contains("planner"));   // a generic title word
    // Matching ignores case and folds to the singular, so "easy recipes" and "Recipe Box" both
    // share "recipe".
    EXPECT_TRUE(sharesWord("easy recipes", vocabulary.words));
    EXPECT_TRUE(sharesWord("Recipe Box", vocabulary.words));
    EXPECT_FALSE(sharesWord("easy planner", vocabulary.words));
    // A word must match whole, so "ox" is not found inside "box". Empty text or an empty word set
    // never shares.
    EXPECT_FALSE(sharesWord("go ox", vocabulary.words));
    EXPECT_FALSE(sharesWord("", vocabulary.words));
    EXPECT_FALSE(sharesWord("recipe", {}));
}

TEST(SeedExtractor, PutsOwnPhrasesFirstThenRankedTerms) {
    const auto seeds = [](int limit) {
        return SeedExtractor::seeds("Sleep Sounds Machine", QString("White Noise Generator"),
                                    QString("Relax, relax and relax."), "Zed", {}, {}, unitedStates(), limit);
    };
    // The name's phrases come first, then the subtitle's phrases, then the ranked single words.
    // Only eleven seeds exist, so a limit of 20 returns them all.
    EXPECT_EQ(seeds(20), (QStringList{"sleep sounds", "sounds machine", "white noise", "noise generator", "machine",
                                      "relax", "sleep", "sounds", "generator", "noise", "white"}));
    // A smaller limit drops seeds from the end. A limit of zero or below gives none.
    EXPECT_EQ(seeds(3), (QStringList{"sleep sounds", "sounds machine", "white noise"}));
    EXPECT_TRUE(seeds(0).isEmpty());
    EXPECT_TRUE(seeds(-1).isEmpty());
    // A phrase met twice is taken once.
    EXPECT_EQ(SeedExtractor::seeds("Photo Editor", QString("photo  editor"), std::nullopt, "Zed", {}, {},
                                   unitedStates(), 2),
              (QStringList{"photo editor", "photo"}));
}

TEST(SeedExtractor, SkipsWhatTheFilterRejects) {
    // The one-word name is a brand; "daily" is generic.
    EXPECT_EQ(SeedExtractor::seeds("Calm", std::nullopt, QString("Calm meditation. Meditation daily."), "Zed", {},
                                   {}, unitedStates(), 5),
              QStringList{"meditation"});
    // The phrase "water tracker" is kept, but "tracker" alone is missing from the expected seeds.
    EXPECT_EQ(SeedExtractor::seeds("Water Tracker", std::nullopt, std::nullopt, "Zed", {}, {}, unitedStates(), 5),
              (QStringList{"water tracker", "water"}));
    // With developer "Acme", the dash's brand token "zen", the developer token and the generic
    // "notes" leave no seed.
    EXPECT_TRUE(SeedExtractor::seeds("Acme Notes \u2013 Zen", std::nullopt, std::nullopt, "Acme", {}, {}, unitedStates(), 5)
                    .isEmpty());
}

TEST(SeedExtractor, RanksWordsByWeightedSourcesUnderTheirOwnSurfaceForm) {
    const TermFilter filter("Recipe Box", "Zed", unitedStates());
    const auto ranked = [&](const QString &title, std::optional<QString> description, QStringList genres,
                            QList<AppSummary> competitors) {
        // The lambda passes the kept words of the given title as the own-name words. Every call
        // reuses the one filter built for "Recipe Box" by "Zed".
        return SeedExtractor::rankedTerms(filter.keptWords(Word::split(title)), {}, description, genres, competitors,
                                          filter);
    };
    // The own name's spelling "recipe" is kept even though the description uses "recipes" twice.
    EXPECT_EQ(ranked("Recipe Box", QString("Your recipes, our recipes."), {}, {}), (QStringList{"recipe", "box"}));
    // Two competitors with one phrase each: 4.0 for the phrase and its words.
    EXPECT_EQ(ranked("", std::nullopt, {}, {listing(1, "Meal Prep", "A B"), listing(2, "Meal Prep Guide", "C D")}),
              (QStringList{"meal", "meal prep", "prep", "guide", "prep guide"}));
    EXPECT_EQ(ranked("", std::nullopt, {}, {listing(1, "Yoga Flow", "A B", QString("Yoga at home"))}),
              (QStringList{"yoga", "flow", "home", "yoga flow"}));
    // The more frequent surface form wins among words met outside the own name.
    EXPECT_EQ(ranked("", QString("Sudoku puzzles and puzzles, a puzzle"), {}, {}),
              (QStringList{"puzzles", "sudoku"}));
    // The fifth argument of listing is the description, so "chess" counts from both the
    // competitor's name and its description.
    EXPECT_EQ(ranked("", std::nullopt, {}, {listing(1, "Chess", "A B", std::nullopt, QString("Chess chess openings"))}),
              (QStringList{"chess", "openings"}));
    // Genres score half, generic ones not at all; short, stop and noise words never.
    EXPECT_EQ(ranked("", std::nullopt, {"Photo & Video", "Tools", "Notes"}, {}), (QStringList{"photo", "video"}));
    // In the last case, "lorem " repeated 200 times is exactly 1200 characters. "zebra" therefore
    // starts at index 1200 and is not counted.
    EXPECT_EQ(ranked("", QString("an app for the go pro"), {}, {}), QStringList{});
    // Only the first 1200 characters of a description count.
    EXPECT_EQ(ranked("", QString("lorem ").repeated(200) + "zebra zebra", {}, {}), QStringList{"lorem"});
}
