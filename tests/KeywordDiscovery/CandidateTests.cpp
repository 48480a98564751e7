/*
 * Checks the KeywordDiscovery candidate type: the score function, which rates a term from its
 * sources, autocomplete rank and words; the word count; the brand-like test; the make factory;
 * equality and hashing; and JSON coding in both directions. The short source aliases keep the
 * tables readable. The json helper parses literal text into an object for the decoding cases.
 */
#include "KeywordDiscovery/KeywordCandidate.h"

#include "Printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace KeywordDiscovery;

namespace {

constexpr auto title = CandidateSource::title;
constexpr auto description = CandidateSource::description;
constexpr auto autocomplete = CandidateSource::autocomplete;
constexpr auto competitorTitle = CandidateSource::competitorTitle;

QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

TEST(CandidateScore, FollowsTheRuleForSourcesRanksAndWords) {
    struct Case {
        QString term;
        CandidateSources sources;
        std::optional<qint64> rank;
        double score;
    };
    // The table fits these parts: title 4, description 1, autocomplete 2, competitorTitle 2.75,
    // and 1.5 off when description is the only source. A rank adds 1 minus 0.1 per place, and rank
    // 12 adds nothing. Two words add 0.5, and a single word of four characters or fewer loses 1.
    // So the first case is 4 + 2 + 0.9 + 0.5 = 7.4, and "cat" from the description is 1 − 1.5 − 1
    // = −1.5.
    const Case cases[] = {
        {"photo editor", {title, autocomplete}, 1, 7.4},
        {"photo editor", {title, autocomplete}, 12, 6.5},
        {"photo editor", {autocomplete}, 2, 3.3},
        {"photo editor", {autocomplete}, 0, 3.5},            // ranks below 1 are not clamped
        {"photo editor", {title}, 4, 4.5},                   // a rank counts only with autocomplete
        {"cat", {description}, std::nullopt, -1.5},
        {"puzzle", {description}, std::nullopt, -0.5},
        {"puzzle", {description, autocomplete}, std::nullopt, 3},
        {"cats", {}, std::nullopt, -1},
        {"", {competitorTitle}, std::nullopt, 2.75},           // no word: the plain sum
        {"   ", {title, description}, std::nullopt, 5},
        {"photo  editor", {title}, std::nullopt, 4.5},       // two blanks, two words
        {"photo\teditor", {title}, std::nullopt, 4},          // a tab joins: one long word
        {"caf\u00e9", {title}, std::nullopt, 3},               // four characters
        {"photo editor", {title, description, autocomplete, competitorTitle}, 1, 10.65 + 0.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(score(c.term, c.sources, c.rank), c.score) << c.term.toStdString();
}

TEST(CandidateWords, CountOnlyBlankSeparatedPieces) {
    // Only the plain space separates words. Tab and no-break space join, and leading, trailing or
    // repeated spaces add no word.
    EXPECT_EQ(KeywordCandidate::wordCount("photo  editor"), 2);
    EXPECT_EQ(KeywordCandidate::wordCount(" photo editor app "), 3);
    EXPECT_EQ(KeywordCandidate::wordCount("photo\teditor"), 1);
    EXPECT_EQ(KeywordCandidate::wordCount("photo\u00a0editor"), 1);
    EXPECT_EQ(KeywordCandidate::wordCount("  "), 0);
}

TEST(CandidateBrandTest, FlagsSeparatorsLongTermsNumbersAndBrandTokens) {
    struct Case {
        QString term;
        bool brandLike;
    };
    // Brand-like terms in the table contain one of: a colon, pipe or middle dot; a hyphen, dash or
    // ampersand standing between blanks; a number word such as "10", "4x4" or "½" (but not "4k");
    // or five or more words. Empty, blank and one- or two-letter terms are not brand-like.
    const Case cases[] = {
        {"notes: daily planner", true}, {"tom & jerry", true}, {"to-do list", false}, {"a - b", true},
        {"Photo | Editor", true}, {"photo|editor", true}, {"photo \u2013 editor", true}, {"photo\u2013editor", false},
        {"photo \u2014 editor", true}, {"photo\u30fbeditor", true}, {"top 10 games", true}, {"2048", true},
        {"4x4 offroad", true}, {"1080x1920 wallpaper", true}, {"10\u00d710 grid", true}, {"\u00bd marathon", true},
        {"4k video", false}, {"x", false}, {"xx", false}, {"one two three four five", true},
        {"one two three four", false}, {"", false}, {"  \t ", false}, {"  TOP   10  ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isBrandLike(c.term, {}), c.brandLike) << c.term.toStdString();

    // Only the first word is compared with the brand tokens.
    EXPECT_TRUE(isBrandLike("acme notes", {"acme"}));
    EXPECT_TRUE(isBrandLike("Acme  Notes", {"acme"}));
    EXPECT_FALSE(isBrandLike("notes acme", {"acme"}));
}

TEST(Candidate, BuildsWithTheBrandTestAndComparesAllFields) {
    const KeywordCandidate made = KeywordCandidate::make("acme notes", {title}, std::nullopt, 1.5, {"acme"});
    EXPECT_TRUE(made.isBrandLike);
    EXPECT_EQ(made.score, 1.5);   // stored, not recomputed
    EXPECT_EQ(made.id(), "acme notes");

    // Equality covers every field and treats sources as a set, so insertion order changes neither
    // equality nor the hash. The id is only the term, so a different score keeps it. Zero and
    // negative zero scores compare and hash alike.
    KeywordCandidate a{"photo editor", {}, 3, 4.0, false};
    KeywordCandidate b = a;
    for (const CandidateSource s : {title, autocomplete, competitorTitle})
        a.sources.insert(s);
    for (const CandidateSource s : {competitorTitle, autocomplete, title})
        b.sources.insert(s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    KeywordCandidate other = a;
    other.score = 4.5;
    EXPECT_NE(a, other);
    EXPECT_EQ(a.id(), other.id());
    other = a;
    other.autocompleteRank.reset();
    EXPECT_NE(a, other);
    KeywordCandidate zero{"x", {}, std::nullopt, 0.0, false}, negativeZero{"x", {}, std::nullopt, -0.0, false};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
}

TEST(CandidateCoding, WritesTheFieldsAndReadsLeniently) {
    const KeywordCandidate editor{"photo editor", {title}, std::nullopt, 4.5, false};
    // The keys come out in sorted order, as QJsonObject keeps them. autocompleteRank is left out
    // when absent, and sources are written as an array of names; reading back yields an equal
    // candidate.
    const QJsonObject written = editor.toJson();
    EXPECT_EQ(written.keys(), (QStringList{"isBrandLike", "score", "sources", "term"}));
    EXPECT_EQ(written.value("sources").toArray(), QJsonArray{"title"});
    EXPECT_EQ(KeywordCandidate::fromJson(written), editor);

    const KeywordCandidate ranked{"tom & jerry", {autocomplete, competitorTitle}, 3, 5.65, true};
    EXPECT_EQ(ranked.toJson().value("autocompleteRank").toInteger(), 3);
    EXPECT_EQ(KeywordCandidate::fromJson(ranked.toJson()), ranked);

    // Only the term is required; sources, rank and score default to empty, absent and 0.
    EXPECT_EQ(KeywordCandidate::fromJson(json(R"({"term": "x"})")), (KeywordCandidate{"x", {}, std::nullopt, 0, false}));
    // Null counts as missing; a missing flag is the brand test without tokens.
    EXPECT_EQ(KeywordCandidate::fromJson(
                  json(R"({"term": "tom & jerry", "sources": null, "autocompleteRank": null, "score": null})")),
              (KeywordCandidate{"tom & jerry", {}, std::nullopt, 0, true}));
}

TEST(CandidateCoding, RejectsMissingTermsWrongTypesAndUnknownSources) {
    // Each text breaks one rule. The term must be a present, non-null string, sources an array of
    // known names, score a number, the rank an integer and the flag a boolean. Every failure
    // returns nullopt and fills the error text.
    const char *broken[] = {
        R"({"sources": ["title"]})",
        R"({"term": null})",
        R"({"term": 7})",
        R"({"term": "x", "sources": ["search"]})",
        R"({"term": "x", "sources": "title"})",
        R"({"term": "x", "score": "4"})",
        R"({"term": "x", "autocompleteRank": 2.5})",
        R"({"term": "x", "isBrandLike": 1})",
    };
    for (const char *text : broken) {
        QString error;
        EXPECT_EQ(KeywordCandidate::fromJson(json(text), &error), std::nullopt) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Source names match case-sensitively.
    EXPECT_EQ(candidateSource("Title"), std::nullopt);
    EXPECT_EQ(candidateSource("competitorTitle"), competitorTitle);
}
