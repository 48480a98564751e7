#pragma once
// The nine assistant tools: the catalogue that the MCP dispatcher lists and
// calls, the readers that turn a call's JSON arguments into an app, a market or
// search terms (with the texts the assistant reads when it cannot use one), the
// JSON objects of the results, and the handlers.
//
//   AssistantTools tools{&container, &runner, &discovery, &metrics, &analytics, clock};
//   MCPServer server("vemra", version, instructions, tools.tools());
//
// Five tools only read the store (list_apps, get_rankings, get_keyword_history,
// get_rank_changes, get_suggestions). Four act (track_keywords,
// refresh_rankings, check_keywords, discover_keywords): they start work that
// asks the App Store and wait for it at most 45 seconds on the clock
// (finishesWithin); the work always runs on to its end.
//
// Everything runs on the main thread (the socket server calls the handlers
// there). An argument the tool cannot use fails the call with an MCPToolError
// before anything is written; a store failure fails it with StoreFailure. The
// assistant receives either as a tool result with "isError" true.
//
// The value holds plain pointers to services that outlive it (the application
// owns them for the life of the process); copies share them.
#include "VemraMCP/JSONValue.h"
#include "VemraMCP/MCPServer.h"

#include "AppStoreClient/Storefront.h"
#include "Platform/Clock.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/RankEvent.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TrackedApp.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Vemra {

class AnalyticsService;
class DiscoveryService;
class MetricsService;
class ModelContainer;
class ModelContext;
class TrackingRunner;

// A store read or save that failed inside a tool; its text is the store's description.
class StoreFailure : public std::runtime_error {
public:
    explicit StoreFailure(StoreError error);
    const StoreError &error() const { return m_error; }

private:
    StoreError m_error;
};

// Runs `operation` and waits for it at most `seconds` on `clock`: true when it
// ended in time, false when the time ran out first. Never cancels the
// operation: after a time-out it runs on to its end (its failure is logged and
// dropped). Never throws.
QCoro::Task<bool> finishesWithin(std::shared_ptr<Platform::Clock> clock, double seconds,
                                 std::function<QCoro::Task<void>()> operation);

struct AssistantTools {
    using JSONValue = VemraMCP::JSONValue;
    using Storefront = AppStoreClient::Storefront;

    ModelContainer *container = nullptr;
    TrackingRunner *runner = nullptr;
    DiscoveryService *discovery = nullptr;
    MetricsService *metrics = nullptr;
    AnalyticsService *analytics = nullptr;
    std::shared_ptr<Platform::Clock> clock = Platform::Clock::system();

    // The most terms one call takes (schema, reader and message).
    static constexpr int maxTerms = 10;
    // The bound of every acting tool's wait, in seconds.
    static constexpr double waitSeconds = 45;

    // ---- catalogue (in "tools/list" order) -------------------------------------
    std::vector<VemraMCP::MCPTool> tools() const;
    // {"type": "object", "properties": {...}}, plus "required" when not empty.
    static JSONValue inputSchema(JSONValue::Object properties, const QStringList &required = {});
    static const JSONValue &appIDProperty();
    static const JSONValue &marketProperty();
    static const JSONValue &termProperty();
    static const JSONValue &termsProperty();

    // ---- readers ---------------------------------------------------------------
    ModelContext &context() const;
    // Every tracked app, oldest first (by addedAt, stable). Throws StoreFailure.
    std::vector<TrackedApp> apps() const;
    // The app the call is about: "app_id", or the only app. Throws MCPToolError or StoreFailure.
    TrackedApp resolveApp(const JSONValue &arguments) const;
    // The named market among the app's markets, nothing when none is named.
    // Throws MCPToolError for a market the app is not tracked in.
    static std::optional<Storefront> resolveMarket(const JSONValue &arguments, const TrackedApp &app);
    // "term" in normal form. Throws MCPToolError when empty.
    static QString term(const JSONValue &arguments);
    // "terms" (an array of texts, or one text split at commas and line breaks):
    // 1 to maxTerms distinct terms in normal form. Throws MCPToolError.
    static QStringList terms(const JSONValue &arguments);
    // "Tracked: Alpha (123), Beta (456)."
    static QString trackedList(const std::vector<TrackedApp> &apps);

    // ---- read-only tools ------------------------------------------------------
    JSONValue listApps() const;
    JSONValue getRankings(const JSONValue &arguments) const;
    JSONValue getKeywordHistory(const JSONValue &arguments) const;
    JSONValue getRankChanges(const JSONValue &arguments) const;
    JSONValue getSuggestions(const JSONValue &arguments) const;

    // ---- acting tools (the object is copied into the coroutine frame by the catalogue) ----
    QCoro::Task<JSONValue> trackKeywords(JSONValue arguments) const;
    QCoro::Task<JSONValue> refreshRankings(JSONValue arguments) const;
    QCoro::Task<JSONValue> checkKeywords(JSONValue arguments) const;
    QCoro::Task<JSONValue> discoverKeywords(JSONValue arguments) const;

    // ---- result objects ---------------------------------------------------------
    static JSONValue appRef(const TrackedApp &app);
    JSONValue appJSON(const TrackedApp &app) const;
    // The keyword objects of some keywords, in the order given (one store read).
    std::vector<JSONValue> keywordsJSON(const std::vector<Keyword> &keywords) const;
    JSONValue appRankingsJSON(const TrackedApp &app) const;
    // What the keyword objects of `keywords` need from their checks, now (one store read).
    std::vector<CheckSummary> checkSummaries(const std::vector<Keyword> &keywords) const;
    // The array of the keyword objects of keywords[order[0]], keywords[order[1]], …,
    // written straight as bytes.
    static JSONValue keywordList(const std::vector<Keyword> &keywords, const std::vector<CheckSummary> &summaries,
                                 const std::vector<size_t> &order);
    // The keyword's checks at or after `cutoff`.
    JSONValue seriesJSON(const Keyword &keyword, const QDateTime &cutoff) const;
    static JSONValue changeJSON(const RankEvent &event, const Keyword &keyword);
    static JSONValue suggestionJSON(const KeywordSuggestion &suggestion);
    // The app's open, not stale suggestions of the market (else of all its
    // markets, in market order), best score first, at most `limit`.
    std::vector<KeywordSuggestion> topSuggestions(const TrackedApp &app, const std::optional<Storefront> &market,
                                                  int limit) const;

    // ---- pieces shared with tests -------------------------------------------------
    // The wire name of a rank event kind ("entered_top_10", …).
    static QString kindName(RankingEngine::RankEventKind kind);
    // score × 100 rounded half away from zero, ÷ 100.
    static double roundedScore(double score);
    // now − days × 86,400 s, computed in floating point and bounded to about
    // 270,000 years either side of 1970 before it becomes a time: a huge count
    // reaches before all history, a hugely negative one after it, and nothing
    // overflows.
    static QDateTime daysBefore(const QDateTime &now, qint64 days);
};

} // namespace Vemra
