/*
 * Picks search terms for a competitor scan of one tracked app in one market, asks the App Store
 * for each term's ranking, and stores each result's top apps and difficulty. jobs gathers
 * candidates in a fixed order: phrases from competitors' listings that carry no brand token, then
 * the app's keywords, then its open researched suggestions. requestScan queues behind a running
 * scan through m_busy and m_scanEnded, then scan reads the app, publishes progress and hands the
 * terms to runJobs, whose bodies pass each answer to apply. The shared m_alive flag and the
 * m_stops counter let the destructor and stopAll end all of this so that nothing more is written;
 * research and track act on single terms outside any scan.
 */
#include "Vemra/Discovery/CompetitorScanner.h"

#include "KeywordDiscovery/TextSupport.h"
#include "KeywordMetrics/DifficultyEstimator.h"
#include "Platform/Log.h"
#include "Platform/Observed.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/KeywordText.h"
#include "Vemra/Discovery/SuggestionStore.h"
#include "Vemra/Metrics/KeywordMeasurement.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TopAppsWriter.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::SearchRanking;
using AppStoreClient::Storefront;
using Platform::CancellationToken;
using Platform::setObserved;

namespace {

// The form in which every term is compared, looked up and stored here; duplicate checks in jobs
// further key it by Platform::Text::canonical.
QString normal(const QString &term) { return RankingEngine::KeywordNormalizer::normalize(term); }

// One term of a scan: its ranking when a recent one was cached.
struct Job {
    QString term;
    // Set from the ranking cache when it holds a fresh ranking for the term; when present, the
    // term's body makes no App Store request.
    std::optional<SearchRanking> cached;
};

} // namespace

CompetitorScanner::CompetitorScanner(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                                     std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent), m_context(context), m_appStore(std::move(appStore)), m_clock(std::move(clock)) {}

// The flag goes false before the cancel, so coroutines resumed by the cancellation see the scanner
// gone and return without touching its members.
CompetitorScanner::~CompetitorScanner() {
    *m_alive = false;
    if (m_scanCancel)
        m_scanCancel->cancel();
}

QString CompetitorScanner::nothingToCheckText(const Storefront &market) {
    return QCoreApplication::translate("CompetitorScanner",
                                       "Nothing left to check in %1. Pick more competitors or research more keywords first.")
        .arg(market.name());
}

QString CompetitorScanner::unansweredText() {
    return QCoreApplication::translate("CompetitorScanner",
                                       "The App Store did not answer for every term. Vemra kept what arrived.");
}

QString CompetitorScanner::saveFailedText() {
    return QCoreApplication::translate("CompetitorScanner", "The result could not be saved.");
}

QString CompetitorScanner::readFailedText() {
    return QCoreApplication::translate("CompetitorScanner", "The stored terms could not be read.");
}

void CompetitorScanner::logReadFailure(const StoreError &error) {
    qCCritical(Platform::Log::competitors()).noquote()
        << QStringLiteral("Competitor terms could not be read: %1").arg(error.localizedDescription());
}

// Logs and shows readFailedText; jobs uses only logReadFailure and leaves the shown text to its
// caller.
void CompetitorScanner::readFailed(const StoreError &error) {
    logReadFailure(error);
    setLastError(readFailedText());
}

// ---- observed state --------------------------------------------------------------

void CompetitorScanner::setActiveAppID(std::optional<PersistentID> value) {
    setObserved(this, m_activeAppID, value, &CompetitorScanner::activeAppIDChanged);
}

void CompetitorScanner::setCompleted(int value, bool always) {
    // `always`: observers hear of the value even when it stays the same.
    if (!setObserved(this, m_completed, value, &CompetitorScanner::completedChanged) && always)
        emit completedChanged();
}

void CompetitorScanner::setTotal(int value) { setObserved(this, m_total, value, &CompetitorScanner::totalChanged); }

void CompetitorScanner::setLastError(std::optional<QString> value) {
    setObserved(this, m_lastError, std::move(value), &CompetitorScanner::lastErrorChanged);
}

void CompetitorScanner::clearLastError() { setLastError(std::nullopt); }

void CompetitorScanner::setBusy(bool value) { setObserved(this, m_busy, value, &CompetitorScanner::busyChanged); }

// Nothing unless the given app is the one being scanned and a total is known; 3 of 8 terms done
// gives (3, 8).
std::optional<std::pair<int, int>> CompetitorScanner::progress(PersistentID appID) const {
    if (!isScanning(appID) || m_total <= 0)
        return std::nullopt;
    return std::make_pair(m_completed, m_total);
}

// Guards the division: a total of 0 gives 0.0, and 3 of 8 gives 0.375.
double CompetitorScanner::fraction() const { return m_total < 1 ? 0.0 : double(m_completed) / double(m_total); }

// ---- term choice ---------------------------------------------------------------------

bool CompetitorScanner::containsBrandToken(const QString &phrase, const QSet<QString> &brandTokens) {
    // Whole words only: with the token "acme", "acme notes" matches but "acmes notes" does not.
    const QStringList pieces = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(pieces.cbegin(), pieces.cend(), [&](const QString &piece) { return brandTokens.contains(piece); });
}

QStringList CompetitorScanner::competitorTerms(const QList<AppSummary> &competitors, const std::optional<AppSummary> &own) {
    if (competitors.isEmpty())
        return {};
    // Tokens of the app's own name and developer and of every competitor's, so no phrase naming
    // any of these apps survives.
    QSet<QString> brandTokens;
    if (own)
        brandTokens.unite(KeywordText::brandTokens(own->name, own->developer));
    for (const AppSummary &competitor : competitors)
        brandTokens.unite(KeywordText::brandTokens(competitor.name, competitor.developer));

    QHash<QString, int> counts;
    QList<QString> firstSeen;   // a stable starting order for the sort
    for (const AppSummary &competitor : competitors) {
        QStringList texts{competitor.name};
        if (competitor.subtitle && !competitor.subtitle->isEmpty())
            texts.append(*competitor.subtitle);
        // A set per competitor: a phrase found in both its name and its subtitle still counts
        // once, so a count is the number of competitors whose listing yields the phrase.
        QSet<QString> phrases;
        for (const QString &text : texts)
            for (const QString &phrase : KeywordText::phrases(text))
                if (!containsBrandToken(phrase, brandTokens))
                    phrases.insert(phrase);
        for (const QString &phrase : std::as_const(phrases)) {
            if (!counts.contains(phrase))
                firstSeen.append(phrase);
            ++counts[phrase];
        }
    }
    QList<std::pair<QString, int>> entries;
    entries.reserve(firstSeen.size());
    for (const QString &phrase : std::as_const(firstSeen))
        entries.append({phrase, counts.value(phrase)});
    return KeywordDiscovery::TextSupport::bestFirst(std::move(entries));
}

// True only for a stored top-apps list fetched after `cutoff` that holds at least one result ID; a
// missing list, an empty one or a failed read lets the term be scanned again.
bool CompetitorScanner::isRecentlyScanned(const QString &term, const QString &market, const QDateTime &cutoff,
                                          bool &unreadable) const {
    const auto row = m_context.termTopApps(term, market);
    if (!row.ok()) {
        logReadFailure(row.error());
        unreadable = true;
        return false;   // an unreadable list skips nothing
    }
    if (!*row)
        return false;
    const TermTopApps &stored = **row;
    return stored.fetchedAt > cutoff && stored.resultIDs.has_value() && !stored.resultIDs->isEmpty();
}

// For callers that do not need to know whether a stored read failed.
QStringList CompetitorScanner::jobs(const TrackedApp &app, const QString &market) const {
    bool unreadable = false;
    return jobs(app, market, unreadable);
}

QStringList CompetitorScanner::jobs(const TrackedApp &app, const QString &market, bool &unreadable) const {
    // Lowercased market code used for every store lookup, so "US" and "us" reach the same rows.
    const QString code = Platform::Text::lowercasedFull(market);
    QStringList candidates;
    const auto failed = [&unreadable](const StoreError &error) {
        logReadFailure(error);
        unreadable = true;
    };

    auto competitors = app.competitorSummaries(m_context);
    if (!competitors.ok())
        failed(competitors.error());
    // Listing phrases come first and at most listingTerms of them; after a failed competitor read
    // the list is empty, so competitorTerms adds nothing.
    candidates += competitorTerms(competitors.valueOr({}), app.summary()).mid(0, listingTerms);

    const auto keywords = m_context.keywords(app.persistentID, code);
    if (keywords.ok()) {
        for (const Keyword &keyword : *keywords)
            candidates.append(keyword.term);
    } else {
        failed(keywords.error());
    }

    auto suggestions = m_context.suggestions(app.persistentID, code);
    if (suggestions.ok()) {
        std::vector<KeywordSuggestion> researched;
        for (KeywordSuggestion &suggestion : *suggestions)
            if (!suggestion.isDismissed && !suggestion.isBrandLike)
                researched.push_back(std::move(suggestion));
        // Best score first; stable, so suggestions with equal scores keep the store's order.
        std::stable_sort(researched.begin(), researched.end(),
                         [](const KeywordSuggestion &a, const KeywordSuggestion &b) { return a.score > b.score; });
        for (const KeywordSuggestion &suggestion : researched)
            candidates.append(suggestion.term);
    } else {
        failed(suggestions.error());
    }

    // Lists fetched within the last freshListSeconds count as recent; the seconds become
    // milliseconds for addMSecs.
    const QDateTime cutoff = m_clock->now().addMSecs(qint64(-freshListSeconds * 1000.0));
    QStringList taken;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        // The cap counts taken terms only: duplicates, empty terms and recently scanned ones do
        // not use it up.
        if (taken.size() >= maximumTerms)
            break;
        const QString term = normal(candidate);
        const QString key = Platform::Text::canonical(term);
        if (term.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // The key is recorded before the freshness check, so a repeated candidate is looked up in
        // the store only once.
        if (isRecentlyScanned(term, code, cutoff, unreadable))
            continue;
        taken.append(term);
    }
    return taken;
}

// ---- scans -----------------------------------------------------------------------------

QCoro::Task<void> CompetitorScanner::requestScan(PersistentID appID, Storefront market) {
    auto alive = m_alive;
    const CancellationToken never;
    const quint64 stops = m_stops;
    // A loop, because notifyAll wakes every waiting request: the first to resume marks the scanner
    // busy and the rest wait again. No suspension lies between the loop's end and setBusy, so two
    // requests cannot both start.
    while (m_busy) {
        try {
            co_await m_scanEnded.wait(never);
        } catch (const Platform::CancellationError &) {
            co_return;   // the scanner went away
        }
        if (!*alive || m_stops != stops)
            co_return;   // gone, or stopped with everything else
    }
    setBusy(true);
    m_scanCancel = std::make_unique<Platform::CancellationSource>();
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such temporaries twice.
    const CancellationToken token = m_scanCancel->token();
    co_await scan(appID, std::move(market), token);
    // After the scanner is destroyed mid-scan, its members are left alone and waiting requests are
    // never woken.
    if (!*alive)
        co_return;
    m_scanCancel.reset();
    setBusy(false);
    // The source is dropped and busy cleared before waking, so the next request finds the scanner
    // free and makes its own source.
    m_scanEnded.notifyAll();
}

// Cancels the running scan only; requests waiting behind it still start. stopAll also raises
// m_stops, which makes waiting requests and pending term bodies return.
void CompetitorScanner::cancelScan() {
    if (m_scanCancel)
        m_scanCancel->cancel();
}

void CompetitorScanner::stopAll() {
    ++m_stops;
    if (m_scanCancel)
        m_scanCancel->cancel();
}

QCoro::Task<void> CompetitorScanner::scan(PersistentID appID, Storefront market, CancellationToken token) {
    auto alive = m_alive;
    const auto row = m_context.fetch<TrackedApp>(appID);
    if (!row.ok()) {
        readFailed(row.error());
        co_return;
    }
    // An app no longer in the store ends the request silently, with no error shown.
    if (!*row)
        co_return;
    const QString code = market.code();
    bool unreadable = false;
    const QStringList terms = jobs(**row, code, unreadable);
    if (terms.isEmpty()) {
        // Progress is left untouched; the text tells a failed read apart from a market with
        // nothing left to check.
        setLastError(unreadable ? readFailedText() : nothingToCheckText(market));
        co_return;
    }
    setActiveAppID(appID);
    setCompleted(0);
    setTotal(int(terms.size()));
    // Terms whose stored data could not be read were left out or scanned again.
    setLastError(unreadable ? std::optional<QString>(readFailedText()) : std::nullopt);
    qCInfo(Platform::Log::competitors()).noquote()
        << QStringLiteral("Competitor scan started for %1 terms in %2.").arg(terms.size()).arg(code);

    co_await runJobs(terms, appID, market, token);
    if (!*alive)
        co_return;
    // Analytics hear only of scans that ran to their end; a cancelled scan still resets progress
    // through finish.
    if (!token.isCancelled() && m_analytics)
        m_analytics->track(AnalyticsEventName::competitorScanCompleted,
                           {{QStringLiteral("terms"), qint64(terms.size())}, {QStringLiteral("market"), code}});
    finish();
}

QCoro::Task<void> CompetitorScanner::runJobs(QStringList terms, PersistentID appID, Storefront market,
                                             CancellationToken token) {
    auto alive = m_alive;
    const auto client = m_appStore;
    // One `now` for every cache lookup, so all terms are judged fresh against the same moment.
    const QDateTime now = m_clock->now();
    // Shared, so the vector lives as long as any copy of the body that forEachBounded holds.
    auto jobs = std::make_shared<std::vector<Job>>();
    for (const QString &term : std::as_const(terms)) {
        Job job{term, std::nullopt};
        if (m_rankingCache)
            job.cached = m_rankingCache->freshRanking(term, market.code(), now);
        jobs->push_back(std::move(job));
    }
    // A term's request, then its result written, before the next term starts.
    const quint64 stops = m_stops;
    std::function<QCoro::Task<void>(int, CancellationToken)> body =
        [this, alive, jobs, client, market, appID, stops](int index,
                                                          CancellationToken childToken) -> QCoro::Task<void> {
        // A copy, so the job stays valid across the request's suspension.
        const Job job = (*jobs)[std::size_t(index)];
        std::optional<SearchRanking> result = job.cached;
        if (!result) {
            try {
                result = co_await client->ranking(job.term, market, childToken);
            } catch (...) {
                // Any failure, a cancellation included, leaves the term unanswered.
            }
        }
        if (!*alive || m_stops != stops)
            co_return;   // stopped with everything else: nothing more is written
        // An unanswered term still counts toward completed, so the count reaches the total even
        // when some requests fail.
        apply(result, appID);
        setCompleted(m_completed + 1, true);
    };
    const int count = int(jobs->size());
    try {
        // At most inFlight terms run at once; a cancellation ends the loop quietly and scan goes
        // on to finish.
        co_await Platform::forEachBounded(count, inFlight, token, std::move(body));
    } catch (const Platform::CancellationError &) {
    }
}

void CompetitorScanner::apply(const std::optional<SearchRanking> &ranking, PersistentID appID) {
    // The error text stays set for the rest of the scan; later answered terms do not clear it.
    if (!ranking) {
        setLastError(unansweredText());
        return;
    }
    if (m_rankingCache)
        m_rankingCache->store(*ranking);

    // The top apps are a unit of their own: a failure there still lets the
    // difficulty be written.
    StoreWriter topApps = m_context.writer();
    // The top apps get their own writer: when TopAppsWriter::store reports nothing to keep, its
    // changes are discarded, and a failed save is only logged.
    if (TopAppsWriter::store(*ranking, m_context, topApps)) {
        if (!topApps.save())
            qCCritical(Platform::Log::topApps()).noquote()
                << QStringLiteral("Top apps could not be stored: %1").arg(topApps.error().localizedDescription());
    } else {
        topApps.discard();
    }

    KeywordMeasurement measurement(m_context, m_appStore, m_rankingCache, m_clock);
    const auto breakdown = KeywordMetrics::DifficultyEstimator::breakdown(*ranking, m_clock->now());
    // The difficulty is keyed by the ranking's own term and storefront code; a ranking that yields
    // no breakdown writes no score.
    measurement.applyDifficulty(breakdown ? std::optional<qint64>(breakdown->score) : std::nullopt, ranking->term,
                                ranking->storefront.code(), appID);
    measurement.save();
}

// Clears progress only; lastError stays so observers can still show what went wrong.
void CompetitorScanner::finish() {
    setActiveAppID(std::nullopt);
    setCompleted(0);
    setTotal(0);
}

// ---- one-term actions --------------------------------------------------------------------

bool CompetitorScanner::save(StoreWriter &writer) {
    // Nothing to write counts as success; a writer that failed earlier still goes through save so
    // that its error is reported.
    if (!writer.hasChanges() && !writer.failed())
        return true;
    if (writer.save())
        return true;
    saveFailed(writer.error());
    return false;
}

void CompetitorScanner::saveFailed(const StoreError &error) {
    qCCritical(Platform::Log::competitors()).noquote()
        << QStringLiteral("Competitor scan could not be saved: %1").arg(error.localizedDescription());
    setLastError(saveFailedText());
}

// True only when the merge created a new suggestion; an empty term, a vanished app, a term already
// tracked in the market, or a failed read or save gives false.
bool CompetitorScanner::research(const QString &term, const TrackedApp &app, const QString &market) {
    const QString normalTerm = normal(term);
    if (normalTerm.isEmpty())
        return false;
    const QString code = Platform::Text::lowercasedFull(market);
    const auto row = m_context.fetch<TrackedApp>(app.persistentID);
    if (!row.ok()) {
        readFailed(row.error());
        return false;
    }
    if (!*row)
        return false;
    // The app is read again by its ID, so terms tracked since the caller's copy was made are seen.
    const auto tracked = (*row)->trackedTerms(m_context, code);
    if (!tracked.ok()) {
        readFailed(tracked.error());
        return false;
    }
    if (tracked->contains(normalTerm))
        return false;
    const auto candidate = KeywordDiscovery::KeywordCandidate::make(
        normalTerm, {KeywordDiscovery::CandidateSource::competitorTitle}, std::nullopt, 0.0);
    StoreWriter writer = m_context.writer();
    const auto created =
        SuggestionStore::merge({candidate}, **row, code, QString::fromLatin1(SuggestionStore::researchSource),
                               m_context, writer, m_clock->now());
    // A merge failure with a sound writer is a read failure; when the writer failed, save below
    // reports it as a save failure instead.
    if (!created.ok() && !writer.failed()) {
        readFailed(created.error());
        return false;
    }
    if (!save(writer))
        return false;
    return *created > 0;
}

// Tracks one term in one market with the competitors source; read and save failures become the
// shown error, and the caller receives the whole outcome either way.
TrackOutcome CompetitorScanner::track(const QString &term, const TrackedApp &app, const QString &market) {
    TrackOutcome outcome = KeywordTracker(m_context, m_firstCheck, m_analytics, m_clock)
                               .track(app.persistentID, QStringList{term}, QStringList{market},
                                      KeywordsAddedSource::competitors);
    if (outcome.failure == TrackOutcome::Failure::read)
        readFailed(outcome.error);
    else if (outcome.failure == TrackOutcome::Failure::save)
        saveFailed(outcome.error);
    return outcome;
}

} // namespace Vemra
