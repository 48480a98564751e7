// The four acting tools and their bounded wait.
#include "Vemra/Assistant/AssistantTools.h"

#include "Platform/Log.h"
#include "Platform/Wakeup.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QSet>

#include <numeric>

namespace Vemra {

using VemraMCP::JSONValue;

// ---- the bounded wait ------------------------------------------------------------

namespace {

struct Race {
    std::function<QCoro::Task<void>()> operation;   // kept here for as long as it runs
    std::shared_ptr<Platform::Wakeup> settled = Platform::Wakeup::make();
    bool finishedInTime = false;
    Platform::CancellationSource timer;
};

QCoro::Task<void> runWork(std::shared_ptr<Race> race) {
    try {
        co_await race->operation();
    } catch (const std::exception &error) {
        qCWarning(Platform::Log::assistants()).noquote()
            << QStringLiteral("Assistant work failed: %1").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(Platform::Log::assistants()).noquote() << QStringLiteral("Assistant work failed.");
    }
    if (!race->settled->hasFired()) {
        race->finishedInTime = true;
        race->settled->fire();
    }
}

QCoro::Task<void> runTimer(std::shared_ptr<Platform::Clock> clock, double seconds, std::shared_ptr<Race> race) {
    try {
        co_await clock->sleep(seconds, race->timer.token());
    } catch (const Platform::CancellationError &) {
        co_return;   // the work ended first
    }
    if (!race->settled->hasFired())
        race->settled->fire();
}

} // namespace

QCoro::Task<bool> finishesWithin(std::shared_ptr<Platform::Clock> clock, double seconds,
                                 std::function<QCoro::Task<void>()> operation) {
    auto race = std::make_shared<Race>();
    race->operation = std::move(operation);
    runWork(race);
    if (!race->settled->hasFired())
        runTimer(clock, seconds, race);
    co_await *race->settled;
    // The work is never cancelled; only a timer that lost the race is stopped.
    race->timer.cancel();
    co_return race->finishedInTime;
}

// ---- track_keywords ------------------------------------------------------------------

QCoro::Task<JSONValue> AssistantTools::trackKeywords(JSONValue arguments) const {
    const TrackedApp app = resolveApp(arguments);
    const Storefront market = resolveMarket(arguments, app).value_or(app.primaryStorefront());
    const QStringList requested = terms(arguments);

    // Whether the new keywords' check has to wait behind a running refresh.
    const bool wasRefreshing = runner->isRefreshing();
    // One unit of work: when a read or the save fails, none of the new
    // keywords stays behind and the call fails.
    const TrackOutcome outcome = KeywordTracker(context(), *runner, analytics, clock)
                                     .track(app.persistentID, requested, QStringList{market.code()},
                                            KeywordsAddedSource::assistant);
    if (!outcome.stored())
        throw StoreFailure(outcome.error);

    JSONValue::Array alreadyTracked;
    for (const QString &term : outcome.alreadyTrackedTerms())
        alreadyTracked.emplace_back(term);
    JSONValue::Object result{{"app", appRef(app)},
                             {"market", market.code()},
                             {"already_tracked", JSONValue(std::move(alreadyTracked))}};
    if (outcome.created.empty()) {
        result.emplace("added", JSONValue(JSONValue::Array{}));
        co_return JSONValue(std::move(result));
    }

    // Named, not a temporary of the co_await expression (GCC destroys such a
    // temporary twice).
    std::function<QCoro::Task<void>()> work = [check = outcome.firstCheck]() -> QCoro::Task<void> {
        if (check)
            co_await *check;
    };
    const bool inTime = co_await finishesWithin(clock, waitSeconds, std::move(work));

    // Read again: a check that ended meanwhile shows its position, time and
    // metrics; a keyword deleted meanwhile is left out. The keywords are stored
    // whatever this read says: when it fails, the answer shows them as they
    // were saved, and a warning says why no position is there.
    std::optional<StoreError> unreadable;
    std::vector<Keyword> current;
    for (const Keyword &keyword : outcome.created) {
        auto row = context().fetch<Keyword>(keyword.persistentID);
        if (!row.ok()) {
            unreadable = row.error();
            break;
        }
        if (*row)
            current.push_back(std::move(**row));
    }
    JSONValue added;
    if (!unreadable) {
        try {
            added = JSONValue(keywordsJSON(current));
        } catch (const StoreFailure &failure) {
            unreadable = failure.error();
        }
    }
    if (unreadable) {
        std::vector<size_t> order(outcome.created.size());
        std::iota(order.begin(), order.end(), size_t(0));
        added = keywordList(outcome.created, std::vector<CheckSummary>(outcome.created.size()), order);
        result.emplace("warning", QStringLiteral("Vemra saved the new keywords but could not read them back (%1). "
                                                 "Read their positions with get_rankings in a minute.")
                                      .arg(unreadable->localizedDescription()));
    }
    result.emplace("added", std::move(added));
    if (!inTime || wasRefreshing)
        result.emplace("status", "Vemra is still checking the new keywords; read them with get_rankings in a minute.");
    co_return JSONValue(std::move(result));
}

// ---- refresh_rankings -----------------------------------------------------------------

QCoro::Task<JSONValue> AssistantTools::refreshRankings(JSONValue arguments) const {
    const std::vector<TrackedApp> all = apps();
    std::vector<TrackedApp> targets;
    if (!arguments[QStringLiteral("app_id")] && all.size() != 1)
        targets = all;
    else
        targets.push_back(resolveApp(arguments));

    if (runner->isRefreshing())
        co_return JSONValue::object(
            {{"status", "A refresh is already running in Vemra. Read the results with get_rankings in a minute."}});

    const bool wasRefreshing = runner->isRefreshing();
    std::function<QCoro::Task<void>()> work;
    if (targets.size() == 1) {
        work = [runner = runner, app = targets.front()]() -> QCoro::Task<void> { co_await runner->refresh(app); };
    } else {
        work = [runner = runner]() -> QCoro::Task<void> { co_await runner->refresh(runner->allKeywordIDs(), true); };
    }
    const bool inTime = co_await finishesWithin(clock, waitSeconds, std::move(work));

    JSONValue::Array list;
    for (const TrackedApp &app : targets)
        list.push_back(appRankingsJSON(app));
    JSONValue::Object result{{"apps", JSONValue(std::move(list))}};
    if (!inTime || wasRefreshing)
        result.emplace("status", "Vemra is still checking; positions without a fresh checked_at follow in a minute.");
    if (const auto warning = runner->lastErrorMessage())
        result.emplace("warning", *warning);
    co_return JSONValue(std::move(result));
}

// ---- check_keywords -----------------------------------------------------------------------

QCoro::Task<JSONValue> AssistantTools::checkKeywords(JSONValue arguments) const {
    const TrackedApp app = resolveApp(arguments);
    const Storefront market = resolveMarket(arguments, app).value_or(app.primaryStorefront());
    const QStringList requested = terms(arguments);

    // Each term becomes a searched suggestion of the app in the market, saved
    // at once. A term that could not be stored is left out and named in a
    // warning, so the assistant does not take its absence for success.
    QList<PersistentID> kept;
    QStringList notStored;
    for (const QString &term : requested) {
        if (const auto suggestion = discovery->addTerm(term, app, market.code()))
            kept.append(suggestion->persistentID);
        else
            notStored.append(term);
    }

    std::function<QCoro::Task<void>()> work = [metrics = metrics, kept, appID = app.persistentID]() -> QCoro::Task<void> {
        co_await metrics->measure(kept, appID);
    };
    const bool inTime = co_await finishesWithin(clock, waitSeconds, std::move(work));

    // Read again: the measurements landed in the rows; a row deleted meanwhile is left out.
    JSONValue::Array measured;
    bool someUnmeasured = false;
    for (const PersistentID id : kept) {
        const auto row = context().fetch<KeywordSuggestion>(id);
        if (!row.ok())
            throw StoreFailure(row.error());
        if (*row) {
            someUnmeasured = someUnmeasured || !(*row)->isPositionChecked();
            measured.push_back(suggestionJSON(**row));
        }
    }
    JSONValue::Object result{{"app", appRef(app)}, {"market", market.code()}, {"terms", JSONValue(std::move(measured))}};
    if (!inTime)
        result.emplace("status", "Some measurements are still running; get_suggestions shows them once they arrive.");
    // What went wrong, for the assistant: terms that were not stored, and, when
    // a term came back unmeasured, the metrics service's last problem (it stays
    // until the user dismisses it, so it is not repeated after a clean run).
    QStringList warnings;
    if (!notStored.isEmpty())
        warnings.append(QStringLiteral("Vemra could not store these terms: %1.").arg(notStored.join(", ")));
    if (const auto problem = metrics->lastError(); problem && someUnmeasured)
        warnings.append(*problem);
    if (!warnings.isEmpty())
        result.emplace("warning", warnings.join(u' '));
    co_return JSONValue(std::move(result));
}

// ---- discover_keywords -------------------------------------------------------------------

QCoro::Task<JSONValue> AssistantTools::discoverKeywords(JSONValue arguments) const {
    const TrackedApp app = resolveApp(arguments);
    const Storefront market = resolveMarket(arguments, app).value_or(app.primaryStorefront());
    const auto seedText = arguments[QStringLiteral("seed")];
    const QString seed =
        RankingEngine::KeywordNormalizer::normalize(seedText ? seedText->stringValue().value_or(QString()) : QString());

    std::function<QCoro::Task<void>()> work;
    if (!seed.isEmpty()) {
        work = [discovery = discovery, seed, app, code = market.code()]() -> QCoro::Task<void> {
            co_await discovery->expand(seed, app, code);
        };
    } else {
        work = [discovery = discovery, request = DiscoveryRequest{app.persistentID, market.code(), true, std::nullopt}]()
            -> QCoro::Task<void> { co_await discovery->queue().enqueue(request); };
    }
    const bool inTime = co_await finishesWithin(clock, waitSeconds, std::move(work));

    JSONValue::Array suggestions;
    for (const KeywordSuggestion &suggestion : topSuggestions(app, market, 20))
        suggestions.push_back(suggestionJSON(suggestion));
    JSONValue::Object result{
        {"app", appRef(app)}, {"market", market.code()}, {"suggestions", JSONValue(std::move(suggestions))}};
    if (!inTime)
        result.emplace("status", "Discovery is still running in Vemra; get_suggestions shows the rest in a minute.");
    if (const auto warning = discovery->lastError())
        result.emplace("warning", *warning);
    co_return JSONValue(std::move(result));
}

} // namespace Vemra
