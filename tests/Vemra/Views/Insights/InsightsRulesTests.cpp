// The rules of the insights tab and its cards, as tables of cases.
#include "Vemra/Views/Insights/InsightsRules.h"

#include "Vemra/Views/Components/StorefrontText.h"

#include <gtest/gtest.h>

using namespace Vemra;
using Insights::InsightKind;
using Insights::MetadataPlan;
using RankingEngine::RankObservation;

namespace {

// A fixed reference instant, so every age below is the same on every run.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Fractional days become seconds, and the cast truncates toward zero: daysAgo(7) is 604800 seconds
// before now.
QDateTime daysAgo(double days) { return now.addSecs(qint64(-days * 86'400)); }

// The keyword was added 30 days before now; popularity and difficulty stay unknown unless given.
Keyword keyword(const QString &term, const QString &code, std::optional<qint64> popularity = std::nullopt,
                std::optional<qint64> difficulty = std::nullopt, bool paused = false) {
    Keyword k(term, code, daysAgo(30), paused);
    k.popularity = popularity;
    k.difficulty = difficulty;
    return k;
}

KeywordSuggestion suggestion(const QString &term, const QString &code, bool dismissed = false) {
    // Every suggestion comes from autocomplete, was seen two days ago, and has popularity 40 and
    // difficulty 20.
    KeywordSuggestion s(term, code, {"autocomplete"}, 1, 50, daysAgo(2), dismissed, false);
    s.popularity = 40;
    s.difficulty = 20;
    return s;
}

MetadataPlan::Placement placed(const QString &term, const QString &reason = QStringLiteral("Because.")) {
    return {term, 70, reason};
}

} // namespace

TEST(InsightsRules, BrandIsTheTextBeforeTheFirstSeparatorTriedInOrder) {
    const struct {
        QString name;
        QString brand;
    } cases[] = {
        {"Foo \u2013 Bar", "Foo"},
        {"Foo - Bar: Baz", "Foo"},
        {"Foo: Bar \u2013 Baz", "Foo: Bar"},      // the en dash wins over an earlier colon
        {" \u2013 Bar", " \u2013 Bar"},           // nothing before the dash: the whole name, untrimmed
        {"Tally", "Tally"},
        {"\t Tally\u00A0 - Habits", "Tally"},      // space separators and tabs are trimmed
        {"Tally\n - Habits", "Tally\n"},          // line breaks are not
        {" - Foo: Bar", "- Foo"},                 // an empty part falls through to the next separator
        {"Foo\u2013Bar", "Foo\u2013Bar"},          // a dash without blanks is no separator
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsightsRules::brand(c.name), c.brand) << c.name.toStdString();
}

TEST(InsightsRules, RefreshKeyJoinsAppMarketCountsAndWholeSecondsOfTheLastRefresh) {
    const struct {
        std::optional<QDateTime> lastRefresh;
        QString key;
    } cases[] = {
        {std::nullopt, "42|de|3|17|0"},
        {QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC), "42|de|3|17|1700000000"},
        {QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC), "42|de|3|17|1700000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsightsRules::refreshKey(42, "de", 3, 17, c.lastRefresh), c.key);
}

TEST(InsightsRules, MarketOfTheTab) {
    const QStringList markets{"us", "de"};
    // Initial market: the column's, else the remembered one, else the first, else "us".
    EXPECT_EQ(InsightsRules::initialMarket(QString("de"), QString("fr"), markets), "de");
    EXPECT_EQ(InsightsRules::initialMarket(std::nullopt, QString("fr"), markets), "fr");
    EXPECT_EQ(InsightsRules::initialMarket(std::nullopt, std::nullopt, markets), "us");
    // With neither choice and no markets, the fallback is "us".
    EXPECT_EQ(InsightsRules::initialMarket(std::nullopt, std::nullopt, {}), "us");
    // A market the app no longer has gives way to its first market.
    EXPECT_EQ(InsightsRules::activeMarketCode("de", markets), "de");
    // A code missing from the list gives way to the list's first market.
    EXPECT_EQ(InsightsRules::activeMarketCode("fr", markets), "us");
    // An empty list has nothing to fall back to, so the code is kept.
    EXPECT_EQ(InsightsRules::activeMarketCode("fr", {}), "fr");
    // A code the table lacks still makes a market.
    const auto unknown = InsightsRules::storefront("XQ");
    // The unknown code is lower-cased, gets an empty storefront ID and an "en-" locale.
    EXPECT_EQ(unknown.code(), "xq");
    EXPECT_EQ(unknown.storefrontID(), "");
    EXPECT_EQ(unknown.locale(), "en-xq");
    StorefrontText::overrideFlagSupport(true);
    EXPECT_EQ(InsightsRules::segmentTitle(InsightsRules::storefront("de")), "\U0001F1E9\U0001F1EA DE");
    // The override forces either answer on flag support; nullopt below restores detection, so
    // later tests see the default.
    StorefrontText::overrideFlagSupport(false);   // no colour emoji font: the code alone
    EXPECT_EQ(InsightsRules::segmentTitle(InsightsRules::storefront("de")), "DE");
    StorefrontText::overrideFlagSupport(std::nullopt);
    // The help text names the country, not the code.
    EXPECT_EQ(InsightsRules::segmentHelp("de"), "Advice for Germany");
}

TEST(InsightsRules, CompetitorGapsAreSearchesTwoCompetitorsRankInAndTheAppMissesAtMostSix) {
    const qint64 own = 1, a = 2, b = 3;
    QList<KeywordMetrics::TermRanking> rankings;
    for (int i = 0; i < 8; ++i)   // eight gaps, covered by both competitors
        rankings.append({QStringLiteral("gap %1").arg(i), "us", now, {9, a, 8, b}});
    // The app ranks in this search itself, so it is no gap.
    rankings.append({"ranked", "us", now, {a, b, own}});   // the app ranks: no gap
    // Only one competitor ranks here, fewer than the two needed.
    rankings.append({"single", "us", now, {a, 7}});         // one competitor: below the minimum
    const QStringList gaps = InsightsRules::competitorGaps(rankings, {a, b}, own);
    // Eight gaps qualify, but only the first six in input order are kept.
    EXPECT_EQ(gaps, (QStringList{"gap 0", "gap 1", "gap 2", "gap 3", "gap 4", "gap 5"}));
    // With no competitors nothing can qualify.
    EXPECT_TRUE(InsightsRules::competitorGaps(rankings, {}, own).isEmpty());
}

TEST(InsightsRules, KeywordFactsFromTheRankHistory) {
    // Popularity 60 and difficulty 40, so the opportunity can be worked out whatever the rank
    // history holds.
    const Keyword measured = keyword("habit tracker", "us", 60, 40);
    const struct {
        const char *what;
        QList<RankObservation> observations;
        std::optional<qint64> position;
        std::optional<qint64> weekAgo;
    } cases[] = {
        {"no snapshot", {}, std::nullopt, std::nullopt},
        {"only this week", {{daysAgo(6), 30}, {daysAgo(1), 12}}, 12, std::nullopt},
        {"exactly seven days ago counts", {{daysAgo(7), 30}, {daysAgo(1), 12}}, 12, 30},
        {"the latest before the cut-off", {{daysAgo(9), 50}, {daysAgo(8), 40}, {daysAgo(1), std::nullopt}},
         std::nullopt, 40},
    };
    for (const auto &c : cases) {
        const auto fact = InsightsRules::keywordFact(measured, c.observations, now);
        EXPECT_EQ(fact.position, c.position) << c.what;
        EXPECT_EQ(fact.positionWeekAgo, c.weekAgo) << c.what;
        EXPECT_TRUE(fact.isTracked);
        EXPECT_TRUE(fact.opportunity.has_value()) << c.what;   // metrics known: scored even without a rank
    }
    // (100 − 40) × 60 / 100 = 36.
    EXPECT_EQ(InsightsRules::keywordFact(measured, {}, now).opportunity, 36);   // (100-40)*60/100
    // With difficulty unknown, no opportunity is given.
    EXPECT_EQ(InsightsRules::keywordFact(keyword("x", "us", 60), {}, now).opportunity, std::nullopt);
}

TEST(InsightsRules, FactsHoldTheMarketsKeywordsAndOpenSuggestions) {
    TrackedApp app(7, "Tally \u2013 Habits", "Dev", std::nullopt, std::nullopt, QString("Daily goals"), {}, now, "us");
    std::vector<std::pair<Keyword, QList<RankObservation>>> keywords{
        {keyword("habit tracker", "us"), {}},
        {keyword("paused term", "us", std::nullopt, std::nullopt, true), {}},
        {keyword("habit tracker", "de"), {}},
        {keyword("only german", "de"), {}},
    };
    const std::vector<KeywordSuggestion> suggestions{
        suggestion("habit tracker", "us"),   // tracked in this market: not a suggestion fact
        suggestion("only german", "us"),     // tracked only elsewhere: a fact
        suggestion("dismissed", "us", true),
        suggestion("streaks", "de"),         // other market
        suggestion("goal planner", "us"),
    };
    // Facts are built for "us" only.
    const auto facts = InsightsRules::makeFacts(app, keywords, suggestions, "us", now, now);
    EXPECT_EQ(facts.name, "Tally \u2013 Habits");
    EXPECT_EQ(facts.subtitle, "Daily goals");
    // Only the requested market's code is listed, though the app has keywords in "de".
    EXPECT_EQ(facts.storefrontCodes, QStringList{"us"});
    QStringList tracked, open;
    for (const auto &fact : facts.keywords)
        tracked << fact.term;
    for (const auto &fact : facts.suggestions) {
        open << fact.term;
        EXPECT_FALSE(fact.isTracked);
        // (100 − 20) × 40 / 100 = 32, from the popularity and difficulty set in suggestion().
        EXPECT_EQ(fact.opportunity, 32);   // (100-20)*40/100
    }
    // Paused keywords still count as tracked; keywords from "de" are left out.
    EXPECT_EQ(tracked, (QStringList{"habit tracker", "paused term"}));
    // Suggestions tracked in this market, dismissed ones and ones from other markets are left out;
    // the rest keep their input order.
    EXPECT_EQ(open, (QStringList{"only german", "goal planner"}));
    EXPECT_EQ(facts.lastRefreshAt, now);
}

TEST(InsightsRules, AdviceCardsByKind) {
    const struct {
        InsightKind kind;
        const char *symbol;
        PaletteRole tint;
        const char *withTerm;
        const char *withoutTerm;
    } cases[] = {
        {InsightKind::quickWin, "bolt", PaletteRole::Success, "Show \u2018timer\u2019", "Open tracking"},
        {InsightKind::easyEntry, "arrow.right.circle", PaletteRole::Success, "Track it", "Track it"},
        {InsightKind::titleGap, "textformat", PaletteRole::Brass, "Show \u2018timer\u2019", "Open tracking"},
        {InsightKind::noVolume, "waveform.slash", PaletteRole::Warning, "Show \u2018timer\u2019", "Open tracking"},
        {InsightKind::marketGap, "globe", PaletteRole::Brass, "Open research", "Open research"},
        {InsightKind::momentumUp, "arrow.up.right", PaletteRole::Success, "Show \u2018timer\u2019", "Open tracking"},
        {InsightKind::momentumDown, "arrow.down.right", PaletteRole::Warning, "Show \u2018timer\u2019",
         "Open tracking"},
        {InsightKind::staleData, "clock.arrow.circlepath", PaletteRole::Brass, "Open tracking", "Open tracking"},
    };
    for (const auto &c : cases) {
        Insights::Insight insight;
        insight.kind = c.kind;
        EXPECT_EQ(InsightsRules::symbolName(c.kind), c.symbol);
        EXPECT_EQ(InsightsRules::tint(c.kind), c.tint);
        // Without terms, each kind gets its fallback title.
        EXPECT_EQ(InsightsRules::actionTitle(insight), c.withoutTerm);
        insight.terms = {"timer", "focus"};
        // Kinds that name a term use the first one, in curly quotes; easy-entry, market-gap and
        // stale-data titles ignore the terms.
        EXPECT_EQ(InsightsRules::actionTitle(insight), c.withTerm);
    }
    // Six basics, the same list the basics card shows.
    EXPECT_EQ(InsightsRules::basics().size(), 6);
}

TEST(InsightsRules, AuditCountersCountGraphemeClustersOfTheWholeText) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");   // one emoji
    const struct {
        QString text;
        qint64 limit;
        const char *counter;
        PaletteRole color;
    } cases[] = {
        {QString(30, 'a'), 30, "30/30", PaletteRole::Muted},
        {QString(31, 'a'), 30, "31/30", PaletteRole::Danger},
        {QString(101, 'k'), 100, "101/100", PaletteRole::Danger},
        {QString(29, 'a') + family, 30, "30/30", PaletteRole::Muted},
        {QString(29, 'a') + QStringLiteral("e\u0301"), 30, "30/30", PaletteRole::Muted},
        {QStringLiteral("  "), 30, "2/30", PaletteRole::Muted},   // blanks count, untrimmed
        {QString(), 100, "0/100", PaletteRole::Muted},
    };
    for (const auto &c : cases) {
        // Muted at or under the limit, Danger over it.
        EXPECT_EQ(InsightsRules::counterText(c.text, c.limit), c.counter);
        EXPECT_EQ(InsightsRules::counterColor(c.text, c.limit), c.color) << c.counter;
    }
    EXPECT_EQ(InsightsRules::limit(InsightsRules::Field::name), 30);
    EXPECT_EQ(InsightsRules::limit(InsightsRules::Field::subtitle), 30);
    EXPECT_EQ(InsightsRules::limit(InsightsRules::Field::keywords), 100);
}

TEST(InsightsRules, AppendingWordsToTheKeywordField) {
    const struct {
        QString field;
        QString result;
    } cases[] = {
        {"pomodoro, study ", "pomodoro, study,timer,focus"},   // the inner blank stays, the trailing one goes
        {"", "timer,focus"},
        {"  \n", "timer,focus"},
        {"\npomodoro\n", "pomodoro,timer,focus"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsightsRules::appendToKeywordField(c.field, {"timer", "focus"}), c.result);
    EXPECT_EQ(InsightsRules::addWordsTitle(2), "Add 2 words");
    EXPECT_EQ(InsightsRules::checkHelp("timer"), "Check \u2018timer\u2019");
}

TEST(InsightsRules, PlanTextsAndCounters) {
    MetadataPlan plan;
    plan.title = {placed("habit tracker"), placed("daily goals")};
    plan.subtitle = {placed("streak"), placed("routine")};
    plan.keywordField = {"timer", "focus", "study"};
    const QString title = InsightsRules::titleText("Tally", plan);
    // Brand and terms are joined with " – ", an en dash between spaces.
    EXPECT_EQ(title, "Tally \u2013 habit tracker \u2013 daily goals");
    EXPECT_EQ(InsightsRules::planCountText(35, 30), "35 / 30");
    // Over the limit is a Warning in the plan; exactly at the limit stays Muted.
    EXPECT_EQ(InsightsRules::planCountColor(35, 30), PaletteRole::Warning);
    EXPECT_EQ(InsightsRules::planCountColor(30, 30), PaletteRole::Muted);
    // No brand, no leading separator; empty terms are dropped.
    plan.title.append(placed(""));
    // With no brand there is no leading separator, and the empty placement appended above is
    // dropped.
    EXPECT_EQ(InsightsRules::titleText("", plan), "habit tracker \u2013 daily goals");
    // An empty plan's title is the brand alone.
    EXPECT_EQ(InsightsRules::titleText("Tally", MetadataPlan{}), "Tally");
    // Subtitle terms are joined with single spaces; keyword field words with bare commas.
    EXPECT_EQ(InsightsRules::subtitleText(plan), "streak routine");
    EXPECT_EQ(InsightsRules::keywordFieldText(plan), "timer,focus,study");
    EXPECT_EQ(InsightsRules::planHeader(std::nullopt), "Metadata plan");
    // With a storefront, the header names its country.
    EXPECT_EQ(InsightsRules::planHeader(InsightsRules::storefront("de")), "Metadata plan for Germany");
}
