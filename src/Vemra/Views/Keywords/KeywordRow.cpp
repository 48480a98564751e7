/*
 * Builds the tracking table's value for one keyword from its record and its stored rank checks.
 * read() fetches the checks through recentObservations(), asks the keyword whether its newest
 * event is recent, and hands both to make(), which sorts the checks by date and derives the
 * position, label, deltas, word count and opportunity. nextChange() finds the next instant at
 * which a row built from the same checks would read differently. A store error from either read is
 * returned as the result's error and no row is built.
 */
#include "Vemra/Views/Keywords/KeywordRow.h"

#include "Vemra/Store/ModelContext.h"

#include "AppStoreClient/Storefront.h"
#include "KeywordMetrics/OpportunityScore.h"
#include "RankingEngine/RankFormatter.h"

#include <algorithm>

namespace Vemra {

namespace {

// The rank bound handed to RankFormatter::label for every row.
constexpr qint64 rankLimit = 250;

// Saturates instead of wrapping when a stored 64-bit value is narrowed for OpportunityScore, so
// 3,000,000,000 becomes 2,147,483,647 and not a negative number.
int clampedInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Splits on U+0020 alone and drops empty pieces, so "photo  editor " counts 2 and a tab or other
// whitespace never starts a new word.
qint64 blankSeparatedWords(const QString &term) {
    return term.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

} // namespace

KeywordRow KeywordRow::make(const Keyword &keyword, QList<RankingEngine::RankObservation> observations,
                            bool hasRecentEvent, const QDateTime &now, QList<TopAppIcon> topApps) {
    // The stable sort keeps checks with equal dates in their incoming order, and puts the latest
    // check last, which position and both deltas rely on.
    std::stable_sort(observations.begin(), observations.end(),
                     [](const auto &a, const auto &b) { return a.date < b.date; });
    // An unknown storefront code still yields a row: the fallback storefront is built from the
    // code alone, with an "en-" locale.
    const AppStoreClient::Storefront market =
        AppStoreClient::Storefronts::storefront(keyword.storefrontCode)
            .value_or(AppStoreClient::Storefront(keyword.storefrontCode, QString(),
                                                 QStringLiteral("en-") + keyword.storefrontCode));
    KeywordRow row;
    row.id = keyword.persistentID;
    row.term = keyword.term;
    row.flag = market.flag();
    row.storefrontCode = keyword.storefrontCode;
    row.storefrontName = AppStoreClient::countryName(market.code());
    // Without any check the position stays absent; with checks it is the last one's position,
    // which may itself be absent.
    row.position = observations.isEmpty() ? std::nullopt : observations.last().position;
    // The third argument tells the formatter whether any check exists, which separates "no check
    // yet" from "checked but not ranked".
    row.positionLabel = RankingEngine::RankFormatter::label(row.position, rankLimit, !observations.isEmpty());
    row.isPaused = keyword.isPaused;
    row.hasRecentEvent = hasRecentEvent;
    row.dailyDelta = RankingEngine::RankHistory::changeSince(observations, now.addSecs(-86'400));
    row.weeklyDelta = RankingEngine::RankHistory::changeSince(observations, now.addSecs(-604'800));
    row.wordCount = blankSeparatedWords(keyword.term);
    // Pending only with no check at all; an unranked check still clears it.
    row.isPending = observations.isEmpty();
    row.difficulty = keyword.difficulty;
    row.popularity = keyword.popularity;
    // Opportunity needs both metrics; an absent or unranked position is passed on as nullopt
    // rather than skipping the score.
    if (row.popularity && row.difficulty) {
        const std::optional<int> position =
            row.position ? std::optional<int>(clampedInt(*row.position)) : std::nullopt;
        row.opportunity =
            KeywordMetrics::OpportunityScore::score(clampedInt(*row.popularity), clampedInt(*row.difficulty), position);
    }
    row.observations = std::move(observations);
    row.topApps = std::move(topApps);
    return row;
}

QDateTime KeywordRow::nextChange(const QList<RankingEngine::RankObservation> &observations,
                                 const std::optional<QDateTime> &newestEventAt, const QDateTime &now) {
    QDateTime next;
    // Keeps the earliest candidate strictly after `now`; an instant equal to `now` already counts
    // as passed. For a single check at 10:00 and now 12:00 the same day, the candidates are 10:00
    // one, seven and 30 days later, and the result is 10:00 the next day.
    const auto consider = [&](const QDateTime &at) {
        if (at > now && (!next.isValid() || at < next))
            next = at;
    };
    for (const auto &observation : observations) {
        consider(observation.date.addSecs(86'400));
        consider(observation.date.addSecs(604'800));
        consider(observation.date.addSecs(qint64(trendDays) * 86'400));   // leaves the trend's window
    }
    if (newestEventAt)
        consider(newestEventAt->addSecs(86'400));
    // Stays invalid when there are no checks and no event, or when every candidate has already
    // passed.
    return next;
}

StoreResult<QList<RankingEngine::RankObservation>> KeywordRow::recentObservations(const ModelContext &context,
                                                                                 const Keyword &keyword,
                                                                                 const QDateTime &now) {
    // The window starts 30 × 86,400 s before now. With now on day 40 the window opens on day 10
    // and the weekly cut-off is day 33: an oldest check in the window on day 30 is enough, but one
    // on day 35 forces the full history to be read.
    auto recent = context.positions(keyword.persistentID, now.addSecs(-trendDays * 86'400));
    if (!recent.ok())
        return recent.error();
    // A check at or before the weekly cut-off inside the window holds both
    // baselines; without one, the whole (short or sparse) history is read.
    if (recent->empty() || recent->front().date > now.addSecs(-604'800))
        return keyword.observations(context);
    QList<RankingEngine::RankObservation> observations;
    // Copies date and position of each stored position in the store's order, which the check above
    // treats as ascending.
    observations.reserve(qsizetype(recent->size()));
    for (const StoredPosition &position : *recent)
        observations.append({position.date, position.position});
    return observations;
}

StoreResult<KeywordRow> KeywordRow::read(const ModelContext &context, const Keyword &keyword, const QDateTime &now,
                                         QList<TopAppIcon> topApps) {
    // The checks are read first; a failure returns before the event query runs.
    auto observations = recentObservations(context, keyword, now);
    if (!observations.ok())
        return observations.error();
    const auto recent = keyword.hasRecentEvent(context, now);
    if (!recent.ok())
        return recent.error();
    return make(keyword, std::move(observations).value(), *recent, now, std::move(topApps));
}

} // namespace Vemra
