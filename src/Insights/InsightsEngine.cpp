/*
 * Turns an AppFacts snapshot into a ranked, deduplicated list of advice cards. insights() splits
 * the facts into tracked keywords and untracked suggestions. It then runs seven rule functions in
 * a fixed order, each appending proposals to one shared list. Next it keeps one proposal per kind,
 * terms and storefront, choosing the one comesBefore prefers. Finally it sorts by comesBefore and
 * cuts the list to maximumInsights. Each rule sets its own priority, and ties are resolved by
 * title and then by id in scalar order, so equal input and time give equal output.
 */
#include "Insights/InsightsEngine.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace Insights {

namespace {

using std::int64_t;

// Wraps the term in typographic single quotes (U+2018, U+2019).
QString quoted(const QString& term)
{
    return u'\u2018' + term + u'\u2019';
}

// Full case mapping, so storefront codes appear upper-cased in card text.
QString upper(const QString& code)
{
    return Platform::Text::uppercasedFull(code);
}

QString num(int64_t value)
{
    return QString::number(value);
}

void staleData(const AppFacts& facts, const QList<KeywordFact>& tracked, const QDateTime& now,
               QList<Insight>& out)
{
    // With no tracked keyword there is no staleness card, even if nothing was ever fetched.
    if (tracked.isEmpty())
        return;
    const int64_t n = tracked.size();
    if (!facts.lastRefreshAt) {
        out.append(Insight{InsightKind::staleData, 90,
                           QStringLiteral("Rankings have not been fetched yet"),
                           Platform::Text::plural(n, QStringLiteral("1 keyword is"),
                                                  num(n) + QStringLiteral(" keywords are"))
                               + QStringLiteral(" tracked but no ranking has arrived. ")
                               + QStringLiteral("A refresh fills in the positions."),
                           {{Insight::NumberKey::count, n}}, {}, std::nullopt});
        return;
    }
    // The age is negative when the refresh lies after now, and such an age never passes the
    // threshold.
    const double age = double(facts.lastRefreshAt->msecsTo(now)) / 1000.0;
    // The threshold is strictly more than 48 hours (172800 s). An age of exactly 48 hours gives no
    // card.
    if (!(age > 172800.0))
        return;
    // Both values truncate. Example: 200000 s gives 2 days and 55 hours.
    const auto ageDays = static_cast<int64_t>(age / 86400.0);
    const auto ageHours = static_cast<int64_t>(age / 3600.0);
    out.append(Insight{InsightKind::staleData, 90,
                       QStringLiteral("Rankings are ")
                           + Platform::Text::counted(ageDays, QStringLiteral("day"), QStringLiteral("days"))
                           + QStringLiteral(" old"),
                       QStringLiteral("The last refresh finished ")
                           + Platform::Text::counted(ageHours, QStringLiteral("hour"), QStringLiteral("hours"))
                           + QStringLiteral(" ago. ")
                           + QStringLiteral("Positions may have moved since then."),
                       {{Insight::NumberKey::ageDays, ageDays},
                        {Insight::NumberKey::ageHours, ageHours},
                        {Insight::NumberKey::count, n}},
                       {}, std::nullopt});
}

void titleGap(const AppFacts& facts, const QList<KeywordFact>& tracked, QList<Insight>& out)
{
    // At most one card results: the best-ranked qualifying fact across all storefronts.
    const KeywordFact* chosen = nullptr;
    for (const KeywordFact& fact : tracked) {
        // Only facts ranked in the top 20 with popularity of at least 40 qualify.
        if (!fact.position || *fact.position > 20 || !fact.popularity || *fact.popularity < 40)
            continue;
        // Terms that containsAllWords finds in the name and optional subtitle are already covered,
        // so they are skipped.
        if (RankingEngine::KeywordMatching::containsAllWords(
                fact.term, QList<std::optional<QString>>{facts.name, facts.subtitle}))
            continue;
        // A lower position wins. On equal positions the term earlier in scalar order wins, so list
        // order does not matter. Example: "edit" beats "photo" when both rank #5.
        if (!chosen || *fact.position < *chosen->position
            || (*fact.position == *chosen->position
                && Platform::Text::compareScalarOrder(fact.term, chosen->term) < 0))
            chosen = &fact;
    }
    if (!chosen)
        return;
    out.append(Insight{InsightKind::titleGap, 80,
                       QStringLiteral("Your title doesn\u2019t mention ") + quoted(chosen->term),
                       QStringLiteral("You rank #") + num(*chosen->position) + QStringLiteral(" in ")
                           + upper(chosen->storefrontCode) + QStringLiteral(" ")
                           + QStringLiteral("for it with popularity ") + num(*chosen->popularity)
                           + QStringLiteral(", yet neither the name nor the subtitle contains it."),
                       {{Insight::NumberKey::position, *chosen->position},
                        {Insight::NumberKey::popularity, *chosen->popularity}},
                       {chosen->term}, chosen->storefrontCode});
}

void quickWin(const QList<KeywordFact>& tracked, QList<Insight>& out)
{
    for (const KeywordFact& fact : tracked) {
        // Only positions 11 to 30 inclusive qualify, the ranks just outside the top 10.
        if (!fact.position || *fact.position < 11 || *fact.position > 30 || !fact.popularity
            || *fact.popularity < 40)
            continue;
        const int64_t popularity = *fact.popularity;
        // The priority is 70 plus min(popularity,100)/4 in integer division. Popularity 40 gives
        // 80, 75 gives 88, and 100 or more gives 95.
        out.append(Insight{InsightKind::quickWin, 70 + std::min<int64_t>(popularity, 100) / 4,
                           QStringLiteral("Push ") + quoted(fact.term) + QStringLiteral(" into the top 10"),
                           QStringLiteral("You rank #") + num(*fact.position) + QStringLiteral(" in ")
                               + upper(fact.storefrontCode) + QStringLiteral(" with popularity ")
                               + num(popularity) + QStringLiteral(". ")
                               + QStringLiteral("A small gain here is visible in search."),
                           {{Insight::NumberKey::position, *fact.position},
                            {Insight::NumberKey::popularity, popularity}},
                           {fact.term}, fact.storefrontCode});
    }
}

void momentum(const QList<KeywordFact>& tracked, QList<Insight>& out)
{
    for (const KeywordFact& fact : tracked) {
        if (!fact.position || !fact.positionWeekAgo)
            continue;
        const int64_t position = *fact.position;
        const int64_t weekAgo = *fact.positionWeekAgo;
        // The fact is skipped only when both positions are worse than 50. A move from 80 to 45
        // still counts.
        if (std::min(position, weekAgo) > 50)
            continue;
        // A positive delta means the rank number fell, so the term climbed. Example: from #20 a
        // week ago to #12 gives delta 8, up.
        const int64_t delta = weekAgo - position;
        const int64_t magnitude = delta < 0 ? -delta : delta;
        // Moves of fewer than 5 places are ignored.
        if (magnitude < 5)
            continue;
        const bool up = delta > 0;
        // The priority runs from 50 to 75, growing with the move and capped at 30 places. The
        // delta of 8 above gives 53.
        out.append(Insight{up ? InsightKind::momentumUp : InsightKind::momentumDown,
                           45 + std::min<int64_t>(magnitude, 30),
                           quoted(fact.term) + u' ' + (up ? QStringLiteral("climbed") : QStringLiteral("lost"))
                               + u' '
                               + Platform::Text::counted(magnitude, QStringLiteral("place"), QStringLiteral("places"))
                               + QStringLiteral(" this week"),
                           QStringLiteral("In ") + upper(fact.storefrontCode)
                               + QStringLiteral(" it moved from ") + u'#' + num(weekAgo)
                               + QStringLiteral(" to ") + u'#' + num(position) + u' '
                               + QStringLiteral("over the last seven days."),
                           {{Insight::NumberKey::position, position},
                            {Insight::NumberKey::positionWeekAgo, weekAgo},
                            {Insight::NumberKey::delta, delta}},
                           {fact.term}, fact.storefrontCode});
    }
}

void marketGap(const AppFacts& facts, const QList<KeywordFact>& tracked, QList<Insight>& out)
{
    QSet<QString> trackedCodes;
    // Codes are lower-cased so that "DE" and "de" count as the same market.
    for (const KeywordFact& fact : tracked)
        trackedCodes.insert(Platform::Text::lowercasedFull(fact.storefrontCode));
    const int64_t n = tracked.size();
    QSet<QString> seen;
    for (const QString& code : facts.storefrontCodes) {
        const QString lower = Platform::Text::lowercasedFull(code);
        // Empty codes are skipped. Codes that are equal after lower-casing give only one card.
        if (lower.isEmpty() || seen.contains(lower))
            continue;
        seen.insert(lower);
        if (trackedCodes.contains(lower))
            continue;
        const QString upperCode = Platform::Text::uppercasedFull(lower);
        QString detail = upperCode + QStringLiteral(" is selected for this app, but ");
        // n counts tracked facts in every storefront, not only in this one.
        if (n == 0)
            detail += QStringLiteral("no keyword is tracked yet.");
        else
            detail += QStringLiteral("its ")
                + Platform::Text::plural(n, QStringLiteral("1 keyword is"), num(n) + QStringLiteral(" keywords are"))
                + QStringLiteral(" tracked elsewhere only.");
        // The card carries the lower-cased code, so its deduplication key does not depend on how
        // the code was spelled in the input.
        out.append(Insight{InsightKind::marketGap, 40,
                           QStringLiteral("No keywords tracked in ") + upperCode, detail,
                           {{Insight::NumberKey::count, n}}, {}, lower});
    }
}

void easyEntry(const QList<KeywordFact>& suggestions, QList<Insight>& out)
{
    for (const KeywordFact& fact : suggestions) {
        // Reads only untracked suggestions. They qualify with difficulty of at most 40 and
        // popularity of at least 30.
        if (!fact.difficulty || *fact.difficulty > 40 || !fact.popularity || *fact.popularity < 30)
            continue;
        // Easier terms rank higher: difficulty 10 gives priority 80, and difficulty 40 gives 50.
        out.append(Insight{InsightKind::easyEntry, 90 - *fact.difficulty,
                           QStringLiteral("Low competition: ") + quoted(fact.term),
                           QStringLiteral("Difficulty ") + num(*fact.difficulty)
                               + QStringLiteral(" of 100 and popularity ") + num(*fact.popularity)
                               + QStringLiteral(" in ") + upper(fact.storefrontCode)
                               + QStringLiteral(". ")
                               + QStringLiteral("The apps holding its top 10 are smaller than average."),
                           {{Insight::NumberKey::difficulty, *fact.difficulty},
                            {Insight::NumberKey::popularity, *fact.popularity}},
                           {fact.term}, fact.storefrontCode});
    }
}

void noVolume(const QList<KeywordFact>& tracked, QList<Insight>& out)
{
    for (const KeywordFact& fact : tracked) {
        // Facts without a popularity are skipped. Popularity 0 to 10 gives a card with the fixed
        // priority 30.
        if (!fact.popularity || *fact.popularity > 10)
            continue;
        out.append(Insight{InsightKind::noVolume, 30,
                           quoted(fact.term) + QStringLiteral(" is rarely searched"),
                           QStringLiteral("Popularity ") + num(*fact.popularity)
                               + QStringLiteral(" of 100 in ") + upper(fact.storefrontCode)
                               + QStringLiteral(". ")
                               + QStringLiteral("Apple\u2019s autocomplete hardly suggests this term, "
                                                "so the rank means little."),
                           {{Insight::NumberKey::popularity, *fact.popularity}},
                           {fact.term}, fact.storefrontCode});
    }
}

// Kind, terms and storefront: two proposals with the same key say the same thing.
struct DeduplicationKey {
    InsightKind kind;
    QStringList terms;
    // Compared as an optional, so an absent storefront and an empty one are different keys.
    std::optional<QString> storefrontCode;

    friend bool operator==(const DeduplicationKey&, const DeduplicationKey&) = default;
};

size_t qHash(const DeduplicationKey& key, size_t seed = 0)
{
    // Hashes whether a storefront is present as well as its text, which stays consistent with the
    // defaulted equality.
    return qHashMulti(seed, static_cast<int>(key.kind), key.terms, key.storefrontCode.has_value(),
                      key.storefrontCode.value_or(QString()));
}

} // namespace

// Higher priority comes first, then the title, then the id, both in scalar order. This strict
// ordering drives both deduplication and the final sort.
bool InsightsEngine::comesBefore(const Insight& a, const Insight& b)
{
    if (a.priority != b.priority)
        return a.priority > b.priority;
    if (const int byTitle = Platform::Text::compareScalarOrder(a.title, b.title); byTitle != 0)
        return byTitle < 0;
    return Platform::Text::compareScalarOrder(a.id(), b.id()) < 0;
}

QList<Insight> InsightsEngine::insights(const AppFacts& facts, const QDateTime& now)
{
    // Filtering happens once here, and every rule reuses the result.
    const QList<KeywordFact> tracked = facts.trackedKeywords();
    const QList<KeywordFact> suggestions = facts.untrackedSuggestions();

    QList<Insight> proposals;
    // At most: staleData and titleGap, three per tracked fact, one per
    // suggestion and one per storefront.
    proposals.reserve(2 + 3 * tracked.size() + suggestions.size() + facts.storefrontCodes.size());
    // The call order fixes the proposal order. Among proposals that neither precedes, the one
    // appended first survives deduplication.
    staleData(facts, tracked, now, proposals);
    titleGap(facts, tracked, proposals);
    quickWin(tracked, proposals);
    momentum(tracked, proposals);
    marketGap(facts, tracked, proposals);
    easyEntry(suggestions, proposals);
    noVolume(tracked, proposals);

    QList<Insight> kept;
    kept.reserve(proposals.size());
    QHash<DeduplicationKey, qsizetype> slotByKey;
    slotByKey.reserve(proposals.size());
    // Proposals are moved out of the list and the list is not read again.
    for (Insight& proposal : proposals) {
        const DeduplicationKey key{proposal.kind, proposal.terms, proposal.storefrontCode};
        const auto found = slotByKey.constFind(key);
        if (found == slotByKey.cend()) {
            // The slot index is taken before appending, so it equals the new element's position.
            slotByKey.insert(key, kept.size());
            kept.append(std::move(proposal));
        } else if (comesBefore(proposal, kept[*found])) {
            kept[*found] = std::move(proposal);
        }
    }

    // Sorting happens before truncation, so the cut keeps the highest-ranked cards.
    std::stable_sort(kept.begin(), kept.end(), comesBefore);
    if (kept.size() > maximumInsights)
        kept.resize(maximumInsights);
    return kept;
}

} // namespace Insights
