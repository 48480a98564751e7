/*
 * Drives InsightsEngine::insights() through one rule at a time, checking each proposal's kind,
 * priority, texts and numbers. The helpers build a snapshot whose refresh is one minute old and
 * whose only storefront, "us", holds the keywords, so neither staleData nor marketGap appears
 * unless a test changes that. Every call uses the same fixed clock, so age-based results do not
 * depend on when the tests run. The last tests check that duplicates collapse, that results sort
 * by priority, then title, then id, and that at most maximumInsights remain.
 */
#include "Insights/InsightsEngine.h"

#include <gtest/gtest.h>

using namespace Insights;
using Key = Insight::NumberKey;
using Numbers = QMap<QString, std::int64_t>;
using std::nullopt;

namespace {

// Passing this fixed "now" to every insights() call keeps the age checks deterministic.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

KeywordFact tracked(const QString& term, std::optional<std::int64_t> position,
                    std::optional<std::int64_t> popularity = nullopt,
                    std::optional<std::int64_t> weekAgo = nullopt, const QString& code = "us")
{
    // Difficulty and the last number stay empty, the storefront defaults to "us", and the fact is
    // flagged as tracked.
    return KeywordFact{term, code, position, weekAgo, nullopt, popularity, nullopt, true};
}

// Facts with a fresh refresh and one storefront that has keywords, so only
// the rule under test speaks.
AppFacts appWith(QList<KeywordFact> keywords, QList<KeywordFact> suggestions = {},
                 QString name = "Lumen")
{
    // The subtitle is absent and the refresh is 60 seconds old. The default name "Lumen" matters
    // for titleGap, which compares terms with the name and subtitle.
    return AppFacts{name, nullopt, {"us"}, std::move(keywords), std::move(suggestions),
                    now.addSecs(-60)};
}

QList<Insight> ofKind(const QList<Insight>& insights, InsightKind kind)
{
    // Keeps the engine's order, so index checks still see the final ranking.
    QList<Insight> result;
    for (const Insight& insight : insights)
        if (insight.kind == kind)
            result.append(insight);
    return result;
}

QStringList ids(const QList<Insight>& insights)
{
    QStringList result;
    for (const Insight& insight : insights)
        result.append(insight.id());
    return result;
}

} // namespace

TEST(InsightsEngine, EmptySnapshotGivesNothing) {
    // No storefronts and no tracked keywords give no insights at all, even though the refresh time
    // is missing.
    EXPECT_TRUE(InsightsEngine::insights(AppFacts{}, now).isEmpty());
}

TEST(InsightsEngine, StaleDataFollowsTheAgeOfTheLastRefresh) {
    AppFacts facts = appWith({tracked("a", 1), tracked("b", 2)});

    facts.lastRefreshAt.reset();
    const QList<Insight> never = InsightsEngine::insights(facts, now);
    // Only one insight comes back: the not-yet-fetched staleData at priority 90, carrying the
    // tracked count and neither storefront nor terms.
    ASSERT_EQ(never.size(), 1);
    EXPECT_EQ(never[0], (Insight{InsightKind::staleData, 90, "Rankings have not been fetched yet",
                                 "2 keywords are tracked but no ranking has arrived. A refresh "
                                 "fills in the positions.",
                                 Numbers{{Key::count, 2}}, {}, nullopt}));

    const struct {
        qint64 secondsAgo;
        std::optional<std::int64_t> days, hours;
    } cases[] = {
        {172'800, nullopt, nullopt},
        {172'801, 2, 48},
        {10 * 86'400 + 5 * 3'600, 10, 245},
        {-3'600, nullopt, nullopt},  // a refresh time in the future
    };
    // Exactly 48 hours (172,800 s) still counts as fresh, while one second more reports 2 days and
    // 48 hours, so both figures round down to whole units; 10 days and 5 hours is 882,000 s,
    // giving 10 days and 245 hours. A negative age gives no insight.
    for (const auto& c : cases) {
        facts.lastRefreshAt = now.addSecs(-c.secondsAgo);
        const QList<Insight> stale = ofKind(InsightsEngine::insights(facts, now), InsightKind::staleData);
        if (!c.days) {
            EXPECT_TRUE(stale.isEmpty()) << c.secondsAgo;
            continue;
        }
        ASSERT_EQ(stale.size(), 1) << c.secondsAgo;
        EXPECT_EQ(stale[0].priority, 90);
        EXPECT_EQ(stale[0].title, QString("Rankings are %1 days old").arg(*c.days));
        EXPECT_EQ(stale[0].detail, QString("The last refresh finished %1 hours ago. Positions may "
                                           "have moved since then.").arg(*c.hours));
        EXPECT_EQ(stale[0].numbers,
                  (Numbers{{Key::ageDays, *c.days}, {Key::ageHours, *c.hours}, {Key::count, 2}}));
        // The stale insight has no storefront or terms, so its id is the same whatever the age.
        EXPECT_EQ(stale[0].id(), "staleData||");
    }
}

TEST(InsightsEngine, NeverFetchedCountsOneKeywordInTheSingular) {
    AppFacts facts = appWith({tracked("a", 1)});
    facts.lastRefreshAt.reset();
    const QList<Insight> never = InsightsEngine::insights(facts, now);
    ASSERT_EQ(never.size(), 1);
    // A count of 1 switches the wording to the singular "keyword is".
    EXPECT_EQ(never[0].detail, "1 keyword is tracked but no ranking has arrived. A refresh fills in the positions.");
}

TEST(InsightsEngine, WithoutTrackedKeywordsEachStorefrontIsAMarketGap) {
    const AppFacts facts{"Lumen", nullopt, {"us", "de"}, {}, {}, nullopt};
    // Each selected storefront without a tracked keyword yields one marketGap at priority 40 with
    // count 0.
    const QList<Insight> insights = InsightsEngine::insights(facts, now);
    ASSERT_EQ(insights.size(), 2);  // no staleData without tracked keywords
    // DE comes first because both gaps share priority 40 and "…in DE" sorts before "…in US". The
    // code is stored lowercase and shown upper-case.
    EXPECT_EQ(insights[0], (Insight{InsightKind::marketGap, 40, "No keywords tracked in DE",
                                    "DE is selected for this app, but no keyword is tracked yet.",
                                    Numbers{{Key::count, 0}}, {}, "de"}));
    EXPECT_EQ(insights[1].detail, "US is selected for this app, but no keyword is tracked yet.");
}

TEST(InsightsEngine, MarketGapFoldsCaseAndSkipsRepeatedAndTrackedCodes) {
    AppFacts facts = appWith({tracked("a", nullopt, nullopt, nullopt, "US")});
    // Codes are folded to lowercase and repeats merged, and the empty code is skipped. "us" counts
    // as covered because the keyword's code "US" matches it regardless of case.
    facts.storefrontCodes = {"US", "us", "", "de", "DE"};
    QList<Insight> gaps = ofKind(InsightsEngine::insights(facts, now), InsightKind::marketGap);
    ASSERT_EQ(gaps.size(), 1);
    // The count is the number of tracked keywords held in other storefronts, and a keyword with no
    // position still counts.
    EXPECT_EQ(gaps[0], (Insight{InsightKind::marketGap, 40, "No keywords tracked in DE",
                                "DE is selected for this app, but its 1 keyword is tracked "
                                "elsewhere only.",
                                Numbers{{Key::count, 1}}, {}, "de"}));

    facts.keywords = {tracked("a", 1), tracked("b", 2), tracked("c", 3)};
    gaps = ofKind(InsightsEngine::insights(facts, now), InsightKind::marketGap);
    ASSERT_EQ(gaps.size(), 1);
    // With three keywords the detail switches to the plural.
    EXPECT_EQ(gaps[0].detail,
              "DE is selected for this app, but its 3 keywords are tracked elsewhere only.");
    EXPECT_EQ(gaps[0].numbers, (Numbers{{Key::count, 3}}));
}

TEST(InsightsEngine, QuickWinBoundsAndPriority) {
    const struct {
        std::int64_t position, popularity;
        std::optional<std::int64_t> priority;
    } cases[] = {
        {10, 50, nullopt}, {11, 50, 82},  {30, 50, 82},  {31, 50, nullopt},
        {20, 39, nullopt}, {20, 40, 80},  {20, 43, 80},  {20, 44, 81},
        {20, 100, 95},     {20, 250, 95},
    };
    // Positions 11 to 30 with popularity 40 or more qualify, and position does not change the
    // priority. The priorities fit 80 plus one for each whole four points above 40, capped at 95:
    // popularity 44 gives 81, 50 gives 82, and both 100 and 250 give 95.
    for (const auto& c : cases) {
        const QList<Insight> wins = ofKind(
            InsightsEngine::insights(appWith({tracked("photo editor", c.position, c.popularity)},
                                             {}, "Photo Editor"),
                                     now),
            InsightKind::quickWin);
        if (!c.priority) {
            EXPECT_TRUE(wins.isEmpty()) << c.position << " " << c.popularity;
            continue;
        }
        ASSERT_EQ(wins.size(), 1) << c.position << " " << c.popularity;
        EXPECT_EQ(wins[0].priority, *c.priority) << c.position << " " << c.popularity;
    }

    const QList<Insight> one =
        InsightsEngine::insights(appWith({tracked("photo editor", 14, 44)}, {}, "Photo Editor"), now);
    // Naming the app "Photo Editor" keeps titleGap away, so the one insight is the quickWin. Its
    // detail shows the storefront in upper case, and its terms hold the keyword.
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], (Insight{InsightKind::quickWin, 81,
                               QStringLiteral("Push \u2018photo editor\u2019 into the top 10"),
                               "You rank #14 in US with popularity 44. A small gain here is "
                               "visible in search.",
                               Numbers{{Key::position, 14}, {Key::popularity, 44}},
                               {"photo editor"}, "us"}));
}

TEST(InsightsEngine, MomentumNeedsFivePlacesWithinTheTopFifty) {
    const struct {
        std::int64_t position, weekAgo;
        std::optional<InsightKind> kind;
        std::int64_t priority;
        QString title;
    } cases[] = {
        {7, 12, InsightKind::momentumUp, 50, QStringLiteral("\u2018focus\u2019 climbed 5 places this week")},
        {12, 8, nullopt, 0, {}},
        {55, 62, nullopt, 0, {}},
        {40, 90, InsightKind::momentumUp, 75, QStringLiteral("\u2018focus\u2019 climbed 50 places this week")},
        {90, 40, InsightKind::momentumDown, 75, QStringLiteral("\u2018focus\u2019 lost 50 places this week")},
        {50, 55, InsightKind::momentumUp, 50, QStringLiteral("\u2018focus\u2019 climbed 5 places this week")},
    };
    // The cases fit these bounds: the move, weekAgo minus position, must be at least 5 places
    // either way, and at least one of the two positions must be 50 or better. So 55 after 62 gives
    // nothing, while 90 after 40 is a momentumDown. A move of 5 scores 50 and a move of 50 scores
    // 75.
    for (const auto& c : cases) {
        QList<Insight> moves;
        for (const Insight& insight :
             InsightsEngine::insights(appWith({tracked("focus", c.position, nullopt, c.weekAgo)}), now))
            if (insight.kind == InsightKind::momentumUp || insight.kind == InsightKind::momentumDown)
                moves.append(insight);
        if (!c.kind) {
            EXPECT_TRUE(moves.isEmpty()) << c.position << " " << c.weekAgo;
            continue;
        }
        ASSERT_EQ(moves.size(), 1) << c.position << " " << c.weekAgo;
        EXPECT_EQ(moves[0].kind, *c.kind);
        EXPECT_EQ(moves[0].priority, c.priority);
        EXPECT_EQ(moves[0].title, c.title);
        // delta keeps its sign, so a drop from 40 to 90 records -50 while the title says "lost
        // 50".
        EXPECT_EQ(moves[0].numbers, (Numbers{{Key::position, c.position},
                                             {Key::positionWeekAgo, c.weekAgo},
                                             {Key::delta, c.weekAgo - c.position}}));
    }
    const QList<Insight> up =
        InsightsEngine::insights(appWith({tracked("focus", 7, nullopt, 12)}), now);
    // Without popularity neither quickWin nor titleGap appears, which leaves only the momentum
    // insight.
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0].detail, "In US it moved from #12 to #7 over the last seven days.");
    EXPECT_EQ(up[0].id(), "momentumUp|us|focus");
}

TEST(InsightsEngine, TitleGapPicksTheBestUnmentionedTerm) {
    const QList<Insight> tie = ofKind(
        InsightsEngine::insights(appWith({tracked("zoom", 3, 40), tracked("blur", 3, 40),
                                          tracked("late", 21, 90), tracked("weak", 1, 39),
                                          tracked("cam", 1, 90)},
                                         {}, "Camera Studio"),
                                 now),
        InsightKind::titleGap);
    // Only one titleGap is made. "cam" is skipped because "Camera" contains it as text, and "weak"
    // falls below popularity 40. "blur" beats "zoom", which came first in the input, at equal
    // position and popularity, and "late" at #21 is not chosen.
    ASSERT_EQ(tie.size(), 1);
    EXPECT_EQ(tie[0], (Insight{InsightKind::titleGap, 80,
                               QStringLiteral("Your title doesn\u2019t mention \u2018blur\u2019"),
                               "You rank #3 in US for it with popularity 40, yet neither the name "
                               "nor the subtitle contains it.",
                               Numbers{{Key::position, 3}, {Key::popularity, 40}}, {"blur"}, "us"}));

    AppFacts withSubtitle = appWith({tracked("blur", 3, 40)});
    withSubtitle.subtitle = "Blur backgrounds";
    // The subtitle counts too, and matching ignores case: "Blur backgrounds" covers "blur".
    EXPECT_TRUE(ofKind(InsightsEngine::insights(withSubtitle, now), InsightKind::titleGap).isEmpty());
}

TEST(InsightsEngine, EasyEntryReadsOnlyUntrackedSuggestions) {
    const struct {
        std::int64_t difficulty, popularity;
        std::optional<std::int64_t> priority;
    } cases[] = {{40, 30, 50}, {41, 30, nullopt}, {40, 29, nullopt}, {0, 90, 90}};
    // Difficulty of 40 or less with popularity of 30 or more qualifies. The priorities fit 90
    // minus difficulty: 40 gives 50, 0 gives 90, and 12 below gives 78.
    for (const auto& c : cases) {
        const QList<Insight> easy = ofKind(
            InsightsEngine::insights(
                appWith({tracked("x", 1)}, {KeywordFact::suggestion("night sky", "us", c.difficulty,
                                                                    c.popularity, nullopt)}),
                now),
            InsightKind::easyEntry);
        ASSERT_EQ(easy.size(), c.priority ? 1 : 0) << c.difficulty << " " << c.popularity;
        if (c.priority) {
            EXPECT_EQ(easy[0].priority, *c.priority);
        }
    }

    const QList<Insight> one = InsightsEngine::insights(
        appWith({tracked("x", 1)}, {KeywordFact::suggestion("night sky", "us", 12, 35, nullopt)}), now);
    // The tracked "x" at #1 with no popularity proposes nothing, so the easyEntry is the only
    // insight.
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], (Insight{InsightKind::easyEntry, 78,
                               QStringLiteral("Low competition: \u2018night sky\u2019"),
                               "Difficulty 12 of 100 and popularity 35 in US. The apps holding its "
                               "top 10 are smaller than average.",
                               Numbers{{Key::difficulty, 12}, {Key::popularity, 35}},
                               {"night sky"}, "us"}));

    KeywordFact misplaced = KeywordFact::suggestion("night sky", "us", 12, 35, nullopt);
    misplaced.isTracked = true;
    // Only suggestions flagged untracked are read, so a suggestion flagged as tracked is ignored
    // and the result is empty.
    EXPECT_TRUE(InsightsEngine::insights(appWith({tracked("x", 1)}, {misplaced}), now).isEmpty());
}

TEST(InsightsEngine, NoVolumeAtPopularityTenOrLess) {
    const QList<Insight> insights = InsightsEngine::insights(
        appWith({tracked("quiet", 15, 8), tracked("ten", 99, 10), tracked("eleven", 99, 11),
                 tracked("unmeasured", 99)}),
        now);
    // Popularity 10 still counts as no volume while 11 does not. A missing popularity proposes
    // nothing, and position plays no part. Both hits share priority 30 and sort by title.
    ASSERT_EQ(ids(insights), (QStringList{"noVolume|us|quiet", "noVolume|us|ten"}));
    EXPECT_EQ(insights[0], (Insight{InsightKind::noVolume, 30,
                                    QStringLiteral("\u2018quiet\u2019 is rarely searched"),
                                    QStringLiteral("Popularity 8 of 100 in US. Apple\u2019s "
                                                   "autocomplete hardly suggests this term, so the "
                                                   "rank means little."),
                                    Numbers{{Key::popularity, 8}}, {"quiet"}, "us"}));
}

TEST(InsightsEngine, DuplicatesKeepTheProposalThatComesFirstInOrder) {
    // Identical facts propose the same insight once; of two proposals with the same
    // kind, terms and storefront, the higher priority survives even when met later.
    const QList<Insight> insights = InsightsEngine::insights(
        appWith({tracked("lens", 20, 44), tracked("lens", 20, 44), tracked("lens", 25, 100),
                 tracked("lens", 20, 44, nullopt, "de")},
                {}, "Lens"),
        now);
    // The surviving us quickWin at priority 95 sorts ahead of the de one at 81.
    EXPECT_EQ(ids(insights), (QStringList{"quickWin|us|lens", "quickWin|de|lens"}));
    EXPECT_EQ(insights[0].priority, 95);
    // The survivor keeps the numbers of the fact that produced it, here position 25.
    EXPECT_EQ(insights[0].numbers[Key::position], 25);

    // Different kinds about the same term are not duplicates.
    EXPECT_EQ(ids(InsightsEngine::insights(appWith({tracked("blur", 15, 50, 25)}), now)),
              (QStringList{"quickWin|us|blur", "titleGap|us|blur", "momentumUp|us|blur"}));
}

TEST(InsightsEngine, OrderIsPriorityThenTitleThenIdAndKeepsTwelve) {
    AppFacts facts = appWith({tracked("zeta", 20, 40), tracked("omega", 5, 40)},
                             {KeywordFact::suggestion("alpha", "us", 10, 50, nullopt)});
    // At priority 80: "Low competition" < "Push" < "Your title".
    EXPECT_EQ(ids(InsightsEngine::insights(facts, now)),
              (QStringList{"easyEntry|us|alpha", "quickWin|us|zeta", "titleGap|us|omega"}));

    // At priority 50 a title opening with a curly quote follows an ASCII one.
    // Texts compare after canonical composition, so a decomposed "é" sorts with
    // the precomposed one rather than before it.
    facts = appWith({tracked("focus", 7, nullopt, 12), tracked(QString::fromUtf8("e\u0301b"), 99, 5),
                     tracked(QString::fromUtf8("\u00e9a"), 99, 5)},
                    {KeywordFact::suggestion("zz", "us", 40, 30, nullopt)});
    // focus scores 50 from a five-place climb and zz scores 50 from difficulty 40. Both noVolume
    // hits score 30, and once composed "éa" precedes "éb".
    EXPECT_EQ(ids(InsightsEngine::insights(facts, now)),
              (QStringList{"easyEntry|us|zz", "momentumUp|us|focus",
                           QString::fromUtf8("noVolume|us|\u00e9a"),
                           QString::fromUtf8("noVolume|us|e\u0301b")}));

    // Thirteen quickWin proposals of falling priority: the weakest is cut.
    QList<KeywordFact> many;
    // Popularity falls from 100 to 52 in steps of 4, giving quickWin priorities from 95 down to
    // 83, one apart, and the names term00 to term12 sort the same way.
    for (int i = 0; i < 13; ++i)
        many.append(tracked(QString("term%1").arg(i, 2, 10, QChar('0')), 25, 100 - 4 * i));
    const QList<Insight> kept = InsightsEngine::insights(appWith(many, {}, "term"), now);
    // term12, the lowest at 83, is the only proposal cut, so the list ends at term11.
    ASSERT_EQ(kept.size(), InsightsEngine::maximumInsights);
    EXPECT_EQ(kept.first().id(), "quickWin|us|term00");
    EXPECT_EQ(kept.last().id(), "quickWin|us|term11");
}
