/*
 * Runs rank refreshes: each entry point gathers keyword ids and hands them to start, which runs
 * them at once or, while a run is active, adds them to a pending queue that startQueuedRun drains
 * after that run. A run reads the unpaused keywords, turns their term and storefront pairs into
 * fetch jobs and runs each job with a writer of its own, saved after the job. A job takes a search
 * ranking from the ranking cache or the App Store, stores its top apps, checks that it is
 * plausible and records a snapshot and rank events for each keyword with an app. After the jobs, a
 * full run stamps the last refresh time and prunes old result lists, then alerts for the new
 * events are posted and popularity follow-ups are queued.
 */
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "KeywordMetrics/DifficultyEstimator.h"
#include "Platform/Log.h"
#include "Platform/Text.h"
#include "RankingEngine/RankRules.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/RunHygiene.h"
#include "Vemra/Tracking/TopAppsWriter.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vemra {

namespace {

QString describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

// Only a valid QDateTime counts, returned in UTC; any other stored type or an invalid date gives
// no last refresh.
std::optional<QDateTime> storedDate(const QVariant &value) {
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime().toUTC();
    return std::nullopt;
}

} // namespace

TrackingRunner::TrackingRunner(ModelContext &context, AppStoreClient::AppStoreSearching &appStore,
                               NotificationService &notifications, Platform::UserDefaults &defaults,
                               std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent), m_context(context), m_appStore(appStore), m_notifications(notifications),
      m_defaults(defaults), m_clock(std::move(clock)) {
    // Read back from the key that a completed full run writes, so the time survives a relaunch.
    m_lastRefreshAt = storedDate(m_defaults.value(TrackingSettingsKeys::lastRefreshAt));
}

TrackingRunner::~TrackingRunner() = default;

// ---- observable state --------------------------------------------------------

void TrackingRunner::setRefreshing(bool value) {
    // Each setter returns early on an equal value, so its signal fires only on a real change.
    if (value == m_isRefreshing)
        return;
    m_isRefreshing = value;
    emit isRefreshingChanged();
}

void TrackingRunner::setCompleted(int value) {
    // Progress depends on both completed and total, so either setter also emits progressChanged.
    if (value == m_completed)
        return;
    m_completed = value;
    emit completedChanged();
    emit progressChanged();
}

void TrackingRunner::setTotal(int value) {
    if (value == m_total)
        return;
    m_total = value;
    emit totalChanged();
    emit progressChanged();
}

void TrackingRunner::setLastRefreshAt(std::optional<QDateTime> value) {
    if (value == m_lastRefreshAt)
        return;
    m_lastRefreshAt = std::move(value);
    emit lastRefreshAtChanged();
}

void TrackingRunner::setLastErrorMessage(std::optional<QString> value) {
    if (value == m_lastErrorMessage)
        return;
    m_lastErrorMessage = std::move(value);
    emit lastErrorMessageChanged();
}

// For example 3 of 12 jobs done reads "3 / 12".
QString TrackingRunner::progressText() const { return QStringLiteral("%1 / %2").arg(m_completed).arg(m_total); }

// ---- entry points ------------------------------------------------------------

QString TrackingRunner::keywordListMessage() { return tr("The keyword list could not be read."); }

// Ids of every keyword row in the order fetchAll returns them; on a failed read it logs, sets the
// user-facing message and passes the error on.
StoreResult<QList<PersistentID>> TrackingRunner::keywordIDs() {
    auto rows = m_context.fetchAll<Keyword>();
    if (!rows.ok()) {
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("Keywords could not be read: %1").arg(rows.error().localizedDescription());
        setLastErrorMessage(keywordListMessage());
        return rows.error();
    }
    QList<PersistentID> ids;
    ids.reserve(qsizetype(rows->size()));
    for (const Keyword &keyword : *rows)
        ids.append(keyword.persistentID);
    return ids;
}

// An empty list on failure, with the message already set by keywordIDs.
QList<PersistentID> TrackingRunner::allKeywordIDs() { return keywordIDs().valueOr({}); }

QCoro::Task<void> TrackingRunner::refresh(QList<PersistentID> ids, bool full) {
    // No message: the run clears any earlier error when it starts.
    return start(std::move(ids), full, std::nullopt);
}

// While a run is active the ids are appended to the queue (repeats are harmless, keywords()
// removes them) and the full flag is OR-ed in; the call returns without waiting. Otherwise it
// runs, then startQueuedRun starts whatever was queued meanwhile, which again goes through here,
// so queued work chains until the queue is empty.
QCoro::Task<void> TrackingRunner::start(QList<PersistentID> ids, bool full, std::optional<QString> message) {
    if (m_isRefreshing) {
        m_pendingIDs += ids;
        m_pendingFullRun = m_pendingFullRun || full;
        emit pendingChanged();
        qCInfo(Platform::Log::tracking()).noquote() << QStringLiteral("Refresh queued behind the active run.");
        co_return;
    }
    co_await performRun(std::move(ids), full, std::move(message));
    co_await startQueuedRun();
}

QCoro::Task<void> TrackingRunner::refresh(const std::vector<Keyword> &keywords) {
    QList<PersistentID> ids;
    ids.reserve(qsizetype(keywords.size()));
    for (const Keyword &keyword : keywords)
        ids.append(keyword.persistentID);
    return refresh(std::move(ids), false);
}

// A failed keyword read still starts a run with no ids, so observers see that run finish with the
// message kept.
QCoro::Task<void> TrackingRunner::refresh(const TrackedApp &app) {
    auto rows = m_context.keywords(app.persistentID);
    if (!rows.ok()) {
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("Keywords could not be read: %1").arg(rows.error().localizedDescription());
        return start({}, false, keywordListMessage());
    }
    return refresh(*rows);
}

QCoro::Task<void> TrackingRunner::refreshAllKeywords() {
    // A run that starts without its keyword list keeps the message: otherwise
    // it would clear it at once and the failure would never be seen.
    auto ids = keywordIDs();
    return start(ids.valueOr({}), true, ids.ok() ? std::nullopt : std::optional<QString>(keywordListMessage()));
}

// The queue is cleared first so that the stopped run's startQueuedRun finds nothing left; with no
// active run only the queue is cleared.
void TrackingRunner::stopRun() {
    if (!m_pendingIDs.isEmpty() || m_pendingFullRun) {
        m_pendingIDs.clear();
        m_pendingFullRun = false;
        emit pendingChanged();
    }
    if (m_runStop)
        m_runStop->cancel();
}

// The log keeps the exception text while the user sees userFacingMessage.
void TrackingRunner::report(const std::exception &error) {
    qCCritical(Platform::Log::tracking()).noquote() << describe(error);
    setLastErrorMessage(AppStoreClient::userFacingMessage(error));
}

void TrackingRunner::report(const StoreError &error) {
    qCCritical(Platform::Log::tracking()).noquote() << error.localizedDescription();
    setLastErrorMessage(error.localizedDescription());
}

// ---- the run -----------------------------------------------------------------

StoreResult<std::vector<Keyword>> TrackingRunner::keywords(const QList<PersistentID> &ids) const {
    // The rows of the given ids in store order (ascending id); repeats count once,
    // ids of deleted rows are not found. One indexed read per id.
    std::vector<PersistentID> distinct(ids.begin(), ids.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<Keyword> rows;
    rows.reserve(distinct.size());
    for (PersistentID id : distinct) {
        // A failed read ends the whole lookup with its error; an id without a row is skipped.
        auto row = m_context.fetch<Keyword>(id);
        if (!row.ok())
            return row.error();
        if (*row)
            rows.push_back(std::move(**row));
    }
    return rows;
}

QCoro::Task<void> TrackingRunner::performRun(QList<PersistentID> ids, bool full, std::optional<QString> message) {
    // A keyword list that cannot be read gives a run without jobs.
    std::vector<Keyword> active = keywords(ids).valueOr({});
    // Paused keywords make no job and get no follow-up.
    std::erase_if(active, [](const Keyword &keyword) { return keyword.isPaused; });

    QList<QPair<QString, QString>> pairs;
    pairs.reserve(qsizetype(active.size()));
    QList<PersistentID> activeIDs;
    activeIDs.reserve(qsizetype(active.size()));
    for (const Keyword &keyword : active) {
        pairs.append({keyword.term, keyword.storefrontCode});
        activeIDs.append(keyword.persistentID);
    }
    // activeIDs later limits each job to this run's keywords and feeds the follow-ups.
    const QList<RankingEngine::FetchJob> jobs = RankingEngine::FetchPlanner::uniqueJobs(pairs);
    const QSet<PersistentID> activeSet(activeIDs.begin(), activeIDs.end());
    const double start = m_clock->uptime();

    // The state is reset before the loop; a nullopt message clears an earlier error, a given one
    // (keyword list unreadable) stays visible through the run.
    setRefreshing(true);
    setCompleted(0);
    setTotal(int(jobs.size()));
    setLastErrorMessage(std::move(message));
    int goodJobs = 0;
    std::vector<RankEvent> newEvents;
    // A fresh stop source per run; stopRun cancels it, and it is reset once the loop ends so a
    // later stopRun only clears the queue.
    m_runStop = std::make_unique<Platform::CancellationSource>();
    const Platform::CancellationToken stop = m_runStop->token();

    for (const RankingEngine::FetchJob &job : jobs) {
        if (stop.isCancelled())
            break;
        // Each job is one unit of work: what it wrote is saved, or nothing of it is.
        StoreWriter writer = m_context.writer();
        JobOutcome outcome = co_await runJob(job, activeSet, writer, stop);
        if (stop.isCancelled())
            break;   // the job wrote nothing
        setCompleted(m_completed + 1);
        // Saved even when the job was not good: an implausible list has already stored its
        // top-apps row, which is the previous answer the next run compares with. Events count only
        // when the save succeeded as well.
        if (saveRun(writer) && outcome.good) {
            ++goodJobs;
            newEvents.insert(newEvents.end(), outcome.events.begin(), outcome.events.end());
        }
    }
    m_runStop.reset();

    // A stopped run is no full refresh.
    if (full && goodJobs >= 1 && !stop.isCancelled()) {
        const QDateTime now = m_clock->now();
        setLastRefreshAt(now);
        // Written to the defaults so the constructor finds it on the next launch.
        m_defaults.setValue(TrackingSettingsKeys::lastRefreshAt, now);
        StoreWriter writer = m_context.writer();
        // A failed pruning is logged by itself and changes nothing else.
        if (RunHygiene::pruneResultLists(now, writer))
            saveRun(writer);
    }

    if (m_analytics) {
        const double seconds = m_clock->uptime() - start;
        // failed counts every job that did not end good and saved, including jobs never reached
        // after a stop: 10 jobs stopped after 3 good ones report 7. 12.6 s rounds to 13.
        m_analytics->track(AnalyticsEventName::refreshCompleted,
                           {{QStringLiteral("keywords"), qint64(active.size())},
                            {QStringLiteral("jobs"), qint64(jobs.size())},
                            {QStringLiteral("failed"), qint64(jobs.size() - goodJobs)},
                            {QStringLiteral("seconds"), qint64(std::llround(seconds))}});
    }

    // Refreshing stays true until alerts are posted and follow-ups queued; only after that does
    // start look at the queue.
    co_await deliverAlerts(std::move(newEvents));
    queueMetricsFollowUps(activeIDs);
    setRefreshing(false);
}

void TrackingRunner::readFailed(const RankingEngine::FetchJob &job, const StoreError &error) {
    qCCritical(Platform::Log::tracking()).noquote()
        << QStringLiteral("‘%1’ (%2): the stored ranks could not be read: %3")
               .arg(job.term, job.storefrontCode, error.localizedDescription());
}

// Every early exit returns the default outcome, which is not good and carries no events.
QCoro::Task<TrackingRunner::JobOutcome> TrackingRunner::runJob(RankingEngine::FetchJob job,
                                                               QSet<PersistentID> activeIDs, StoreWriter &writer,
                                                               Platform::CancellationToken stop) {
    const auto storefront = AppStoreClient::Storefronts::storefront(job.storefrontCode);
    if (!storefront) {
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("Unknown storefront %1, skipping.").arg(job.storefrontCode);
        setLastErrorMessage(tr("Unknown storefront ‘%1’.").arg(job.storefrontCode));
        co_return JobOutcome{};
    }

    std::optional<AppStoreClient::SearchRanking> ranking;
    if (m_rankingCache)
        ranking = m_rankingCache->freshRanking(job.term, storefront->code(), m_clock->now());
    if (!ranking) {
        std::optional<QString> failure;
        QString message;
        try {
            // Both std::exception and anything else are caught: failure holds the log text,
            // message the user-facing text.
            ranking = co_await m_appStore.ranking(job.term, *storefront, stop);
        } catch (const std::exception &error) {
            failure = describe(error);
            message = AppStoreClient::userFacingMessage(error);
        } catch (...) {
            failure = message = tr("The App Store request failed.");
        }
        // Cancellation is checked before the failure, so a request that failed because of the stop
        // sets no error message.
        if (stop.isCancelled())
            co_return JobOutcome{};   // stopped: whatever came back is not written
        if (failure) {
            qCCritical(Platform::Log::tracking()).noquote()
                << QStringLiteral("‘%1’ (%2) failed: %3").arg(job.term, job.storefrontCode, *failure);
            setLastErrorMessage(message);
            co_return JobOutcome{};
        }
        if (m_rankingCache)
            m_rankingCache->store(*ranking);
    }

    // The previous answer of this search, read before this one is stored over it.
    const auto previous = TopAppsWriter::existing(ranking->term, ranking->storefront.code(), m_context);
    // A failed read here ends the job before anything is written.
    if (!previous.ok()) {
        readFailed(job, previous.error());
        co_return JobOutcome{};
    }
    if (!TopAppsWriter::store(*ranking, m_context, writer)) {
        // A write that failed fails the job (the save reports it); a row that could
        // not be read was left alone and the job goes on.
        if (writer.failed())
            co_return JobOutcome{};
    }

    // The job's keywords, read again now: those of the run with exactly the job's
    // term and storefront code (an indexed read; keywords deleted meanwhile are
    // gone, keywords paused meanwhile are still recorded).
    auto stored = m_context.keywords(job.term, job.storefrontCode);
    if (!stored.ok()) {
        readFailed(job, stored.error());
        // Discarding drops the top-apps row written above along with the job.
        writer.discard();
        co_return JobOutcome{};
    }
    std::vector<Keyword> jobKeywords = std::move(*stored);
    // Only keywords of this run are recorded; another keyword of the same pair added meanwhile
    // waits for its own run.
    std::erase_if(jobKeywords, [&](const Keyword &keyword) { return !activeIDs.contains(keyword.persistentID); });
    // Not good, yet the top-apps row written above is still saved by performRun.
    if (jobKeywords.empty())
        co_return JobOutcome{};

    // Parallel to jobKeywords by index; record reads latest[i] for keyword i.
    std::vector<std::optional<RankSnapshot>> latest;
    latest.reserve(jobKeywords.size());
    for (const Keyword &keyword : jobKeywords) {
        auto snapshot = m_context.latestSnapshot(keyword.persistentID);
        if (!snapshot.ok()) {
            readFailed(job, snapshot.error());
            writer.discard();
            co_return JobOutcome{};
        }
        latest.push_back(std::move(*snapshot));
    }

    // The plausibility check comes after the top-apps write, so a rejected answer still becomes
    // the previous answer for the next run, while no snapshot or event is written for it.
    if (!RunHygiene::isPlausible(*ranking, latest, *previous)) {
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("‘%1’ (%2): implausible list of %3 ids, skipped.")
                   .arg(job.term, job.storefrontCode, QString::number(ranking->appIDs.size()));
        setLastErrorMessage(tr("The App Store returned an incomplete list for ‘%1’. Skipped this time.").arg(job.term));
        co_return JobOutcome{};
    }

    auto events = record(*ranking, jobKeywords, latest, writer);
    if (!events.ok()) {
        // A failed write leaves the writer failed for saveRun to report; a failed
        // read drops what the job wrote.
        if (!writer.failed()) {
            readFailed(job, events.error());
            writer.discard();
        }
        co_return JobOutcome{};
    }
    co_return JobOutcome{true, std::move(*events)};
}

// Records each keyword of the job whose app exists: refreshes difficulty when the estimator gives
// a breakdown, inserts a snapshot and the rank events between its previous and new position. The
// first failed read or write returns its error at once; what was written before stays in the
// writer for runJob to save or discard.
StoreResult<std::vector<RankEvent>> TrackingRunner::record(const AppStoreClient::SearchRanking &ranking,
                                                           std::vector<Keyword> &jobKeywords,
                                                           const std::vector<std::optional<RankSnapshot>> &latest,
                                                           StoreWriter &writer) {
    const auto packed = packResultIDs(ranking.appIDs);
    const auto breakdown = KeywordMetrics::DifficultyEstimator::breakdown(ranking, m_clock->now());
    // One app read per appID: a missing or zero appID is cached as absent, and its keywords get no
    // snapshot.
    QHash<PersistentID, std::optional<TrackedApp>> apps;
    std::vector<RankEvent> created;

    for (std::size_t i = 0; i < jobKeywords.size(); ++i) {
        Keyword &keyword = jobKeywords[i];
        if (!apps.contains(keyword.appID)) {
            std::optional<TrackedApp> app;
            if (keyword.appID) {
                auto fetched = m_context.fetch<TrackedApp>(keyword.appID);
                if (!fetched.ok())
                    return fetched.error();
                app = std::move(*fetched);
            }
            apps.insert(keyword.appID, std::move(app));
        }
        const std::optional<TrackedApp> &app = apps[keyword.appID];
        if (!app)
            continue;

        // The position of the keyword's own app in this list, absent when the app does not appear.
        const std::optional<qint64> position = ranking.position(app->adamID);
        const RankingEngine::RankRules::PreviousPosition previous =
            latest[i] ? RankingEngine::RankRules::PreviousPosition(latest[i]->position) : std::nullopt;

        // Without a breakdown, difficulty and the metrics times stay as they were.
        if (breakdown) {
            keyword.difficulty = breakdown->score;
            keyword.difficultyUpdatedAt = ranking.fetchedAt;
            keyword.metricsUpdatedAt = ranking.fetchedAt;
            if (!writer.update(keyword))
                return writer.error();
            // Suggestions of the same app and storefront get the same score, but only the one with
            // exactly the keyword's term.
            auto suggestions = m_context.suggestions(app->persistentID, keyword.storefrontCode);
            if (!suggestions.ok())
                return suggestions.error();
            for (KeywordSuggestion &suggestion : *suggestions) {
                if (suggestion.term != keyword.term)
                    continue;
                suggestion.difficulty = breakdown->score;
                suggestion.difficultyUpdatedAt = ranking.fetchedAt;
                suggestion.metricsUpdatedAt = ranking.fetchedAt;
                if (!writer.update(suggestion))
                    return writer.error();
            }
        }

        // The packed ids stored here are what reference() measures on the next run.
        RankSnapshot snapshot(ranking.fetchedAt, position, ranking.totalCount, packed);
        snapshot.keywordID = keyword.persistentID;
        if (!writer.insert(snapshot))
            return writer.error();

        for (const RankingEngine::RankEvent &found : RankingEngine::RankRules::events(previous, position)) {
            // Stored with notified false; deliverAlerts sets it after delivery.
            RankEvent event(ranking.fetchedAt, found.kind.rawValue(), found.from, found.to, false);
            event.keywordID = keyword.persistentID;
            if (!writer.insert(event))
                return writer.error();
            created.push_back(std::move(event));
        }
    }
    return created;
}

bool TrackingRunner::saveRun(StoreWriter &writer) {
    // A writer without changes has nothing to save; a failed one reports its
    // failure here, and its save drops whatever it had written.
    if (!writer.hasChanges() && !writer.failed())
        return true;
    // A run saves many times a second: the views may take its saves in together.
    writer.setPaced(true);
    // A failed save sets the user-facing message and the caller counts nothing from this writer.
    if (writer.save())
        return true;
    qCCritical(Platform::Log::tracking()).noquote()
        << QStringLiteral("Run could not be saved: %1").arg(writer.error().localizedDescription());
    setLastErrorMessage(tr("The latest ranks could not be saved."));
    return false;
}

// Builds one alert per event whose keyword and app can still be read, posts them and then marks
// the delivered events notified in a writer of its own. Apps are read once per appID, and a failed
// read counts as absent.
QCoro::Task<void> TrackingRunner::deliverAlerts(std::vector<RankEvent> events) {
    QList<RankAlert> alerts;
    QHash<PersistentID, std::optional<TrackedApp>> apps;
    for (const RankEvent &event : events) {
        const auto keyword = m_context.fetch<Keyword>(event.keywordID);
        if (!keyword.ok() || !*keyword)
            continue;   // a keyword that cannot be read offers no alert
        const PersistentID appID = (*keyword)->appID;
        if (!apps.contains(appID))
            apps.insert(appID, appID ? m_context.fetch<TrackedApp>(appID).valueOr(std::nullopt) : std::nullopt);
        const auto &app = apps[appID];
        if (!app)
            continue;
        RankAlert alert;
        alert.eventID = event.persistentID;
        alert.appName = app->name;
        alert.term = (*keyword)->term;
        alert.storefrontCode = (*keyword)->storefrontCode;
        // An unknown raw kind is shown as moved.
        alert.kind = RankingEngine::RankEventKind::fromRawValue(event.kindRawValue)
                         .value_or(RankingEngine::RankEventKind::moved);
        alert.from = event.fromPosition;
        alert.to = event.toPosition;
        alerts.append(alert);
    }
    if (alerts.isEmpty())
        co_return;

    // Only ids the notification service reports as delivered get marked.
    const QSet<PersistentID> delivered = co_await m_notifications.deliver(alerts);
    if (delivered.isEmpty())
        co_return;
    StoreWriter writer = m_context.writer();
    for (const RankEvent &event : events) {
        if (!delivered.contains(event.persistentID))
            continue;
        // Read again: the event may have gone with its keyword while the alerts were posted.
        auto stored = m_context.fetch<RankEvent>(event.persistentID);
        if (!stored.ok() || !*stored)
            continue;
        (*stored)->notified = true;
        // On the first failed update the loop stops, and saveRun then drops the flags set so far,
        // so those events stay unnotified.
        if (!writer.update(**stored))
            break;
    }
    saveRun(writer);
}

// Rereads the run's keywords, groups their terms by app, keeping only apps that still exist, and
// hands one request per app to the metrics service; without that service nothing happens.
void TrackingRunner::queueMetricsFollowUps(const QList<PersistentID> &activeIDs) {
    if (!m_metrics)
        return;
    std::map<PersistentID, QSet<QString>> termsByApp;
    QHash<PersistentID, bool> appExists;
    // Keywords that cannot be read queue nothing.
    for (const Keyword &keyword : keywords(activeIDs).valueOr({})) {
        if (!keyword.appID)
            continue;
        auto known = appExists.find(keyword.appID);
        // Each app is checked once; a failed read counts as missing.
        if (known == appExists.end())
            known = appExists.insert(keyword.appID,
                                     m_context.fetch<TrackedApp>(keyword.appID).valueOr(std::nullopt).has_value());
        if (*known)
            termsByApp[keyword.appID].insert(keyword.term);
    }
    if (termsByApp.empty())
        return;
    std::vector<std::pair<PersistentID, QStringList>> requests;
    for (const auto &[appID, terms] : termsByApp) {
        QStringList sorted(terms.begin(), terms.end());
        // Terms sorted with scalarOrderLess, so the same terms always queue in the same order.
        std::sort(sorted.begin(), sorted.end(), Platform::Text::scalarOrderLess);
        requests.emplace_back(appID, std::move(sorted));
    }
    m_metrics->queuePopularity(std::move(requests));
}

QCoro::Task<void> TrackingRunner::startQueuedRun() {
    if (m_pendingIDs.isEmpty() && !m_pendingFullRun)
        co_return;
    const bool full = m_pendingFullRun;
    std::optional<QString> message;
    QList<PersistentID> ids = m_pendingIDs;
    // A pending full run reads all keyword ids afresh, replacing the queued ids; an unreadable
    // list starts the run with no ids and the message.
    if (full) {
        auto all = keywordIDs();
        ids = all.valueOr({});
        if (!all.ok())
            message = keywordListMessage();
    }
    // Cleared before starting, so refreshes that arrive during the next run queue afresh behind
    // it.
    m_pendingIDs.clear();
    m_pendingFullRun = false;
    emit pendingChanged();
    co_await start(std::move(ids), full, std::move(message));
}

} // namespace Vemra
