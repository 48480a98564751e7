/*
 * Tests KeywordFilter's matching on two kinds of rows: KeywordRow from the tracking list, and the
 * local Suggestion struct for research rows. It also covers matchesMetrics, isActive and
 * hiddenCounts, which splits hidden rows into two counts. Text, market, word count, rank and
 * metric bounds apply to both kinds of rows. Source, brand-like and competitor-gap switches affect
 * only research rows, and any criterion other than the market makes the filter active.
 */
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordRow.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using WordCount = KeywordFilter::WordCount;

namespace {

// A row of the research table as the filter reads it (the research views have their own).
struct Evidence {
    // The own app's position among the rival evidence; the gap switch accepts only evidence with
    // no own position.
    std::optional<int> own;
};
// The defaults describe an unanalysed, unmeasured "us" suggestion with no sources that is not
// brand-like, so each case changes only what it tests.
struct Suggestion {
    QString storefrontCode = "us";
    QString term = "habit tracker";
    int wordCount = 2;
    std::optional<int> popularity;
    std::optional<int> difficulty;
    std::optional<int> opportunity;
    QList<CandidateSource> sources;
    bool isBrandLike = false;
    std::optional<Evidence> rivals;
    bool isAnalyzed = false;
    std::optional<int> position;
};

// wordCount counts blank-separated words and skips empty pieces, so doubled blanks do not add
// words.
KeywordRow row(const QString &term, std::optional<qint64> position = std::nullopt, const QString &code = "us") {
    KeywordRow row;
    row.term = term;
    row.storefrontCode = code;
    row.position = position;
    row.wordCount = term.split(' ', Qt::SkipEmptyParts).size();
    return row;
}

// Builds a default filter with one change applied.
KeywordFilter filterWith(const std::function<void(KeywordFilter &)> &change) {
    KeywordFilter filter;
    change(filter);
    return filter;
}

} // namespace

// Search text is trimmed, then matched as a substring with case and diacritics folded. Blanks are
// not removed, so "fitnesstracker" does not match. Text that is only whitespace matches everything
// and leaves the filter inactive.
TEST(KeywordFilterMatching, TextIsTrimmedAndFoldsCaseAndDiacritics) {
    struct Case {
        QString text;
        QString term;
        bool matches;
    };
    const Case cases[] = {
        {"  fit \n", "fitness tracker", true},
        {"FIT", "fitness tracker", true},
        {"tracker", "fitness tracker", true},
        {"resume", "résumé builder", true},
        {"RÉSUMÉ", "resume builder", true},
        {"cafe", "café", true},
        {"cafe\u0301", "cafe", true},      // decomposed accent in the search text
        {"strasse", "straße karte", true},  // full case folding
        {"fitnesstracker", "fitness tracker", false},
        {"yoga", "fitness tracker", false},
        {" \n\t ", "anything at all", true},
    };
    for (const Case &c : cases) {
        KeywordFilter filter;
        filter.text = c.text;
        EXPECT_EQ(filter.matches(row(c.term)), c.matches) << c.text.toStdString() << " in " << c.term.toStdString();
        Suggestion suggestion;
        suggestion.term = c.term;
        EXPECT_EQ(filter.matches(suggestion), c.matches) << c.text.toStdString();
    }
    EXPECT_FALSE(filterWith([](auto &f) { f.text = " \n\t "; }).isActive());
    EXPECT_TRUE(filterWith([](auto &f) { f.text = " a "; }).isActive());
}

// The market compares codes exactly and is case-sensitive, so "DE" fails. The default "us"
// suggestion fails a "de" filter.
TEST(KeywordFilterMatching, MarketIsExactAndNeverMakesTheFilterActive) {
    const auto filter = filterWith([](auto &f) { f.marketCode = "de"; });
    EXPECT_FALSE(filter.isActive());
    EXPECT_TRUE(filter.matches(row("app", 3, "de")));
    EXPECT_FALSE(filter.matches(row("app", 3, "us")));
    EXPECT_FALSE(filter.matches(row("app", 3, "DE")));
    Suggestion elsewhere;
    EXPECT_FALSE(filter.matches(elsewhere));
}

// threePlus accepts three or more words, so both the 3-word and the 5-word terms match.
TEST(KeywordFilterMatching, WordCounts) {
    const std::pair<WordCount, std::array<bool, 4>> cases[] = {
        // word counts 1, 2, 3, 5
        {WordCount::any, {true, true, true, true}},
        {WordCount::one, {true, false, false, false}},
        {WordCount::two, {false, true, false, false}},
        {WordCount::threePlus, {false, false, true, true}},
    };
    const QString terms[] = {"a", "a b", "a b c", "a b c d e"};
    for (const auto &[count, expected] : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(filterWith([&](auto &f) { f.wordCount = count; }).matches(row(terms[i])), expected[i])
                << KeywordFilter::rawValue(count).toStdString() << " " << terms[i].toStdString();
}

// A row with no position is shown or hidden by includesUnranked alone, whatever the bounds. Bounds
// are inclusive, and crossed bounds such as 30..10 reject every position.
TEST(KeywordFilterMatching, TrackedRankBoundsAndUnrankedRows) {
    struct Case {
        std::optional<qint64> minRank, maxRank;
        bool includesUnranked;
        std::optional<qint64> position;
        bool matches;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, std::nullopt, true},
        {std::nullopt, std::nullopt, false, std::nullopt, false},   // unranked or never checked
        {1, 10, true, std::nullopt, true},                          // a bound never hides it while shown
        {1, 10, true, 10, true},                                    // inclusive
        {1, 10, true, 11, false},
        {5, std::nullopt, false, 4, false},
        {5, std::nullopt, false, 400, true},
        {30, 10, true, 20, false},                                  // crossed bounds let no position through
    };
    for (const Case &c : cases) {
        const auto filter = filterWith([&](auto &f) {
            f.minRank = c.minRank;
            f.maxRank = c.maxRank;
            f.includesUnranked = c.includesUnranked;
        });
        EXPECT_EQ(filter.matches(row("a", c.position)), c.matches)
            << c.minRank.value_or(-1) << ".." << c.maxRank.value_or(-1) << " " << c.position.value_or(-1);
    }
}

// A bound on a metric hides rows that lack that metric, but bounds on one metric ignore the
// others. Min popularity 20 passes a row with popularity 20 and no difficulty. Crossed difficulty
// bounds reject even an unmeasured difficulty, and a negative maximum rejects 0.
TEST(KeywordFilterMatching, MetricBoundsHideUnmeasuredRows) {
    struct Case {
        std::function<void(KeywordFilter &)> bounds;
        std::optional<qint64> popularity, difficulty, opportunity;
        bool matches;
    };
    const Case cases[] = {
        {[](auto &) {}, std::nullopt, std::nullopt, std::nullopt, true},
        {[](auto &f) { f.minPopularity = 20; }, std::nullopt, 10, 10, false},
        {[](auto &f) { f.minPopularity = 20; }, 20, std::nullopt, std::nullopt, true},
        {[](auto &f) { f.maxPopularity = 20; }, 21, std::nullopt, std::nullopt, false},
        {[](auto &f) { f.minDifficulty = 60; f.maxDifficulty = 30; }, 50, 45, 10, false},
        {[](auto &f) { f.minDifficulty = 60; f.maxDifficulty = 30; }, 50, std::nullopt, 10, false},
        {[](auto &f) { f.maxOpportunity = -5; }, 50, 50, 0, false},   // any integer stands as a bound
        {[](auto &f) { f.minOpportunity = 40; f.maxOpportunity = 40; }, 5, 99, 40, true},
    };
    // matchesMetrics and matches on a tracked row must give the same answer for each case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto filter = filterWith(cases[i].bounds);
        EXPECT_EQ(filter.matchesMetrics(cases[i].popularity, cases[i].difficulty, cases[i].opportunity),
                  cases[i].matches) << "case " << i;
        auto tracked = row("a");
        tracked.popularity = cases[i].popularity;
        tracked.difficulty = cases[i].difficulty;
        tracked.opportunity = cases[i].opportunity;
        EXPECT_EQ(filter.matches(tracked), cases[i].matches) << "case " << i;
    }
}

// Source, brand-like and gap switches make the filter active but never hide a tracked row.
TEST(KeywordFilterMatching, ResearchSwitchesNeverHideTrackedKeywords) {
    const auto filter = filterWith([](auto &f) {
        f.source = CandidateSource::title;
        f.includesBrandLike = false;
        f.onlyCompetitorGaps = true;
    });
    EXPECT_TRUE(filter.isActive());
    EXPECT_TRUE(filter.matches(row("any term", 4)));
}

// An unanalysed suggestion has no position, and it passes includesUnranked = false, yet any rank
// bound hides it. An analysed one without a position is hidden when unranked rows are excluded.
// The source must be among the row's sources. Brand-like rows are hidden by default, and a gap
// needs rival evidence with no own position.
TEST(KeywordFilterMatching, SuggestionCriteria) {
    struct Case {
        const char *name;
        std::function<void(KeywordFilter &)> filter;
        std::function<void(Suggestion &)> row;
        bool matches;
    };
    const Case cases[] = {
        {"defaults", [](auto &) {}, [](auto &) {}, true},
        {"unanalysed passes without bounds", [](auto &f) { f.includesUnranked = false; }, [](auto &) {}, true},
        {"unanalysed hidden by a lower bound", [](auto &f) { f.minRank = 1; }, [](auto &) {}, false},
        {"unanalysed hidden by an upper bound", [](auto &f) { f.maxRank = 50; }, [](auto &) {}, false},
        {"analysed within bounds", [](auto &f) { f.maxRank = 50; },
         [](auto &s) { s.isAnalyzed = true; s.position = 50; }, true},
        {"analysed outside bounds", [](auto &f) { f.maxRank = 10; },
         [](auto &s) { s.isAnalyzed = true; s.position = 11; }, false},
        {"analysed unranked", [](auto &f) { f.includesUnranked = false; }, [](auto &s) { s.isAnalyzed = true; },
         false},
        {"source present", [](auto &f) { f.source = CandidateSource::autocomplete; },
         [](auto &s) { s.sources = {CandidateSource::title, CandidateSource::autocomplete}; }, true},
        {"source missing", [](auto &f) { f.source = CandidateSource::autocomplete; },
         [](auto &s) { s.sources = {CandidateSource::title}; }, false},
        {"source with no sources", [](auto &f) { f.source = CandidateSource::title; }, [](auto &) {}, false},
        {"brand-like hidden", [](auto &) {}, [](auto &s) { s.isBrandLike = true; }, false},
        {"brand-like shown", [](auto &f) { f.includesBrandLike = true; }, [](auto &s) { s.isBrandLike = true; },
         true},
        {"gap without evidence", [](auto &f) { f.onlyCompetitorGaps = true; }, [](auto &) {}, false},
        {"gap with own position", [](auto &f) { f.onlyCompetitorGaps = true; },
         [](auto &s) { s.rivals = Evidence{7}; }, false},
        {"gap", [](auto &f) { f.onlyCompetitorGaps = true; }, [](auto &s) { s.rivals = Evidence{}; }, true},
        {"metric bound, unmeasured", [](auto &f) { f.minOpportunity = 1; }, [](auto &) {}, false},
    };
    for (const Case &c : cases) {
        Suggestion suggestion;
        c.row(suggestion);
        EXPECT_EQ(filterWith(c.filter).matches(suggestion), c.matches) << c.name;
    }
}

// The first count holds rows hidden only for being brand-like: the two brandOnly rows. The second
// holds rows that fail another criterion: brandAndText and textOnly.
TEST(KeywordFilterMatching, HiddenCountsSplitBrandLikeFromOtherCriteria) {
    const auto filter = filterWith([](auto &f) { f.text = "photo"; });
    Suggestion shown;
    shown.term = "photo editor";
    Suggestion brandOnly = shown;
    brandOnly.isBrandLike = true;
    Suggestion brandAndText = brandOnly;
    brandAndText.term = "lumen";
    Suggestion textOnly = shown;
    textOnly.term = "video";
    const std::vector<Suggestion> rows{shown, brandOnly, brandAndText, textOnly, brandOnly};
    EXPECT_EQ(filter.hiddenCounts(rows), (std::pair<int, int>{2, 2}));

    // With brand-like terms already let through, a rejected brand-like row counts as filtered.
    auto withBrands = filter;
    withBrands.includesBrandLike = true;
    EXPECT_EQ(withBrands.hiddenCounts(rows), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(KeywordFilter().hiddenCounts(std::vector<Suggestion>{}), (std::pair<int, int>{0, 0}));
}

// Even a bound of 0 counts as set, so each of these single changes makes the filter active.
TEST(KeywordFilterMatching, EveryCriterionButTheMarketIsActive) {
    const std::function<void(KeywordFilter &)> changes[] = {
        [](auto &f) { f.minRank = 1; },          [](auto &f) { f.maxRank = 1; },
        [](auto &f) { f.includesUnranked = false; }, [](auto &f) { f.wordCount = WordCount::one; },
        [](auto &f) { f.minPopularity = 0; },    [](auto &f) { f.maxPopularity = 0; },
        [](auto &f) { f.minDifficulty = 0; },    [](auto &f) { f.maxDifficulty = 0; },
        [](auto &f) { f.minOpportunity = 0; },   [](auto &f) { f.maxOpportunity = 0; },
        [](auto &f) { f.source = CandidateSource::description; },
        [](auto &f) { f.includesBrandLike = true; }, [](auto &f) { f.onlyCompetitorGaps = true; },
    };
    EXPECT_FALSE(KeywordFilter().isActive());
    for (size_t i = 0; i < std::size(changes); ++i)
        EXPECT_TRUE(filterWith(changes[i]).isActive()) << "change " << i;
}
