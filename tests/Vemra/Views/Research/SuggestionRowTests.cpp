// The research row's derived texts, sort keys and equality.
#include "Vemra/Views/Research/SuggestionRow.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using Evidence = TopAppsIndex::RivalEvidence;

namespace {

// Builds a row whose term is "term <id>", whose storefront is "us" and whose score is the one
// given. Every other field keeps its default, so popularity, position and rivals start missing.
SuggestionRow row(PersistentID id, double score = 0) {
    SuggestionRow r;
    r.id = id;
    r.term = QStringLiteral("term %1").arg(id);
    r.storefrontCode = "us";
    r.score = score;
    return r;
}

} // namespace

TEST(SuggestionRow, RivalsTextsFollowTheEvidence) {
    auto r = row(1);
    // With no rival evidence the label is an em dash and the help text covers both "none ranks"
    // and "not checked". The order key is -1, lower than any real count.
    EXPECT_EQ(r.rivalsLabel(), "\u2014");
    EXPECT_EQ(r.rivalsHelp(), "None of your competitors ranks for this, or it has not been checked yet.");
    EXPECT_EQ(r.rivalsOrder(), -1);
    // The expected texts read the first value (2) as the rivals that rank, the second (7) as the
    // best position and the last (4) as the total. That gives "2/4" and "#7", and the order key
    // becomes the count 2.
    r.rivals = Evidence{2, 7, std::nullopt, 4};
    EXPECT_EQ(r.rivalsLabel(), "2/4");
    EXPECT_EQ(r.rivalsHelp(), "2 of 4 competitors rank for this, the best at #7.");
    EXPECT_EQ(r.rivalsOrder(), 2);
}

TEST(SuggestionRow, SortKeysStandInForMissingValues) {
    auto r = row(1, 3.5);
    EXPECT_EQ(r.popularityOrder(), -1);
    EXPECT_EQ(r.difficultyOrder(), -1);
    EXPECT_EQ(r.opportunityOrder(), -1);
    // A missing position becomes the largest qint64, so an unranked row sorts after every real
    // position in ascending order.
    EXPECT_EQ(r.rankOrder(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(r.rankOrder(), 9223372036854775807LL);
    EXPECT_EQ(r.scoreOrder(), 3.5);
    r.popularity = 40;
    r.position = 12;
    EXPECT_EQ(r.popularityOrder(), 40);
    EXPECT_EQ(r.rankOrder(), 12);

    // Each case sets the sources and both flags and expects a key from 0 to 6. Search with a
    // description gives 0 where the description alone gives 4, so the search flag outranks
    // sources. A combination with no sources (5) still comes before a row with nothing at all (6).
    const struct {
        QList<CandidateSource> sources;
        bool search, combination;
        qint64 order;
    } cases[] = {
        {{CandidateSource::description}, true, false, 0},
        {{CandidateSource::title, CandidateSource::description}, false, true, 1},
        {{CandidateSource::autocomplete}, false, false, 2},
        {{CandidateSource::competitorTitle}, false, false, 3},
        {{CandidateSource::description}, false, false, 4},
        {{}, false, true, 5},
        {{}, false, false, 6},
    };
    for (const auto &c : cases) {
        r.sources = c.sources;
        r.isFromSearch = c.search;
        r.isCombination = c.combination;
        EXPECT_EQ(r.sourceOrder(), c.order);
    }
}

// Equality reaches into nested values: a flag inside one top app or the rival evidence alone is
// enough to make two rows differ.
TEST(SuggestionRow, EqualOnlyWhenEveryFieldIs) {
    auto a = row(1, 2.0);
    a.topApps = {TopAppIcon{10, "Ten", std::nullopt, false}};
    auto b = a;
    EXPECT_EQ(a, b);
    b.score = 2.5;
    EXPECT_NE(a, b);
    // The copy is reset before each change, so each inequality check isolates one field.
    b = a;
    b.topApps[0].isOwnApp = true;
    EXPECT_NE(a, b);
    b = a;
    b.rivals = Evidence{1, 3, std::nullopt, 2};
    EXPECT_NE(a, b);
}

