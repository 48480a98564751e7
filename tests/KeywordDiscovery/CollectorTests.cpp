/*
 * Checks candidate collection. CandidateDeduplicator::canonical gives the form under which terms
 * merge, and reduce keeps one candidate per form. CandidateCollector records each accepted term
 * with its sources and best autocomplete rank; ranked then scores, reduces, sorts and cuts them.
 * The collector helper builds one over a TermFilter made from two fixed names and the United
 * States storefront, with optional brand tokens.
 */
#include "KeywordDiscovery/CandidateCollector.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace KeywordDiscovery;
using AppStoreClient::Storefronts::unitedStates;

namespace {

constexpr auto title = CandidateSource::title;
constexpr auto description = CandidateSource::description;
constexpr auto autocomplete = CandidateSource::autocomplete;
constexpr auto competitorTitle = CandidateSource::competitorTitle;

CandidateCollector collector(QSet<QString> brandTokens = {}) {
    return CandidateCollector(TermFilter("Daily Water Reminder", "Acme Apps", unitedStates()), std::move(brandTokens));
}

} // namespace

TEST(CandidateCanonical, FoldsPluralsAndIgnoresWordOrder) {
    // Terms are trimmed, lower-cased and split into words sorted alphabetically. "es" drops after
    // x, ch, sh, s and z. A plain final s drops unless the word ends in "ss" or has three letters
    // or fewer, so "status" becomes "statu" while "bus" and "gps" stay.
    const std::pair<QString, QString> cases[] = {
        {"Photo Editors", "editor photo"}, {"editor photo", "editor photo"}, {"games", "game"}, {"boxes", "box"},
        {"watches", "watch"}, {"dishes", "dish"}, {"buses", "bus"}, {"quizzes", "quizz"}, {"apps", "app"},
        {"news", "new"}, {"chess", "chess"}, {"fitness", "fitness"}, {"bus", "bus"}, {"gps", "gps"},
        {"status", "statu"}, {"ios", "ios"}, {"", ""}, {"  Zebra   Apples  ", "apple zebra"},
    };
    for (const auto &[term, form] : cases)
        EXPECT_EQ(CandidateDeduplicator::canonical(term), form) << term.toStdString();
}

TEST(CandidateReduce, KeepsOneCandidatePerFormWhereTheFormFirstStood) {
    using C = KeywordCandidate;
    // The merged candidate stands where "photo editor" first stood. It takes the union of sources,
    // the best rank of 1, and the term and score of the highest scorer.
    const QList<C> reduced = CandidateDeduplicator::reduce({
        C{"photo editor", {title}, 4, 3.0, false},
        C{"collage", {autocomplete}, 1, 3.5, false},
        C{"photo editors", {competitorTitle}, 2, 4.5, false},
        C{"editors photo", {description}, 1, 2.0, false},   // compared with the merged candidate
    });
    EXPECT_EQ(reduced, (QList<C>{C{"photo editors", {title, competitorTitle, description}, 1, 4.5, false},
                                 C{"collage", {autocomplete}, 1, 3.5, false}}));

    struct Pair {
        C first, second;
        QString winner;
    };
    // When two candidates fold together the higher score wins. On equal scores a rank beats none,
    // then the shorter term wins, then the alphabetically earlier one.
    const Pair pairs[] = {
        {C{"games", {}, std::nullopt, 2, false}, C{"game", {}, 3, 2, false}, "game"},   // a rank beats none
        {C{"games", {}, 3, 2, false}, C{"game", {}, 3, 2, false}, "game"},              // then the shorter term
        {C{"photo editor", {}, 3, 2, false}, C{"editor photo", {}, 3, 2, false}, "editor photo"},
        {C{"game", {}, 9, 2.5, false}, C{"games", {}, 1, 2, false}, "game"},            // the score decides first
    };
    for (const Pair &p : pairs) {
        const QList<C> one = CandidateDeduplicator::reduce({p.first, p.second});
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0].term, p.winner);
    }

    // A flag from brand tokens survives only while the candidate does not merge.
    const QList<C> brands = CandidateDeduplicator::reduce(
        {C{"acme notes", {title}, std::nullopt, 5, true}, C{"acme note", {}, std::nullopt, 1, true},
         C{"acme planner", {title}, std::nullopt, 4, true}});
    EXPECT_EQ(brands, (QList<C>{C{"acme notes", {title}, std::nullopt, 5, false},
                                C{"acme planner", {title}, std::nullopt, 4, true}}));
}

TEST(CandidateCollector, RecordsFilteredTermsWithSourcesAndBestRanks) {
    // Blank and filter-rejected terms record nothing, not even a rank.
    CandidateCollector c = collector();
    c.add("  ", title);
    c.add("acme apps", title);   // rejected: nothing recorded
    c.add("notes", autocomplete, 1);
    EXPECT_TRUE(c.sources().isEmpty());
    EXPECT_TRUE(c.ranks().isEmpty());

    // Terms are lower-cased with blanks collapsed before recording. Sources accumulate per term,
    // and the rank kept is the lowest seen: 2 out of 5, 2 and 7.
    c.add("Budget  Planner", title);
    c.add("budget planner", autocomplete, 5);
    c.add("budget planner", autocomplete, 2);
    c.add("BUDGET planner", autocomplete, 7);
    c.add("budget planner", description);
    c.add("water", competitorTitle);
    EXPECT_EQ(c.sources(), (QHash<QString, CandidateSources>{{"budget planner", {title, autocomplete, description}},
                                                             {"water", {competitorTitle}}}));
    EXPECT_EQ(c.ranks(), (QHash<QString, qint64>{{"budget planner", 2}}));
    const QList<KeywordCandidate> ranked = c.ranked(10);
    ASSERT_EQ(ranked.size(), 2);
    EXPECT_EQ(ranked[1], (KeywordCandidate{"water", {competitorTitle}, std::nullopt, 2.75, false}));
    // Scores are computed at ranking time: title 4, description 1, autocomplete 2, rank 2 adding
    // 0.8, and two words adding 0.5.
    EXPECT_DOUBLE_EQ(ranked[0].score, 4 + 1 + 2 + 0.8 + 0.5);
}

TEST(CandidateCollector, RanksBestFirstReducedAndCut) {
    // Ties at 4.5 order by term. "yum cakes" is flagged by its first word. "recipes yum" at 3.25
    // folds into "recipe yum" at 3.4, which keeps its term and score and gains the competitorTitle
    // source. "hydration" stays although its score is negative. ranked cuts to the given count,
    // and zero or a negative count gives nothing.
    CandidateCollector c = collector({"yum"});
    EXPECT_TRUE(c.ranked(5).isEmpty());
    c.add("zebra stripes", title);       // 4.5
    c.add("apple pie", title);           // 4.5, sorts first
    c.add("yum cakes", title);           // 4.5, brand-like by its first word
    c.add("recipe yum", autocomplete, 1);  // 3.4
    c.add("recipes yum", competitorTitle); // 3.25, folds into "recipe yum"
    c.add("hydration", description);     // -0.5
    EXPECT_EQ(terms(c.ranked(10)), (QStringList{"apple pie", "yum cakes", "zebra stripes", "recipe yum", "hydration"}));
    EXPECT_TRUE(find(c.ranked(10), "yum cakes")->isBrandLike);
    EXPECT_EQ(find(c.ranked(10), "recipe yum")->sources, (CandidateSources{autocomplete, competitorTitle}));
    EXPECT_EQ(terms(c.ranked(2)), (QStringList{"apple pie", "yum cakes"}));
    EXPECT_TRUE(c.ranked(0).isEmpty());
    EXPECT_TRUE(c.ranked(-1).isEmpty());
    EXPECT_EQ(c.sources().size(), 6);   // snapshots leave the collector as it was
}
