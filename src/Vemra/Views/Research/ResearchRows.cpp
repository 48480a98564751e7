/*
 * Computes the research tab's rows and summary. build() makes one RowMaker, which shares a single
 * TopAppsIndex and caches each market's flag and name, and turns every suggestion into an optional
 * row. It then passes suggestion/row pairs to assemble(). assemble() keeps the rows that count,
 * splits them into the sorted rows the filter passes and counts of hidden ones, and derives the
 * tab market, unresearched markets, unanalyzed count, typed term and empty state. assemble() works
 * through pointers to records held by its caller, so those records must outlive the call.
 */
#include "Vemra/Views/Research/ResearchRows.h"

#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Vemra/Views/Research/SuggestionSort.h"

#include "KeywordMetrics/OpportunityScore.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "RankingEngine/RankFormatter.h"

#include <QHash>

namespace Vemra {

namespace {

// Passed to RankFormatter::label as the rank limit for each position label.
constexpr qint64 rankLimit = 250;
// Minimum grapheme count for isTypedTerm: a normalised text of 2 characters leads to
// filterHidesEverything, one of 3 to termNotFound.
constexpr qsizetype typedTermLength = 3;   // characters (grapheme clusters)

// Narrows a stored 64-bit value to int for OpportunityScore by clamping rather than wrapping, so
// 3000000000 becomes 2147483647. An empty optional stays empty.
std::optional<int> asInt(std::optional<qint64> value) {
    if (!value)
        return std::nullopt;
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Splits only on plain spaces and skips empty parts, so "  photo  editor " gives 2; tabs or other
// whitespace do not split.
qint64 wordCount(const QString &term) {
    return term.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

} // namespace

bool ResearchRows::isTypedTerm(const QString &normalizedText) {
    return Platform::Text::graphemeCount(normalizedText) >= typedTermLength;
}

// A code missing from the storefront table still yields a storefront, built from the code itself
// with locale "en-" plus the code, so "xx" gives "en-xx" and the row can still be made.
AppStoreClient::Storefront ResearchRows::storefront(const QString &code) {
    return AppStoreClient::Storefronts::storefront(code).value_or(
        AppStoreClient::Storefront(code, QString(), QStringLiteral("en-") + code));
}

// The filter's market wins only when the table knows it; an unknown filter code falls back to the
// primary storefront, while assemble still checks the raw filter code for isMarketUnresearched.
AppStoreClient::Storefront ResearchRows::tabMarket(const TrackedApp &app, const KeywordFilter &filter) {
    if (filter.marketCode)
        if (auto known = AppStoreClient::Storefronts::storefront(*filter.marketCode))
            return *known;
    return app.primaryStorefront();
}

// build composes the same "<code>|<term>" string inline from a suggestion, so the two must stay in
// the same format or tracked suggestions would show as rows.
QString ResearchRows::trackingKey(const Keyword &keyword) {
    return keyword.storefrontCode + QLatin1Char('|') + keyword.term;
}

// Results keep the order of suggestions, not of rows: the row ids become a set, then one pass over
// suggestions keeps the matches. Duplicate row ids are harmless, and suggestions without a row are
// dropped.
std::vector<KeywordSuggestion> ResearchRows::suggestionsFor(const std::vector<SuggestionRow> &rows,
                                                            const std::vector<KeywordSuggestion> &suggestions) {
    QSet<PersistentID> ids;
    for (const SuggestionRow &row : rows)
        ids.insert(row.id);
    std::vector<KeywordSuggestion> result;
    for (const KeywordSuggestion &suggestion : suggestions)
        if (ids.contains(suggestion.persistentID))
            result.push_back(suggestion);
    return result;
}

ResearchRows::RowMaker::RowMaker(const TrackedApp &app, const TopAppsIndex &index) : m_index(index) {
    const QStringList codes = app.marketCodes();
    m_markets = QSet<QString>(codes.begin(), codes.end());
}

// A suggestion outside the app's markets, dismissed or tracked gets no row; any other suggestion
// gets every field filled.
std::optional<SuggestionRow> ResearchRows::RowMaker::row(const KeywordSuggestion &suggestion, bool isTracked) const {
    if (!m_markets.contains(suggestion.storefrontCode) || suggestion.isDismissed || isTracked)
        return std::nullopt;

    // Storefront facts are the same for every row of a market: look them up once.
    auto facts = m_facts.constFind(suggestion.storefrontCode);
    // On the first row of a market, look it up (with the fallback) and cache it; m_facts is
    // mutable so the const row() can fill it.
    if (facts == m_facts.constEnd()) {
        const auto market = storefront(suggestion.storefrontCode);
        facts = m_facts.insert(suggestion.storefrontCode, {market.flag(), AppStoreClient::countryName(market.code())});
    }

    SuggestionRow row;
    row.id = suggestion.persistentID;
    row.term = suggestion.term;
    row.flag = facts->flag;
    row.storefrontCode = suggestion.storefrontCode;
    row.storefrontName = facts->name;
    row.sources = SuggestionPresentation::orderedSources(suggestion.sources());
    row.popularity = suggestion.popularity;
    row.difficulty = suggestion.difficulty;
    // Opportunity needs both popularity and difficulty, and the dereferences rely on this check;
    // position may be absent and is passed on as an empty optional.
    if (suggestion.popularity && suggestion.difficulty)
        row.opportunity = KeywordMetrics::OpportunityScore::score(*asInt(suggestion.popularity),
                                                                  *asInt(suggestion.difficulty),
                                                                  asInt(suggestion.position));
    row.position = suggestion.position;
    row.isAnalyzed = suggestion.isPositionChecked();
    // An unchecked suggestion shows an em dash instead of a rank label, whatever position it
    // stores.
    row.positionLabel = row.isAnalyzed ? RankingEngine::RankFormatter::label(suggestion.position, rankLimit, true)
                                       : QStringLiteral("\u2014");
    row.isBrandLike = suggestion.isBrandLike;
    row.wordCount = wordCount(suggestion.term);
    row.score = suggestion.score;
    // These flags read the raw sources, independently of the ordered sources shown in the row.
    row.isFromSearch = suggestion.sourcesRaw.contains(QStringLiteral("search"));
    row.isCombination = suggestion.sourcesRaw.contains(QStringLiteral("combination"));
    // At most 3 top-app icons, plus the rival evidence, both from the shared index for this term
    // and market.
    row.topApps = m_index.icons(suggestion.term, suggestion.storefrontCode, 3);
    row.rivals = m_index.evidence(suggestion.term, suggestion.storefrontCode);
    return row;
}

ResearchRows ResearchRows::build(const Input &input) {
    // Every keyword counts as tracking, whatever its state.
    QSet<QString> tracked;
    tracked.reserve(qsizetype(input.keywords.size()));
    for (const Keyword &keyword : input.keywords)
        tracked.insert(trackingKey(keyword));
    const TopAppsIndex index(input.topAppLists, input.app.adamID, input.app.competitorIDs);
    const RowMaker maker(input.app, index);

    // All rows are built before any pointer is taken, so the Item pointers into this vector are
    // not invalidated by a later push_back.
    std::vector<std::optional<SuggestionRow>> rows;
    rows.reserve(input.suggestions.size());
    for (const KeywordSuggestion &suggestion : input.suggestions)
        rows.push_back(maker.row(suggestion, tracked.contains(suggestion.storefrontCode + QLatin1Char('|') +
                                                              suggestion.term)));
    std::vector<Item> items;
    items.reserve(input.suggestions.size());
    for (std::size_t i = 0; i < input.suggestions.size(); ++i)
        items.push_back({&input.suggestions[i], rows[i] ? &*rows[i] : nullptr});
    return assemble(input.app, items, input.filter, input.sortOrder);
}

ResearchRows ResearchRows::assemble(const TrackedApp &app, const std::vector<Item> &items,
                                    const KeywordFilter &filter, const SuggestionSortOrder &sortOrder) {
    ResearchRows result;
    result.market = tabMarket(app, filter);
    const bool filterActive = filter.isActive();
    const QString normalizedText = RankingEngine::KeywordNormalizer::normalize(filter.text);
    const QString tabCode = result.market.code();
    bool typedTermTaken = false;
    QSet<QString> researched;
    result.rows.reserve(items.size());

    for (const Item &item : items) {
        const KeywordSuggestion &suggestion = *item.suggestion;
        // Any suggestion, dismissed or stale included, marks its market as researched.
        researched.insert(suggestion.storefrontCode);
        // Only tab-market, non-dismissed suggestions feed the unanalyzed count and the typed-term
        // check; tracked ones count too, as this looks at suggestions, not rows.
        if (suggestion.storefrontCode == tabCode && !suggestion.isDismissed) {
            if (!suggestion.isPositionChecked() && !suggestion.isStale)
                ++result.unanalyzedCount;
            // Ignores letter case: a suggestion "Photo Editor" takes the typed "photo editor".
            if (!typedTermTaken && suggestion.term.compare(normalizedText, Qt::CaseInsensitive) == 0)
                typedTermTaken = true;
        }
        // A stale suggestion counts only while the filter is active.
        if (item.row && (!suggestion.isStale || filterActive))
            result.rows.push_back(*item.row);
    }

    // Each row either passes into shown or adds to hidden through countHidden, so hidden counts
    // only rows that fail the filter.
    const KeywordFilter::Matcher matcher(filter);
    std::vector<SuggestionRow> passing;
    for (const SuggestionRow &row : result.rows) {
        if (matcher.matches(row))
            passing.push_back(row);
        else
            matcher.countHidden(SuggestionFacts::of(row), result.hidden);
    }
    result.shown = SuggestionSort::sorted(std::move(passing), sortOrder);

    for (const QString &code : app.marketCodes())
        if (!researched.contains(code))
            result.unresearchedMarkets.insert(code);

    // typedTerm is set only for a text of 3 or more grapheme clusters that no tab-market
    // suggestion carries.
    if (isTypedTerm(normalizedText) && !typedTermTaken)
        result.typedTerm = normalizedText;

    // With a filter market, whether that market has no suggestion at all; without one, whether the
    // app has no suggestions.
    result.isMarketUnresearched =
        filter.marketCode ? !researched.contains(*filter.marketCode) : items.empty();

    // The first case that fits wins: a filter text of "ph" that hides every row gives
    // filterHidesEverything, while "pho" gives termNotFound("pho").
    if (result.shown.empty()) {
        if (result.rows.empty())
            result.emptyState = ResearchEmptyStateKind::nothingAnywhere();
        else if (result.isMarketUnresearched)
            result.emptyState = ResearchEmptyStateKind::marketNotResearched();
        else if (!isTypedTerm(normalizedText))
            result.emptyState = ResearchEmptyStateKind::filterHidesEverything();
        else
            result.emptyState = ResearchEmptyStateKind::termNotFound(normalizedText);
    }
    return result;
}

} // namespace Vemra
