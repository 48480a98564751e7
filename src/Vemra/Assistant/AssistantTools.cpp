// The tool catalogue, the argument readers and the five read-only tools.
#include "Vemra/Assistant/AssistantTools.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"
#include "RankingEngine/RankObservation.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace Vemra {

using VemraMCP::JSONValue;
using VemraMCP::MCPTool;
using VemraMCP::MCPToolError;

// The runtime_error message is the store error's localized description, so what() reads the same
// as the error kept alongside it.
StoreFailure::StoreFailure(StoreError error)
    : std::runtime_error(error.localizedDescription().toStdString()), m_error(std::move(error)) {}

namespace {

// Milliseconds in a day, held as a double so that daysBefore can scale very large day counts
// without integer overflow.
constexpr double dayMs = 86'400'000.0;
// Seconds in one day and in seven days; changeMoments turns them into milliseconds.
constexpr double oneDay = 86'400;
constexpr double sevenDays = 604'800;

// The value of a read, or StoreFailure.
template <class T>
T need(StoreResult<T> result) {
    // A failed read becomes StoreFailure carrying the store error; it escapes the tool unless the
    // caller catches it, as track_keywords does around keywordsJSON.
    if (!result.ok())
        throw StoreFailure(result.error());
    return std::move(result).value();
}

std::optional<qint64> intArgument(const JSONValue &arguments, const QString &key) {
    // An absent key gives nullopt without intValue ever being called.
    const auto member = arguments[key];
    return member ? member->intValue() : std::nullopt;
}

std::optional<QString> stringArgument(const JSONValue &arguments, const QString &key) {
    const auto member = arguments[key];
    return member ? member->stringValue() : std::nullopt;
}

// Lower-cases every market code of the app, so a user's "US" and "us" both match; the listed
// markets and the market checks both use this form.
QStringList lowerCodes(const TrackedApp &app) {
    QStringList codes;
    for (const QString &code : app.marketCodes())
        codes.append(Platform::Text::lowercasedFull(code));
    return codes;
}

} // namespace

// ---- catalogue -------------------------------------------------------------------

JSONValue AssistantTools::inputSchema(JSONValue::Object properties, const QStringList &required) {
    // Builds a JSON Schema object; "required" is written only when names are given, so tools with
    // no required argument leave the member out.
    JSONValue::Object schema{{"type", "object"}, {"properties", JSONValue(std::move(properties))}};
    if (!required.isEmpty()) {
        JSONValue::Array names;
        for (const QString &name : required)
            names.emplace_back(name);
        schema.emplace("required", JSONValue(std::move(names)));
    }
    return JSONValue(std::move(schema));
}

const JSONValue &AssistantTools::appIDProperty() {
    // Built once on the first call and shared by every tool schema that takes app_id.
    static const JSONValue property = JSONValue::object(
        {{"type", "integer"},
         {"description", "App Store id of a tracked app, from list_apps. Optional when only one app is tracked."}});
    return property;
}

const JSONValue &AssistantTools::marketProperty() {
    static const JSONValue property = JSONValue::object(
        {{"type", "string"},
         {"description", "Two-letter storefront code, e.g. \"us\". Defaults to the app's first market."}});
    return property;
}

const JSONValue &AssistantTools::termProperty() {
    static const JSONValue property = JSONValue::object({{"type", "string"}, {"description", "The search term."}});
    return property;
}

const JSONValue &AssistantTools::termsProperty() {
    // maxItems and the description both come from maxTerms, the same limit terms() enforces when a
    // call arrives.
    static const JSONValue property =
        JSONValue::object({{"type", "array"},
                           {"items", JSONValue::object({{"type", "string"}})},
                           {"minItems", 1},
                           {"maxItems", maxTerms},
                           {"description", QStringLiteral("Search terms, at most %1.").arg(maxTerms)}});
    return property;
}

namespace {

// An integer schema with inclusive bounds; the defaults named in the descriptions are applied by
// the tool functions, not by the schema.
JSONValue boundedInteger(int minimum, int maximum, const char *description) {
    return JSONValue::object(
        {{"type", "integer"}, {"minimum", minimum}, {"maximum", maximum}, {"description", description}});
}

// A handler that runs a synchronous tool function.
MCPTool::Handler reading(AssistantTools tools, JSONValue (AssistantTools::*function)(const JSONValue &) const) {
    // Captures its own copy of the tools and the member function; the synchronous result is handed
    // back through co_return, and anything the function throws comes out of the task.
    return [tools, function](JSONValue arguments) -> QCoro::Task<JSONValue> {
        co_return (tools.*function)(arguments);
    };
}

// A handler that runs an asynchronous tool function on its own copy of the
// tools: the copy lives in this coroutine's frame for as long as the call runs.
QCoro::Task<JSONValue> act(AssistantTools tools, QCoro::Task<JSONValue> (AssistantTools::*function)(JSONValue) const,
                           JSONValue arguments) {
    co_return co_await (tools.*function)(std::move(arguments));
}

MCPTool::Handler acting(AssistantTools tools, QCoro::Task<JSONValue> (AssistantTools::*function)(JSONValue) const) {
    // The lambda hands its copy to act instead of calling through its capture, because the
    // returned task can run on after this call of the lambda has returned.
    return [tools, function](JSONValue arguments) { return act(tools, function, std::move(arguments)); };
}

} // namespace

std::vector<MCPTool> AssistantTools::tools() const {
    // These ranges (1–365, 1–90, 1–100) are only what the schemas advertise: getRankChanges caps
    // days at 90 and getSuggestions clamps limit to 1–100, but getKeywordHistory takes days as
    // given.
    const JSONValue historyDays = boundedInteger(1, 365, "How far back. Default 30.");
    const JSONValue changeDays = boundedInteger(1, 90, "How far back. Default 7.");
    const JSONValue limit = boundedInteger(1, 100, "Default 20.");
    const JSONValue seed = JSONValue::object(
        {{"type", "string"}, {"description", "Optional term to search around, e.g. \"film camera\"."}});

    // Nine tools in catalogue order; the Boolean after each schema is true for the five reading
    // tools and false for the four acting ones.
    std::vector<MCPTool> list;
    list.push_back({"list_apps", "List tracked apps",
                    "The apps Vemra tracks, with their markets, keyword counts, open suggestions.", inputSchema({}),
                    true, [tools = *this](JSONValue) -> QCoro::Task<JSONValue> { co_return tools.listApps(); }});
    list.push_back({"get_rankings", "Get keyword rankings",
                    "Current App Store search position of every tracked keyword of one app, with the change over one "
                    "and seven days, popularity and difficulty.",
                    inputSchema({{"app_id", appIDProperty()}, {"market", marketProperty()}}), true,
                    reading(*this, &AssistantTools::getRankings)});
    list.push_back({"get_keyword_history", "Get ranking history", "Day-by-day positions of one tracked keyword.",
                    inputSchema({{"app_id", appIDProperty()},
                                 {"term", termProperty()},
                                 {"market", marketProperty()},
                                 {"days", historyDays}},
                                {"term"}),
                    true, reading(*this, &AssistantTools::getKeywordHistory)});
    list.push_back({"get_rank_changes", "Get rank changes",
                    "Notable movements of one app's keywords, newest first: entering or leaving the top 10 or 50, "
                    "dropping out, big moves.",
                    inputSchema({{"app_id", appIDProperty()}, {"days", changeDays}}), true,
                    reading(*this, &AssistantTools::getRankChanges)});
    list.push_back({"get_suggestions", "Get keyword suggestions",
                    "Keyword ideas Vemra found for an app and has not tracked yet, best first, with popularity, "
                    "difficulty and the app's own position where measured.",
                    inputSchema({{"app_id", appIDProperty()}, {"market", marketProperty()}, {"limit", limit}}), true,
                    reading(*this, &AssistantTools::getSuggestions)});
    list.push_back({"track_keywords", "Track keywords",
                    "Starts tracking search terms for an app in one market and checks their current position right "
                    "away.",
                    inputSchema({{"app_id", appIDProperty()}, {"terms", termsProperty()}, {"market", marketProperty()}},
                                {"terms"}),
                    false, acting(*this, &AssistantTools::trackKeywords)});
    list.push_back({"refresh_rankings", "Refresh rankings",
                    "Checks the current App Store position of every active keyword of one app, or of all apps when "
                    "app_id is omitted and several are tracked.",
                    inputSchema({{"app_id", appIDProperty()}}), false,
                    acting(*this, &AssistantTools::refreshRankings)});
    list.push_back({"check_keywords", "Check keywords",
                    "Measures popularity, difficulty and the app's own position for search terms without tracking "
                    "them. They appear in Vemra's Research tab.",
                    inputSchema({{"app_id", appIDProperty()}, {"terms", termsProperty()}, {"market", marketProperty()}},
                                {"terms"}),
                    false, acting(*this, &AssistantTools::checkKeywords)});
    list.push_back({"discover_keywords", "Discover keywords",
                    "Asks App Store autocomplete for new keyword ideas around the app, or around one seed term, and "
                    "returns the best suggestions.",
                    inputSchema({{"app_id", appIDProperty()}, {"market", marketProperty()}, {"seed", seed}}), false,
                    acting(*this, &AssistantTools::discoverKeywords)});
    return list;
}

// ---- readers ---------------------------------------------------------------------

ModelContext &AssistantTools::context() const { return container->mainContext(); }

// Every tool sees the apps in the order they were added; stable_sort keeps the fetch order among
// equal addedAt times.
std::vector<TrackedApp> AssistantTools::apps() const {
    std::vector<TrackedApp> all = need(context().fetchAll<TrackedApp>());
    std::stable_sort(all.begin(), all.end(),
                     [](const TrackedApp &a, const TrackedApp &b) { return a.addedAt < b.addedAt; });
    return all;
}

// For two apps this gives, for example, "Tracked: Foo (123), Bar (456)."; it ends error messages
// so the assistant can retry with an id.
QString AssistantTools::trackedList(const std::vector<TrackedApp> &apps) {
    QStringList entries;
    for (const TrackedApp &app : apps)
        entries.append(QStringLiteral("%1 (%2)").arg(app.name, QString::number(app.adamID)));
    return QStringLiteral("Tracked: ") + entries.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// No tracked app is an error; without app_id the only app is picked, or the call fails and lists
// the choices; a given app_id must equal an app's adamID, the App Store number, not its persistent
// id.
TrackedApp AssistantTools::resolveApp(const JSONValue &arguments) const {
    std::vector<TrackedApp> all = apps();
    if (all.empty())
        throw MCPToolError(QStringLiteral("No app is tracked yet. The user adds one in Vemra first."));
    const std::optional<qint64> id = intArgument(arguments, QStringLiteral("app_id"));
    if (!id) {
        if (all.size() == 1)
            return std::move(all.front());
        throw MCPToolError(QStringLiteral("Several apps are tracked; pass app_id. ") + trackedList(all));
    }
    for (TrackedApp &app : all)
        if (app.adamID == *id)
            return std::move(app);
    throw MCPToolError(QStringLiteral("No tracked app has id %1. ").arg(*id) + trackedList(all));
}

// An absent or empty market gives nullopt, and each caller decides whether that means the primary
// storefront or every market. A given code must be one of the app's markets, compared lower-cased,
// and known to Storefronts; otherwise the error names the tracked markets and echoes the input as
// typed.
std::optional<AppStoreClient::Storefront> AssistantTools::resolveMarket(const JSONValue &arguments,
                                                                        const TrackedApp &app) {
    const std::optional<QString> market = stringArgument(arguments, QStringLiteral("market"));
    if (!market || market->isEmpty())
        return std::nullopt;
    const QString code = Platform::Text::lowercasedFull(*market);
    const QStringList codes = lowerCodes(app);
    if (codes.contains(code)) {
        if (auto storefront = AppStoreClient::Storefronts::storefront(code))
            return storefront;
    }
    throw MCPToolError(QStringLiteral("%1 is tracked in %2, not \"%3\". The user adds markets in Vemra.")
                           .arg(app.name, codes.join(QStringLiteral(", ")), *market));
}

// A missing term, or one that normalizes to an empty string, is rejected before any keyword is
// looked at.
QString AssistantTools::term(const JSONValue &arguments) {
    const QString normal =
        RankingEngine::KeywordNormalizer::normalize(stringArgument(arguments, QStringLiteral("term")).value_or(QString()));
    if (normal.isEmpty())
        throw MCPToolError(QStringLiteral("Pass the keyword as term."));
    return normal;
}

// Accepts an array of strings, skipping elements that are not strings, or one string that
// KeywordNormalizer::split breaks apart. Each candidate is normalized; empty results and repeats
// are dropped, and the first occurrence keeps its place. The limit is checked after this, so
// ["photo", "photo", ""] is one term, and twenty copies of one term count as one.
QStringList AssistantTools::terms(const JSONValue &arguments) {
    QStringList raw;
    if (const auto member = arguments[QStringLiteral("terms")]) {
        if (const JSONValue::Array *elements = member->asArray()) {
            for (const JSONValue &element : *elements)
                if (auto text = element.stringValue())
                    raw.append(*text);
        } else if (auto text = member->stringValue()) {
            raw = RankingEngine::KeywordNormalizer::split(*text);
        }
    }
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : raw) {
        const QString normal = RankingEngine::KeywordNormalizer::normalize(candidate);
        if (normal.isEmpty() || seen.contains(normal))
            continue;
        seen.insert(normal);
        kept.append(normal);
    }
    if (kept.isEmpty())
        throw MCPToolError(QStringLiteral("Pass at least one search term in terms."));
    if (kept.size() > maxTerms)
        throw MCPToolError(QStringLiteral("At most %1 terms per call; split the list.").arg(maxTerms));
    return kept;
}

// ---- result objects ----------------------------------------------------------------

QString AssistantTools::kindName(RankingEngine::RankEventKind kind) {
    using Kind = RankingEngine::RankEventKind;
    // Maps each rank event kind to its snake_case wire name.
    switch (kind) {
    case Kind::firstRanked: return QStringLiteral("first_ranked");
    case Kind::enteredTop10: return QStringLiteral("entered_top_10");
    case Kind::leftTop10: return QStringLiteral("left_top_10");
    case Kind::enteredTop50: return QStringLiteral("entered_top_50");
    case Kind::leftTop50: return QStringLiteral("left_top_50");
    case Kind::moved: return QStringLiteral("moved");
    case Kind::droppedOut: return QStringLiteral("dropped_out");
    }
    // A value outside the listed kinds falls back to "moved".
    return QStringLiteral("moved");
}

// Rounds to two decimals: 0.456 becomes 45.6, rounds to 46, and comes back as 0.46.
double AssistantTools::roundedScore(double score) { return std::round(score * 100) / 100; }

QDateTime AssistantTools::daysBefore(const QDateTime &now, qint64 days) {
    // About 270,000 years either side of 1970: beyond any stored time, and well
    // inside what QDateTime and a 64-bit millisecond count hold.
    constexpr double limitMs = 8.64e15;
    // days is turned into a double before the multiplication, so a huge count cannot overflow
    // qint64; 30 days moves now back by 2,592,000,000 ms, and a negative count moves the cut-off
    // into the future.
    const double cutoff = std::clamp(double(now.toMSecsSinceEpoch()) - double(days) * dayMs, -limitMs, limitMs);
    // Any value within ±8.64e15 fits qint64, so llround cannot overflow here.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(cutoff)), Qt::UTC);
}

JSONValue AssistantTools::appRef(const TrackedApp &app) {
    // The short reference written as the "app" member of the tool results.
    return JSONValue::object({{"app_id", app.adamID}, {"name", app.name}});
}

JSONValue AssistantTools::appJSON(const TrackedApp &app) const {
    // Reads the app's keywords and its open suggestion count; either failing read throws
    // StoreFailure through need. "keywords" counts all of them, paused ones included, and
    // "paused_keywords" counts only those with isPaused set.
    const std::vector<Keyword> keywords = need(app.keywords(context()));
    const auto paused = std::count_if(keywords.begin(), keywords.end(), [](const Keyword &k) { return k.isPaused; });
    JSONValue::Array markets;
    for (const QString &code : lowerCodes(app))
        markets.emplace_back(code);
    return JSONValue::object({{"app_id", app.adamID},
                              {"name", app.name},
                              {"developer", app.developer},
                              {"subtitle", JSONValue::from(app.subtitle)},
                              {"markets", JSONValue(std::move(markets))},
                              {"keywords", qint64(keywords.size())},
                              {"paused_keywords", qint64(paused)},
                              {"open_suggestions", need(app.openSuggestionCount(context()))}});
}

namespace {

// The two moments a keyword's changes look back to: one day and seven days before now.
std::array<qint64, 2> changeMoments(const QDateTime &now) {
    // Index 0 is one day back and index 1 seven days back; writeKeyword relies on this order,
    // reading 0 for change_1d and 1 for change_7d.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    return {nowMs - qint64(oneDay * 1000), nowMs - qint64(sevenDays * 1000)};
}

RankingEngine::RankObservation observation(const StoredCheck &check) {
    return {QDateTime::fromMSecsSinceEpoch(check.fetchedAtMs, Qt::UTC), check.position};
}

// The change over a window ending now: the newest check against the newest
// check at or before now − window (summary.atOrBefore[moment]); positive when
// the app moved up.
std::optional<qint64> change(const CheckSummary &summary, size_t moment) {
    // Both checks are needed: a keyword with no check, or none old enough to reach back to the
    // moment, gets null instead of a change.
    const std::optional<StoredCheck> &latest = summary.newest;
    const std::optional<StoredCheck> &baseline = summary.atOrBefore[moment];
    if (!latest || !baseline)
        return std::nullopt;
    return RankingEngine::RankHistory::placesGained(observation(*baseline), observation(*latest));
}

// The keyword object, written straight as the bytes JSONValue would write for
// it (members in key order): get_rankings writes a thousand of them.
void writeKeyword(VemraMCP::JSONWriter &out, const Keyword &keyword, const CheckSummary &summary) {
    // Because the bytes must match JSONValue's own output, any new member has to be written at its
    // sorted place among the keys.
    out.raw("{\"change_1d\":");
    out.integer(change(summary, 0));
    out.raw(",\"change_7d\":");
    out.integer(change(summary, 1));
    out.raw(",\"checked_at\":");
    if (summary.newest)
        out.time(summary.newest->fetchedAtMs);
    else
        out.null();
    out.raw(",\"difficulty\":");
    out.integer(keyword.difficulty);
    out.raw(",\"market\":");
    out.string(keyword.storefrontCode);
    out.raw(keyword.isPaused ? ",\"paused\":true,\"popularity\":" : ",\"paused\":false,\"popularity\":");
    out.integer(keyword.popularity);
    out.raw(",\"position\":");
    // position is null both when the keyword was never checked and when its newest check holds no
    // position.
    out.integer(summary.newest ? summary.newest->position : std::nullopt);
    out.raw(",\"term\":");
    out.string(keyword.term);
    out.raw("}");
}

// About the size of one written keyword object.
constexpr qsizetype keywordBytes = 200;

} // namespace

// Collects the ids in the keywords' order and asks the store for one summary per id at the two
// change moments from the clock's now; summaries[i] is taken to belong to keywords[i], which
// keywordsJSON and keywordList both rely on.
std::vector<CheckSummary> AssistantTools::checkSummaries(const std::vector<Keyword> &keywords) const {
    std::vector<PersistentID> ids;
    ids.reserve(keywords.size());
    for (const Keyword &keyword : keywords)
        ids.push_back(keyword.persistentID);
    return need(context().checkSummaries(ids, changeMoments(clock->now())));
}

std::vector<JSONValue> AssistantTools::keywordsJSON(const std::vector<Keyword> &keywords) const {
    const std::vector<CheckSummary> summaries = checkSummaries(keywords);
    std::vector<JSONValue> objects;
    objects.reserve(keywords.size());
    for (size_t i = 0; i < keywords.size(); ++i) {
        // Each keyword becomes its own pre-written JSONValue, so the caller holds them as separate
        // elements.
        VemraMCP::JSONWriter out(keywordBytes);
        writeKeyword(out, keywords[i], summaries[i]);
        objects.push_back(JSONValue::written(out.take()));
    }
    return objects;
}

JSONValue AssistantTools::keywordList(const std::vector<Keyword> &keywords,
                                      const std::vector<CheckSummary> &summaries, const std::vector<size_t> &order) {
    // One buffer for the whole array: the expected bytes of each object plus the two brackets.
    VemraMCP::JSONWriter out(qsizetype(order.size()) * keywordBytes + 2);
    out.raw("[");
    // order chooses which keyword goes where; keywords and summaries must be index-aligned and
    // every entry of order a valid index. trackKeywords passes default summaries to write saved
    // keywords with no check data.
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            out.raw(",");
        writeKeyword(out, keywords[order[i]], summaries[order[i]]);
    }
    out.raw("]");
    return JSONValue::written(out.take());
}

JSONValue AssistantTools::appRankingsJSON(const TrackedApp &app) const {
    // Keywords of every market in creation order; refresh_rankings writes one of these per app it
    // refreshed.
    const std::vector<Keyword> keywords = need(app.keywordsByCreation(context()));
    std::vector<size_t> order(keywords.size());
    std::iota(order.begin(), order.end(), size_t(0));
    return JSONValue::object({{QStringLiteral("app"), appRef(app)},
                              {QStringLiteral("keywords"), keywordList(keywords, checkSummaries(keywords), order)}});
}

JSONValue AssistantTools::seriesJSON(const Keyword &keyword, const QDateTime &cutoff) const {
    JSONValue::Array points;
    // One point per stored position from the cut-off on; a null position stays null in its point.
    for (const StoredPosition &stored : need(context().positions(keyword.persistentID, cutoff)))
        points.push_back(
            JSONValue::object({{"date", JSONValue::time(stored.date)}, {"position", JSONValue::from(stored.position)}}));
    return JSONValue::object(
        {{"term", keyword.term}, {"market", keyword.storefrontCode}, {"points", JSONValue(std::move(points))}});
}

JSONValue AssistantTools::changeJSON(const RankEvent &event, const Keyword &keyword) {
    // from and to go through JSONValue::from, so an absent position is written as null.
    return JSONValue::object({{"term", keyword.term},
                              {"market", keyword.storefrontCode},
                              {"at", JSONValue::time(event.at)},
                              {"kind", kindName(event.kind())},
                              {"from", JSONValue::from(event.fromPosition)},
                              {"to", JSONValue::from(event.toPosition)}});
}

JSONValue AssistantTools::suggestionJSON(const KeywordSuggestion &suggestion) {
    // A score that is not finite stays so and is written as null where it stands.
    return JSONValue::object({{"term", suggestion.term},
                              {"market", suggestion.storefrontCode},
                              {"score", roundedScore(suggestion.score)},
                              {"popularity", JSONValue::from(suggestion.popularity)},
                              {"difficulty", JSONValue::from(suggestion.difficulty)},
                              {"app_position", JSONValue::from(suggestion.position)},
                              {"measured", suggestion.isPositionChecked()},
                              {"brand_like", suggestion.isBrandLike}});
}

std::vector<KeywordSuggestion> AssistantTools::topSuggestions(const TrackedApp &app,
                                                              const std::optional<Storefront> &market,
                                                              int limit) const {
    // A chosen market restricts the search to its code; otherwise every tracked market of the app
    // is searched.
    const QStringList codes = market ? QStringList{market->code()} : lowerCodes(app);
    std::vector<KeywordSuggestion> found;
    // Stale suggestions are skipped, and the rest from all searched markets are pooled before
    // sorting.
    for (const QString &code : codes)
        for (KeywordSuggestion &suggestion : need(app.openSuggestions(context(), code)))
            if (!suggestion.isStale)
                found.push_back(std::move(suggestion));
    // Highest score first; stable_sort keeps the store's order among equal scores.
    std::stable_sort(found.begin(), found.end(),
                     [](const KeywordSuggestion &a, const KeywordSuggestion &b) { return a.score > b.score; });
    // A negative limit counts as zero and returns nothing; a limit of 20 with 35 found keeps the
    // 20 best.
    if (found.size() > size_t(std::max(limit, 0)))
        found.resize(size_t(std::max(limit, 0)));
    return found;
}

// ---- read-only tools ------------------------------------------------------------------

JSONValue AssistantTools::listApps() const {
    // Each app costs two store reads in appJSON, and any failing read fails the whole call.
    JSONValue::Array list;
    for (const TrackedApp &app : apps())
        list.push_back(appJSON(app));
    return JSONValue::object({{"apps", JSONValue(std::move(list))},
                              {"last_full_refresh", JSONValue::from(runner->lastRefreshAt())}});
}

JSONValue AssistantTools::getRankings(const JSONValue &arguments) const {
    const TrackedApp app = resolveApp(arguments);
    // Without a market every market's keywords are listed; with one, the others are erased before
    // the summaries are read, so keywords and summaries stay index-aligned.
    const std::optional<Storefront> market = resolveMarket(arguments, app);
    std::vector<Keyword> keywords = need(app.keywordsByCreation(context()));
    if (market)
        std::erase_if(keywords, [&](const Keyword &k) { return k.storefrontCode != market->code(); });
    const std::vector<CheckSummary> summaries = checkSummaries(keywords);

    // Ranked keywords by position, then the unranked; ties keep creation order.
    const auto position = [&](size_t i) { return summaries[i].newest ? summaries[i].newest->position : std::nullopt; };
    std::vector<size_t> order(keywords.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const std::optional<qint64> x = position(a);
        const std::optional<qint64> y = position(b);
        // True only when a is ranked and b is unranked or ranked lower (a larger number);
        // positions 3, null, 1 in creation order come out as 1, 3, null.
        return x && (!y || *x < *y);
    });
    return JSONValue::object({{"app", appRef(app)}, {"keywords", keywordList(keywords, summaries, order)}});
}

JSONValue AssistantTools::getKeywordHistory(const JSONValue &arguments) const {
    const TrackedApp app = resolveApp(arguments);
    const QString wanted = term(arguments);
    const std::optional<Storefront> market = resolveMarket(arguments, app);
    std::vector<Keyword> matching;
    // A term can be tracked in several markets; without a market each match becomes its own
    // series.
    for (Keyword &keyword : need(app.keywords(context())))
        if (keyword.term == wanted && (!market || keyword.storefrontCode == market->code()))
            matching.push_back(std::move(keyword));
    if (matching.empty()) {
        QString text = QStringLiteral("%1 does not track \"%2\"").arg(app.name, wanted);
        if (market)
            text += QStringLiteral(" in ") + market->code();
        throw MCPToolError(text + QStringLiteral(". get_rankings lists the tracked keywords."));
    }
    // The count is echoed as given; the cut-off is bounded before it becomes a time.
    const qint64 days = intArgument(arguments, QStringLiteral("days")).value_or(30);
    const QDateTime cutoff = daysBefore(clock->now(), days);
    JSONValue::Array series;
    for (const Keyword &keyword : matching)
        series.push_back(seriesJSON(keyword, cutoff));
    // "days" is written back as the caller gave it, or 30 when absent.
    return JSONValue::object({{"app", appRef(app)}, {"days", days}, {"series", JSONValue(std::move(series))}});
}

JSONValue AssistantTools::getRankChanges(const JSONValue &arguments) const {
    const TrackedApp app = resolveApp(arguments);
    // Only the upper bound is applied here: 200 becomes 90, while 0 or a negative value passes
    // through.
    const qint64 days = std::min<qint64>(intArgument(arguments, QStringLiteral("days")).value_or(7), 90);
    // A count below 1 puts the cut-off at or after now: nothing older counts.
    const QDateTime cutoff = daysBefore(clock->now(), days);
    // This app's keywords keyed by id, so each event needs only one lookup to be kept or dropped.
    std::unordered_map<PersistentID, Keyword> keywords;
    for (Keyword &keyword : need(app.keywords(context())))
        keywords.emplace(keyword.persistentID, std::move(keyword));
    std::vector<std::pair<RankEvent, const Keyword *>> found;
    // The events read from the store are not limited to this app; only those whose keyword is in
    // the map are kept.
    for (RankEvent &event : need(context().events(cutoff))) {
        const auto keyword = keywords.find(event.keywordID);
        if (keyword != keywords.end())
            found.emplace_back(std::move(event), &keyword->second);
    }
    // Newest first; stable_sort keeps the store's order for events at the same time.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first.at > b.first.at; });
    JSONValue::Array changes;
    for (const auto &[event, keyword] : found)
        changes.push_back(changeJSON(event, *keyword));
    return JSONValue::object({{"app", appRef(app)}, {"days", days}, {"changes", JSONValue(std::move(changes))}});
}

JSONValue AssistantTools::getSuggestions(const JSONValue &arguments) const {
    const TrackedApp app = resolveApp(arguments);
    const std::optional<Storefront> market = resolveMarket(arguments, app);
    // Out-of-range limits are clamped instead of rejected: 0 gives 1 and 500 gives 100.
    const qint64 limit = std::clamp<qint64>(intArgument(arguments, QStringLiteral("limit")).value_or(20), 1, 100);
    JSONValue::Array list;
    for (const KeywordSuggestion &suggestion : topSuggestions(app, market, int(limit)))
        list.push_back(suggestionJSON(suggestion));
    return JSONValue::object({{"app", appRef(app)}, {"suggestions", JSONValue(std::move(list))}});
}

} // namespace Vemra
