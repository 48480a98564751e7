// What the research tab derives from the store: which suggestions become rows,
// the rows' fields, what is shown and hidden, and the empty state.
#include "Vemra/Views/Research/ResearchRows.h"

#include <gtest/gtest.h>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;

namespace {

// Fixture that hand-builds the inputs of ResearchRows::build: an app whose markets are us and de,
// plus vectors of suggestions, keywords and top-app lists that each test fills before calling
// build.
class ResearchRowsTest : public ::testing::Test {
protected:
    ResearchRowsTest() {
        app.adamID = 42;
        app.storefrontCode = "us";
        app.setMarkets({"us", "de"});
    }
    // Appends a suggestion with the next ID, the given market and score, and the autocomplete
    // source, then returns a reference into the vector; a later push_back may move the elements,
    // so a test uses the reference before its next suggest.
    KeywordSuggestion &suggest(const QString &term, const QString &code = "us", double score = 1) {
        KeywordSuggestion s;
        // m_next is shared with track, so a suggestion and a keyword never get the same ID.
        s.persistentID = ++m_next;
        s.term = term;
        s.storefrontCode = code;
        s.score = score;
        s.sourcesRaw = {"autocomplete"};
        suggestions.push_back(s);
        return suggestions.back();
    }
    void track(const QString &term, const QString &code = "us", bool paused = false) {
        // The keyword is stamped with the current time; term, market and paused are the only
        // things the tests vary.
        Keyword keyword(term, code, QDateTime::currentDateTimeUtc(), paused);
        keyword.persistentID = ++m_next;
        keywords.push_back(keyword);
    }
    ResearchRows build() {
        // Each call rebuilds from the fixture's current fields, so a test can change the filter or
        // the vectors between calls and build again.
        return ResearchRows::build({app, suggestions, keywords, lists, filter, sortOrder});
    }
    // Renders rows as "code:term", in row order, so the market and the term are checked together.
    static QStringList terms(const std::vector<SuggestionRow> &rows) {
        QStringList result;
        for (const auto &row : rows)
            result << row.storefrontCode + ":" + row.term;
        return result;
    }

    TrackedApp app;
    std::vector<KeywordSuggestion> suggestions;
    std::vector<Keyword> keywords;
    std::vector<TermTopApps> lists;
    KeywordFilter filter;
    SuggestionSortOrder sortOrder;   // empty: store order

private:
    PersistentID m_next = 0;
};

} // namespace

// Of the seven suggestions only us:sleep qualifies outright: de sleep is tracked, fr is not one of
// the app's markets, dismissed is dismissed, paused one is tracked though paused, and old news is
// stale.
TEST_F(ResearchRowsTest, KeepsSuggestionsOfTheMarketsThatAreNeitherDismissedNorTrackedAndStaleOnlyWhileFiltering) {
    suggest("sleep");
    suggest("sleep", "de");
    suggest("gone market", "fr");
    suggest("dismissed").isDismissed = true;
    suggest("paused one");
    // A paused keyword still counts as tracked, so its suggestion gives no row.
    track("paused one", "us", true);
    track("sleep", "de");
    suggest("old news").isStale = true;

    EXPECT_EQ(terms(build().rows), (QStringList{"us:sleep"}));
    filter.marketCode = "us";   // a market alone does not activate the filter
    EXPECT_EQ(terms(build().rows), (QStringList{"us:sleep"}));
    filter.text = "news";
    // Stale rows join rows only once the text makes the filter active, and the text then decides
    // what is shown: only old news contains "news".
    EXPECT_EQ(terms(build().rows), (QStringList{"us:sleep", "us:old news"}));
    EXPECT_EQ(terms(build().shown), (QStringList{"us:old news"}));
    filter.marketCode = "fr";   // not one of the app's markets: never shown
    filter.text = "gone";
    EXPECT_TRUE(build().shown.empty());
}

TEST_F(ResearchRowsTest, FillsEachRowFromItsSuggestion) {
    // xx is a code the name table lacks, so the third row tests the fallbacks of flag and name.
    app.setMarkets({"us", "xx"});
    app.competitorIDs = {501, 502};
    auto &measured = suggest("to do list", "us", 7.5);
    measured.popularity = 60;
    measured.difficulty = 40;
    measured.position = 15;
    measured.positionCheckedAt = QDateTime::currentDateTimeUtc();
    measured.sourcesRaw = {"description", "search", "title"};
    auto &half = suggest("sleep  tracker");
    half.popularity = 60;
    half.position = 3;                      // never checked: the stored position is not shown
    auto &unranked = suggest("odd", "xx");
    unranked.positionCheckedAt = QDateTime::currentDateTimeUtc();
    unranked.sourcesRaw = {"combination"};
    unranked.isBrandLike = true;
    // Four entries: rival 501 stands second, the own app 42 third, and the fourth, 902, falls past
    // what the row keeps.
    lists.push_back(TermTopApps("to do list", "us", QDateTime::currentDateTimeUtc(),
                                {{900, "A", "a", {}, {}}, {501, "Rival", "r", {}, {}}, {42, "Mine", "m", {}, {}},
                                 {902, "C", "c", {}, {}}},
                                std::nullopt));
    filter.includesBrandLike = true;

    const auto rows = build().rows;
    ASSERT_EQ(rows.size(), 3u);
    const SuggestionRow &a = rows[0], &b = rows[1], &c = rows[2];
    // 60 × 60 / 100 = 36, and 36 × 1.3 = 46.8, which the row rounds to 47.
    EXPECT_EQ(a.opportunity, 47);   // (100 - 40) × 60 / 100 × 1.3 for rank 15
    EXPECT_EQ(a.positionLabel, "#15");
    EXPECT_TRUE(a.isAnalyzed);
    EXPECT_EQ(a.wordCount, 3);
    // The raw order description, search, title comes out as title then description; search becomes
    // isFromSearch instead of a source.
    EXPECT_EQ(a.sources, (QList<CandidateSource>{CandidateSource::title, CandidateSource::description}));
    EXPECT_TRUE(a.isFromSearch);
    EXPECT_FALSE(a.isCombination);
    EXPECT_EQ(a.flag, "\U0001F1FA\U0001F1F8");
    EXPECT_EQ(a.storefrontName, "United States");
    ASSERT_EQ(a.topApps.size(), 3);
    EXPECT_TRUE(a.topApps[2].isOwnApp);
    ASSERT_TRUE(a.rivals);
    // count is how many competitors appear (501 only), best the best competitor rank (501 at 2),
    // own the app's rank (3), and total the size of competitorIDs (2).
    EXPECT_EQ(a.rivals->count, 1);
    EXPECT_EQ(a.rivals->best, 2);
    EXPECT_EQ(a.rivals->own, 3);
    EXPECT_EQ(a.rivals->total, 2);

    EXPECT_FALSE(b.opportunity);        // no difficulty, so no opportunity, whatever the position
    EXPECT_EQ(b.positionLabel, "\u2014");
    EXPECT_FALSE(b.isAnalyzed);
    // The double space does not add a word.
    EXPECT_EQ(b.wordCount, 2);
    EXPECT_TRUE(b.topApps.isEmpty());
    EXPECT_FALSE(b.rivals);

    // positionCheckedAt is set but no position is stored.
    EXPECT_EQ(c.positionLabel, "250+");   // checked, not ranked
    EXPECT_EQ(c.flag, "\U0001F1FD\U0001F1FD");
    EXPECT_EQ(c.storefrontName, AppStoreClient::countryName("xx"));   // the fallback of a code the table lacks
    EXPECT_FALSE(c.storefrontName.isEmpty());
    EXPECT_TRUE(c.isCombination);
    EXPECT_TRUE(c.sources.isEmpty());
}

// The rows are alpha, beta brand, gamma and delta brand; only alpha passes both the market and the
// brand rule.
TEST_F(ResearchRowsTest, CountsWhatTheFilterHidesOverAllRows) {
    suggest("alpha");
    suggest("beta brand").isBrandLike = true;
    suggest("gamma", "de");
    suggest("delta brand", "de").isBrandLike = true;
    filter.marketCode = "us";
    // delta brand fails both rules yet counts once, under the market, so the pair sums to the
    // three hidden rows.
    const auto result = build();
    EXPECT_EQ(terms(result.shown), (QStringList{"us:alpha"}));
    // The US brand-like row is hidden only by the brand rule; the German rows by the market.
    EXPECT_EQ(result.hidden, std::make_pair(1, 2));
}

TEST_F(ResearchRowsTest, PicksTheEmptyStateAndTheTypedTerm) {
    // With no suggestions at all.
    EXPECT_EQ(build().emptyState, ResearchEmptyStateKind::nothingAnywhere());
    suggest("sleep");
    suggest("yoga").isDismissed = true;
    // The only suggestions are in us, so de has none, and the dismissed yoga does not change that
    // for us.
    filter.marketCode = "de";
    EXPECT_EQ(build().emptyState, ResearchEmptyStateKind::marketNotResearched());
    EXPECT_TRUE(build().isMarketUnresearched);
    filter.marketCode.reset();
    filter.text = "ab";
    EXPECT_EQ(build().emptyState, ResearchEmptyStateKind::filterHidesEverything());
    // "ab" is under three characters, so it is no typed term.
    EXPECT_FALSE(build().typedTerm);
    filter.text = "  Sleep Tracker ";
    EXPECT_EQ(build().emptyState, ResearchEmptyStateKind::termNotFound("sleep tracker"));
    EXPECT_EQ(build().typedTerm, "sleep tracker");
    filter.text = " SLEEP ";
    EXPECT_FALSE(build().typedTerm);        // a suggestion carries it, in any letter case
    EXPECT_FALSE(build().emptyState);       // the row is shown
    filter.text = "yoga";
    EXPECT_EQ(build().typedTerm, "yoga");   // a dismissed one does not count
    suggest("pilates", "de");
    filter.text = "pilates";
    EXPECT_EQ(build().typedTerm, "pilates");   // another market does not count
}

// "3 characters" are three user-perceived characters, however many UTF-16
// units they take.
TEST_F(ResearchRowsTest, ATypedTermNeedsThreeCharactersCountedAsTheUserSeesThem) {
    suggest("sleep");
    struct Case {
        const char *name;
        const char *text;   // UTF-8
        bool isTerm;
    };
    // Each case pairs a text with whether it counts as three characters; every short case is
    // longer than two UTF-16 units.
    const Case cases[] = {
        {"two emoji of two units each", "\U0001F44D\U0001F389", false},
        {"two flags of four units each", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", false},
        {"two letters with a combining accent", "x\u0301q\u0301", false},
        {"a family emoji and a letter", "\U0001F468\u200D\U0001F469\u200D\U0001F467a", false},
        {"two Devanagari syllables of two units", "\u0915\u093F\u0924\u093E", false},
        {"three Devanagari syllables", "\u0915\u093F\u0924\u093E\u092C", true},
        {"three Hangul syllables", "\uD55C\uAD6D\uC5B4", true},
        {"three emoji", "\U0001F44D\U0001F389\U0001F680", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        filter.text = QString::fromUtf8(c.text);
        const ResearchRows rows = build();
        // A three-character text turns the empty state into termNotFound for that text; a shorter
        // one leaves filterHidesEverything, since none of these texts matches "sleep".
        EXPECT_EQ(rows.typedTerm.has_value(), c.isTerm);
        EXPECT_EQ(rows.emptyState, c.isTerm ? ResearchEmptyStateKind::termNotFound(filter.text)
                                            : ResearchEmptyStateKind::filterHidesEverything());
    }
}

TEST_F(ResearchRowsTest, CountsUnanalysedAndUnresearchedMarkets) {
    // gb gets no suggestion and de only a dismissed one.
    app.setMarkets({"us", "de", "gb"});
    suggest("one").isStale = true;
    suggest("two");
    track("two");
    suggest("three").positionCheckedAt = QDateTime::currentDateTimeUtc();
    suggest("four").isDismissed = true;
    suggest("five", "de").isDismissed = true;
    const auto result = build();
    EXPECT_EQ(result.unanalyzedCount, 1);   // tracked counts; stale, dismissed and checked do not
    EXPECT_EQ(result.unresearchedMarkets, (QSet<QString>{"gb"}));   // a dismissed suggestion researches de
    filter.marketCode = "de";
    // The only de suggestion is dismissed, so nothing there is unanalysed.
    EXPECT_EQ(build().unanalyzedCount, 0);
    EXPECT_EQ(build().market.code(), "de");
    filter.marketCode = "zz";   // unknown: the primary market
    EXPECT_EQ(build().market.code(), "us");
}

TEST_F(ResearchRowsTest, SortsTheShownRowsAndFindsTheirRecordsInStoreOrder) {
    // Scores run opposite to popularity, so the order shows the sort field wins over store order.
    suggest("low", "us", 1).popularity = 10;
    suggest("none", "us", 9);
    suggest("high", "us", 2).popularity = 90;
    sortOrder = {comparator(SuggestionSortField::popularity, Qt::DescendingOrder)};
    const auto result = build();
    // none has no popularity and goes last despite the highest score.
    EXPECT_EQ(terms(result.shown), (QStringList{"us:high", "us:low", "us:none"}));
    // suggestionsFor returns the records in store order, not shown order: low is first in the
    // store, though second on screen.
    const auto records = ResearchRows::suggestionsFor(result.shown, suggestions);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].term, "low");
    // With low removed from the store, its row finds no record.
    suggestions.erase(suggestions.begin());
    EXPECT_EQ(ResearchRows::suggestionsFor({result.shown[1]}, suggestions).size(), 0u);
}
