/*
 * Implements the widget-free rules of the insights tab and its cards. The tab helpers choose the
 * market, build the change key and assemble AppFacts. makeFacts keeps one market's keywords and
 * suggestions and turns each into a KeywordFact through keywordFact or suggestionFact. Both of
 * those compute the opportunity through OpportunityScore after clamping the inputs to int range.
 * The card helpers map insight kinds, finding kinds and severities to symbol names and palette
 * roles, and build the translated texts in the "InsightsTabView" context.
 */
#include "Vemra/Views/Insights/InsightsRules.h"

#include "Vemra/Views/Components/StorefrontText.h"

#include "KeywordMetrics/CompetitorOverlap.h"
#include "KeywordMetrics/OpportunityScore.h"
#include "Platform/Text.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace Vemra::InsightsRules {

namespace {

// A free function, since this namespace has no QObject tr(). It translates in the tab's context so
// these strings share the tab's translations.
QString tr(const char *text) { return QCoreApplication::translate("InsightsTabView", text); }

// Matches tabs and every Unicode space separator, such as U+00A0. Unlike QString::trimmed it does
// not treat line breaks as trimmable.
bool isSpaceOrTab(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString trimSpacesAndTabs(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Returns nullopt unless both popularity and difficulty are present; the position is optional.
// Each value is clamped to ±1,000,000 before narrowing to int, so 5'000'000'000 becomes 1'000'000
// instead of a wrapped int.
std::optional<qint64> opportunity(std::optional<qint64> popularity, std::optional<qint64> difficulty,
                                  std::optional<qint64> position) {
    if (!popularity || !difficulty)
        return std::nullopt;
    const auto clampInt = [](qint64 value) { return int(std::clamp<qint64>(value, -1'000'000, 1'000'000)); };
    std::optional<int> own;
    if (position)
        own = clampInt(*position);
    return KeywordMetrics::OpportunityScore::score(clampInt(*popularity), clampInt(*difficulty), own);
}

} // namespace

// ---- the tab ---------------------------------------------------------------

QString initialMarket(const std::optional<QString> &columnMarket, const std::optional<QString> &storedMarket,
                      const QStringList &marketCodes) {
    // The first present value wins. With column "gb", stored "de" and codes ["us"] the result is
    // "gb"; with nothing at all it is the United States storefront's code.
    if (columnMarket)
        return *columnMarket;
    if (storedMarket)
        return *storedMarket;
    if (!marketCodes.isEmpty())
        return marketCodes.constFirst();
    return AppStoreClient::Storefronts::unitedStates().code();
}

QString activeMarketCode(const QString &market, const QStringList &marketCodes) {
    // For example, "de" with codes ["us","gb"] gives "us". With no codes, "de" is kept even though
    // the app lacks it.
    if (marketCodes.contains(market))
        return market;
    if (!marketCodes.isEmpty())
        return marketCodes.constFirst();
    return market;
}

AppStoreClient::Storefront storefront(const QString &code) {
    if (auto known = AppStoreClient::Storefronts::storefront(code))
        return *known;
    // Example: the unknown code "ZZ" gives the code "zz", an empty storefront id and the locale
    // "en-zz".
    const QString lower = AppStoreClient::fullLowerCase(code);
    return AppStoreClient::Storefront(lower, QString(), QStringLiteral("en-") + lower);
}

QString brand(const QString &name) {
    // The separators are tried in list order, not by where they occur. "Notes: Pro - Lite" has no
    // " – ", so " - " wins and gives "Notes: Pro". Only the first occurrence of each separator is
    // checked. When the text before it trims to empty, as in ": Pro", the next separator is tried.
    static const QString separators[] = {QStringLiteral(" \u2013 "), QStringLiteral(" - "), QStringLiteral(":")};
    for (const QString &separator : separators) {
        const qsizetype index = name.indexOf(separator, 0, Qt::CaseSensitive);
        if (index < 0)
            continue;
        const QString before = trimSpacesAndTabs(name.left(index));
        if (!before.isEmpty())
            return before;
    }
    return name;
}

QString refreshKey(qint64 adamID, const QString &activeMarketCode, qint64 keywordCount, qint64 suggestionCount,
                   const std::optional<QDateTime> &lastRefreshAt) {
    // Integer division truncates toward zero, as the key asks.
    const qint64 seconds = lastRefreshAt && lastRefreshAt->isValid() ? lastRefreshAt->toMSecsSinceEpoch() / 1000 : 0;
    // Example: app 123 in "us" with 4 keywords, 7 suggestions and no refresh gives "123|us|4|7|0".
    // An invalid date also yields 0. A refresh 1,999 ms after the epoch yields 1.
    return QString::number(adamID) + u'|' + activeMarketCode + u'|' + QString::number(keywordCount) + u'|' +
           QString::number(suggestionCount) + u'|' + QString::number(seconds);
}

QStringList competitorGaps(const QList<KeywordMetrics::TermRanking> &rankingsOfMarket,
                           const QList<qint64> &competitorIDs, qint64 ownID) {
    QStringList gaps;
    // Without competitors there can be no gap, so the overlap is not computed at all.
    if (competitorIDs.isEmpty())
        return gaps;
    // The 2 is handed to CompetitorOverlap::rows together with the competitors and the app's own
    // id. The loop skips rows where the app has a position or no competitor has one, and stops
    // once gapLimit (6) terms are collected, in the order rows returns them.
    for (const auto &row : KeywordMetrics::CompetitorOverlap::rows(rankingsOfMarket, competitorIDs, ownID, 2)) {
        if (row.ownPosition || row.positions.isEmpty())
            continue;
        gaps.append(row.term);
        if (gaps.size() == gapLimit)
            break;
    }
    return gaps;
}

Insights::KeywordFact keywordFact(const Keyword &keyword, const QList<RankingEngine::RankObservation> &observations,
                                  const QDateTime &now) {
    Insights::KeywordFact fact;
    fact.term = keyword.term;
    fact.storefrontCode = keyword.storefrontCode;
    // The observations are in ascending time, so the last one is the current position. The
    // baseline is taken at now minus weekSeconds.
    if (!observations.isEmpty())
        fact.position = observations.constLast().position;
    if (auto baseline = RankingEngine::RankHistory::baseline(observations, now.addSecs(-weekSeconds)))
        fact.positionWeekAgo = baseline->position;
    fact.difficulty = keyword.difficulty;
    fact.popularity = keyword.popularity;
    // The opportunity uses the latest position, so a keyword without observations is scored as
    // unranked.
    fact.opportunity = opportunity(keyword.popularity, keyword.difficulty, fact.position);
    fact.isTracked = true;
    return fact;
}

Insights::KeywordFact suggestionFact(const KeywordSuggestion &suggestion) {
    return Insights::KeywordFact::suggestion(
        suggestion.term, suggestion.storefrontCode, suggestion.difficulty, suggestion.popularity,
        opportunity(suggestion.popularity, suggestion.difficulty, suggestion.position));
}

Insights::AppFacts makeFacts(const TrackedApp &app,
                             const std::vector<std::pair<Keyword, QList<RankingEngine::RankObservation>>> &keywords,
                             const std::vector<KeywordSuggestion> &suggestions, const QString &code,
                             const std::optional<QDateTime> &lastRefreshAt, const QDateTime &now) {
    Insights::AppFacts facts;
    facts.name = app.name;
    facts.subtitle = app.subtitle;
    // The facts cover only the requested market, even when the app has others.
    facts.storefrontCodes = QStringList{code};
    QSet<QString> trackedKeys;
    for (const auto &[keyword, observations] : keywords) {
        // Keys are "<code>|<term>" across every market, compared case-sensitively. A term tracked
        // only in "gb" therefore does not hide a "us" suggestion of it.
        trackedKeys.insert(keyword.storefrontCode + u'|' + keyword.term);
        // Paused keywords are not filtered out; only the market decides.
        if (keyword.storefrontCode == code)
            facts.keywords.append(keywordFact(keyword, observations, now));
    }
    for (const KeywordSuggestion &suggestion : suggestions) {
        // A suggestion is dropped for another market, for being dismissed, or for a term already
        // tracked in this market.
        if (suggestion.storefrontCode != code || suggestion.isDismissed ||
            trackedKeys.contains(suggestion.storefrontCode + u'|' + suggestion.term))
            continue;
        facts.suggestions.append(suggestionFact(suggestion));
    }
    facts.lastRefreshAt = lastRefreshAt;
    return facts;
}

QString segmentHelp(const QString &code) { return tr("Advice for %1").arg(AppStoreClient::countryName(code)); }

QString segmentTitle(const AppStoreClient::Storefront &market) {
    return StorefrontText::flagAndCode(market);
}

// ---- advice cards ------------------------------------------------------------

QString symbolName(Insights::InsightKind kind) {
    using K = Insights::InsightKind;
    // Each switch covers every listed enumerator. The return after it handles any other value,
    // here "lightbulb".
    switch (kind) {
    case K::quickWin: return QStringLiteral("bolt");
    case K::easyEntry: return QStringLiteral("arrow.right.circle");
    case K::titleGap: return QStringLiteral("textformat");
    case K::noVolume: return QStringLiteral("waveform.slash");
    case K::marketGap: return QStringLiteral("globe");
    case K::momentumUp: return QStringLiteral("arrow.up.right");
    case K::momentumDown: return QStringLiteral("arrow.down.right");
    case K::staleData: return QStringLiteral("clock.arrow.circlepath");
    }
    return QStringLiteral("lightbulb");
}

PaletteRole tint(Insights::InsightKind kind) {
    using K = Insights::InsightKind;
    switch (kind) {
    // Rising and quick-win kinds are Success, weak or falling ones Warning, and the informational
    // kinds Brass, which is also the fallback.
    case K::quickWin:
    case K::easyEntry:
    case K::momentumUp: return PaletteRole::Success;
    case K::noVolume:
    case K::momentumDown: return PaletteRole::Warning;
    case K::titleGap:
    case K::marketGap:
    case K::staleData: return PaletteRole::Brass;
    }
    return PaletteRole::Brass;
}

QString actionTitle(const Insights::Insight &insight) {
    using K = Insights::InsightKind;
    // Stale data, market gaps and easy entries have fixed titles. Every other kind names its first
    // term and falls back to "Open tracking" without terms.
    switch (insight.kind) {
    case K::staleData: return tr("Open tracking");
    case K::marketGap: return tr("Open research");
    case K::easyEntry: return tr("Track it");
    default: break;
    }
    if (insight.terms.isEmpty())
        return tr("Open tracking");
    // Example: terms ["photo editor"] give "Show ‘photo editor’".
    return tr("Show \u2018%1\u2019").arg(insight.terms.constFirst());
}

QStringList basics() {
    // The tips are built and translated on each call, so every card gets the current language.
    return {
        tr("The title holds 30 characters. Your strongest term belongs in it, at the front."),
        tr("The subtitle holds another 30 characters. Use it for your second term, not for a slogan."),
        tr("The keyword field holds 100 characters: comma separated, no spaces, no word twice, nothing that is "
           "already in the title."),
        tr("Every localisation is indexed on its own, so a German keyword field only works in German storefronts."),
        tr("Ratings weigh on ranking. A term you can rank for today can move out of reach as competitors collect "
           "reviews."),
        tr("Screenshots do not rank you. They decide whether the people who find you install."),
    };
}

// ---- the audit card ----------------------------------------------------------

qint64 limit(Field field) {
    switch (field) {
    case Field::name: return titleLimit;
    case Field::subtitle: return subtitleLimit;
    case Field::keywords: return keywordLimit;
    }
    return keywordLimit;
}

QString counterText(const QString &text, qint64 limit) {
    // Counts grapheme clusters of the untrimmed text, so an "e" with a combining accent counts as
    // 1. "Notes" against a limit of 30 gives "5/30".
    return QString::number(Platform::Text::graphemeCount(text)) + u'/' + QString::number(limit);
}

PaletteRole counterColor(const QString &text, qint64 limit) {
    // A count equal to the limit stays Muted; 31 against 30 turns Danger.
    return Platform::Text::graphemeCount(text) > limit ? PaletteRole::Danger : PaletteRole::Muted;
}

QString symbolName(Insights::MetadataFinding::Kind kind) {
    using K = Insights::MetadataFinding::Kind;
    switch (kind) {
    case K::overLimit: return QStringLiteral("exclamationmark.triangle");
    case K::waste: return QStringLiteral("scissors");
    case K::roomLeft: return QStringLiteral("text.append");
    case K::missing: return QStringLiteral("text.magnifyingglass");
    case K::unchecked: return QStringLiteral("questionmark.circle");
    }
    return QStringLiteral("questionmark.circle");
}

PaletteRole tint(Insights::MetadataFinding::Severity severity) {
    using S = Insights::MetadataFinding::Severity;
    switch (severity) {
    case S::problem: return PaletteRole::Danger;
    case S::waste: return PaletteRole::Warning;
    case S::hint: return PaletteRole::Brass;
    }
    return PaletteRole::Brass;
}

QString appendToKeywordField(const QString &keywordField, const QStringList &terms) {
    // trimmed() removes line breaks as well as blanks. The terms are joined with no spaces, so "
    // a,b \n" with ["c","d"] gives "a,b,c,d".
    const QString trimmed = keywordField.trimmed();
    const QString joined = terms.join(u',');
    return trimmed.isEmpty() ? joined : trimmed + u',' + joined;
}

QString addWordsTitle(qsizetype count) {
    return tr("Add %1").arg(Platform::Text::counted(count, tr("word"), tr("words")));
}

QString checkHelp(const QString &term) { return tr("Check \u2018%1\u2019").arg(term); }

// ---- the plan card -----------------------------------------------------------

QString titleText(const QString &brand, const Insights::MetadataPlan &plan) {
    QStringList parts;
    if (!brand.isEmpty())
        parts.append(brand);
    for (const auto &placement : plan.title)
        if (!placement.term.isEmpty())
            parts.append(placement.term);
    return parts.join(QStringLiteral(" \u2013 "));
}

QString subtitleText(const Insights::MetadataPlan &plan) {
    QStringList terms;
    // Unlike titleText, this keeps empty terms when joining.
    for (const auto &placement : plan.subtitle)
        terms.append(placement.term);
    return terms.join(u' ');
}

QString keywordFieldText(const Insights::MetadataPlan &plan) { return plan.keywordField.join(u','); }

// The same "%1 / %2" pattern serves every language and is not translated.
QString planCountText(qint64 count, qint64 limit) { return QStringLiteral("%1 / %2").arg(count).arg(limit); }

PaletteRole planCountColor(qint64 count, qint64 limit) {
    // As with counterColor, a count equal to the limit stays Muted; here the colour beyond it is
    // Warning.
    return count > limit ? PaletteRole::Warning : PaletteRole::Muted;
}

QString planHeader(const std::optional<AppStoreClient::Storefront> &market) {
    // Without a market the header has no country name.
    if (!market)
        return tr("Metadata plan");
    return tr("Metadata plan for %1").arg(AppStoreClient::countryName(market->code()));
}

} // namespace Vemra::InsightsRules
