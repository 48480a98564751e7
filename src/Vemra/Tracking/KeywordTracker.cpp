/*
 * Creates tracked keywords for an app from requested search terms and reports the result. track()
 * normalises and deduplicates the term and storefront pairs, reads the app again, and hands the
 * pairs to promote(). promote() does every read before any write through one StoreWriter, which
 * track() then saves or discards as a unit. Only a successful save that created keywords leads to
 * the analytics event and the FirstCheck callback.
 */
#include "Vemra/Tracking/KeywordTracker.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>
#include <QSet>

namespace Vemra {

// Deduplicates by term text alone and keeps the first occurrence: ('foo','us'), ('foo','de'),
// ('bar','us') give [foo, bar].
QStringList TrackOutcome::alreadyTrackedTerms() const {
    QStringList terms;
    for (const TermInMarket &known : alreadyTracked)
        if (!terms.contains(known.term))
            terms.append(known.term);
    return terms;
}

QList<PersistentID> TrackOutcome::createdIDs() const {
    QList<PersistentID> ids;
    ids.reserve(qsizetype(created.size()));
    for (const Keyword &keyword : created)
        ids.append(keyword.persistentID);
    return ids;
}

KeywordTracker::FirstCheck KeywordTracker::checksBy(TrackingRunner &runner) {
    // The lambda holds the runner by reference, so the runner must outlive every tracker built
    // from it.
    return [&runner](QList<PersistentID> ids) { return runner.refresh(std::move(ids), false); };
}

KeywordTracker::KeywordTracker(ModelContext &context, FirstCheck firstCheck, AnalyticsService *analytics,
                               std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_firstCheck(std::move(firstCheck)), m_analytics(analytics), m_clock(std::move(clock)) {}

KeywordTracker::KeywordTracker(ModelContext &context, TrackingRunner &runner, AnalyticsService *analytics,
                               std::shared_ptr<Platform::Clock> clock)
    : KeywordTracker(context, checksBy(runner), analytics, std::move(clock)) {}

TrackOutcome KeywordTracker::track(PersistentID appID, const QStringList &terms, const QStringList &marketCodes,
                                   KeywordsAddedSource source) const {
    std::vector<TermInMarket> asked;
    asked.reserve(std::size_t(terms.size() * marketCodes.size()));
    // Markets form the outer loop: terms [a, b] with markets [us, de] give (a,us), (b,us), (a,de),
    // (b,de); an empty list on either side gives no pairs.
    for (const QString &code : marketCodes)
        for (const QString &term : terms)
            asked.push_back({term, code});
    return track(appID, asked, source);
}

TrackOutcome KeywordTracker::track(PersistentID appID, const std::vector<TermInMarket> &terms,
                                   KeywordsAddedSource source) const {
    TrackOutcome outcome;
    // Stores the failure kind and error, then moves the outcome out, so each path returns right
    // after calling it.
    const auto fail = [&outcome](TrackOutcome::Failure kind, StoreError error) {
        outcome.failure = kind;
        outcome.error = std::move(error);
        return std::move(outcome);
    };

    // Normal forms, each term once per market, in the order asked.
    std::vector<TermInMarket> asked;
    QSet<QString> seen;
    for (const TermInMarket &term : terms) {
        TermInMarket normal{RankingEngine::KeywordNormalizer::normalize(term.term),
                            Platform::Text::lowercasedFull(term.storefrontCode)};
        if (normal.term.isEmpty() || normal.storefrontCode.isEmpty())
            continue;
        // The line feed keeps apart pairs whose plain concatenation would agree, such as
        // ('us','afoo') and ('usa','foo').
        const QString key = normal.storefrontCode + QLatin1Char('\n') + normal.term;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        asked.push_back(std::move(normal));
    }
    // Nothing usable was asked: a successful outcome with nothing created and no check.
    if (asked.empty())
        return outcome;

    const auto app = m_context.fetch<TrackedApp>(appID);
    if (!app.ok())
        return fail(TrackOutcome::Failure::read, app.error());
    if (!*app)
        return outcome;   // deleted meanwhile

    auto writer = m_context.writer();
    // The clock is read once, so every keyword of the call gets the same creation time.
    auto promoted = promote(asked, **app, m_context, writer, m_clock->now());
    if (!promoted.ok()) {
        // A read that failed has written nothing; a write that failed has
        // dropped the unit, whose save then fails with the same error.
        const bool wrote = writer.failed();
        writer.discard();
        return fail(wrote ? TrackOutcome::Failure::save : TrackOutcome::Failure::read, promoted.error());
    }
    if (!writer.save())
        return fail(TrackOutcome::Failure::save, writer.error());

    outcome.created = std::move(promoted->created);
    outcome.alreadyTracked = std::move(promoted->alreadyTracked);
    // Terms that were all tracked already still had their suggestions removed and saved, but they
    // send no event and start no check.
    if (outcome.created.empty())
        return outcome;
    if (m_analytics)
        m_analytics->track(keywordsAddedEvent(qint64(outcome.created.size()), source));
    if (m_firstCheck)
        outcome.firstCheck = std::make_shared<QCoro::Task<void>>(m_firstCheck(outcome.createdIDs()));
    return outcome;
}

StoreResult<Promotion> KeywordTracker::promote(const std::vector<TermInMarket> &terms, const TrackedApp &app,
                                               const ModelContext &context, StoreWriter &writer,
                                               const QDateTime &now) {
    // Per storefront: the terms the app tracks there and its suggestions that are not dismissed.
    struct Market {
        QSet<QString> tracked;
        std::vector<KeywordSuggestion> open;
    };
    // Read first: a failed read writes nothing.
    QHash<QString, Market> markets;
    // Each distinct storefront is read once and before any write, so an error returned in this
    // loop leaves the writer untouched.
    for (const TermInMarket &asked : terms) {
        const QString code = Platform::Text::lowercasedFull(asked.storefrontCode);
        if (markets.contains(code))
            continue;
        auto tracked = app.trackedTerms(context, code);
        if (!tracked.ok())
            return tracked.error();
        auto rows = context.suggestions(app.persistentID, code);
        if (!rows.ok())
            return rows.error();
        Market market{std::move(*tracked), {}};
        for (KeywordSuggestion &row : *rows)
            if (!row.isDismissed)
                market.open.push_back(std::move(row));
        markets.insert(code, std::move(market));
    }

    Promotion result;
    for (const TermInMarket &asked : terms) {
        const QString code = Platform::Text::lowercasedFull(asked.storefrontCode);
        Market &market = markets[code];
        // Suggestions match canonically, while the tracked check below compares exact text.
        for (const KeywordSuggestion &row : market.open)
            if (Platform::Text::canonicallyEqual(row.term, asked.term) && !writer.remove(row))
                return writer.error();
        if (market.tracked.contains(asked.term)) {
            result.alreadyTracked.push_back({asked.term, code});
            continue;
        }
        Keyword keyword(asked.term, code, now, false);
        keyword.appID = app.persistentID;
        if (!writer.insert(keyword))
            return writer.error();
        // Counting the new term as tracked sends a later repeat of it in `terms` to alreadyTracked
        // instead of a second insert.
        market.tracked.insert(asked.term);
        result.created.push_back(std::move(keyword));
    }
    return result;
}

} // namespace Vemra
