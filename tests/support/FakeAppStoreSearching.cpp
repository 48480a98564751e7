/*
 * Answers ranking, hints, lookup and app-search coroutines from tables that tests fill in, with no
 * network. Every call passes through begin, which records it, sleeps on the clock when a delay is
 * set and waits while m_held is set. Scripted errors are thrown after that, and then a handler or
 * a table supplies the answer. Active counts overlapping calls and keeps the highest count in
 * m_maxActive. The ranking and hints tables use the storefront code and the term joined by a
 * newline as their key.
 */
#include "support/FakeAppStoreSearching.h"

namespace TestSupport {

using Platform::CancellationToken;

FakeAppStoreSearching::FakeAppStoreSearching(std::shared_ptr<Platform::Clock> clock)
    : m_clock(clock ? std::move(clock) : Platform::Clock::system()) {}

QString FakeAppStoreSearching::key(const QString &term, const Storefront &storefront) {
    // Example: "photo editor" in storefront "us" gives "us\nphoto editor". setRanking and setHints
    // build the same key from a code string.
    return storefront.code() + QLatin1Char('\n') + term;
}

FakeAppStoreSearching::AppSummary FakeAppStoreSearching::listing(qint64 id) {
    AppSummary summary;
    summary.id = id;
    summary.name = QStringLiteral("App %1").arg(id);
    summary.developer = QStringLiteral("Developer %1").arg(id);
    return summary;
}

void FakeAppStoreSearching::setRanking(const QString &term, const QString &storefrontCode, QList<qint64> appIDs,
                                       std::optional<qint64> totalCount, std::optional<QList<AppSummary>> apps) {
    m_rankings.insert(storefrontCode + QLatin1Char('\n') + term, {std::move(appIDs), totalCount, std::move(apps)});
}

void FakeAppStoreSearching::setHints(const QString &term, const QString &storefrontCode, QStringList hints) {
    m_hints.insert(storefrontCode + QLatin1Char('\n') + term, std::move(hints));
}

void FakeAppStoreSearching::setListing(qint64 id, std::optional<AppSummary> listing) {
    // A nullopt listing makes lookup answer nothing for that id, the same as for an id never set.
    m_listings.insert(id, std::move(listing));
}

void FakeAppStoreSearching::setSearchResults(const QString &term, QList<AppSummary> listings) {
    m_searchResults.insert(term, std::move(listings));
}

void FakeAppStoreSearching::setRankingHandler(std::function<SearchRanking(const QString &, const Storefront &)> handler) {
    m_rankingHandler = std::move(handler);
}

void FakeAppStoreSearching::setHintsHandler(std::function<QStringList(const QString &, const Storefront &)> handler) {
    m_hintsHandler = std::move(handler);
}

void FakeAppStoreSearching::setError(Operation operation, std::exception_ptr error, std::optional<QString> term) {
    // Errors accumulate in order, and throwIfScripted throws the first match. An error without a
    // term matches every term of its operation.
    m_errors.append({operation, std::move(term), std::move(error)});
}

void FakeAppStoreSearching::clearErrors() { m_errors.clear(); }

void FakeAppStoreSearching::releaseHeld() {
    // Wakes every held call; each one re-checks m_held in begin's loop.
    m_held = false;
    m_release.notifyAll();
}

QList<FakeAppStoreSearching::Call> FakeAppStoreSearching::calls(Operation operation) const {
    QList<Call> result;
    for (const Call &call : m_calls)
        if (call.operation == operation)
            result.append(call);
    return result;
}

void FakeAppStoreSearching::throwIfScripted(Operation operation, const QString &term) const {
    for (const ScriptedError &scripted : m_errors)
        if (scripted.operation == operation && (!scripted.term || *scripted.term == term))
            std::rethrow_exception(scripted.error);
}

QCoro::Task<void> FakeAppStoreSearching::begin(Call call, CancellationToken token) {
    // A call already cancelled throws before it is recorded.
    token.throwIfCancelled();
    // Calls are recorded before the delay and the hold, so a test sees calls that are still held.
    m_calls.append(std::move(call));
    if (m_delay > 0)
        co_await m_clock->sleep(m_delay, token);
    // This is a loop, so a call waits again if held is set once more before it resumes.
    while (m_held)
        co_await m_release.wait(token);
}

namespace {
// Counts a call as running while it lives in the call's coroutine frame.
struct Active {
    int &active;
    // Example: three overlapping calls push `most` to 3. The destructor runs when the coroutine
    // frame ends, on a throw as well.
    explicit Active(int &count, int &most) : active(count) { most = std::max(most, ++active); }
    ~Active() { --active; }
    Active(const Active &) = delete;
    Active &operator=(const Active &) = delete;
};
} // namespace

QCoro::Task<FakeAppStoreSearching::SearchRanking> FakeAppStoreSearching::ranking(QString term, Storefront storefront,
                                                                                CancellationToken token) {
    Active active(m_active, m_maxActive);
    // A named argument: GCC mishandles temporaries inside co_await expressions.
    Call call{Operation::ranking, term, storefront};
    co_await begin(std::move(call), token);
    // Scripted errors are checked after the wait, so a held call only fails once it is released.
    throwIfScripted(Operation::ranking, term);
    if (m_rankingHandler)
        co_return m_rankingHandler(term, storefront);
    SearchRanking result;
    result.term = term;
    result.storefront = storefront;
    // The time is read after any delay, so it reflects when the answer was given.
    result.fetchedAt = m_clock->now();
    const auto scripted = m_rankings.find(key(term, storefront));
    if (scripted != m_rankings.end()) {
        result.appIDs = scripted->appIDs;
        // Without an explicit total the count is the number of ids; for example, ids {11, 12} give
        // 2.
        result.totalCount = scripted->totalCount.value_or(scripted->appIDs.size());
        // Explicit apps are used as given; otherwise each id gets a generated "App <id>" listing.
        if (scripted->apps) {
            for (const AppSummary &app : *scripted->apps)
                result.apps.insert(app.id, app);
        } else {
            for (qint64 id : scripted->appIDs)
                result.apps.insert(id, listing(id));
        }
    }
    // An unscripted term gives a result carrying only the term, the storefront and the time.
    co_return result;
}

QCoro::Task<QStringList> FakeAppStoreSearching::hints(QString term, Storefront storefront, CancellationToken token) {
    Active active(m_active, m_maxActive);
    Call call{Operation::hints, term, storefront};
    co_await begin(std::move(call), token);
    throwIfScripted(Operation::hints, term);
    if (m_hintsHandler)
        co_return m_hintsHandler(term, storefront);
    // An unknown key gives an empty list.
    co_return m_hints.value(key(term, storefront));
}

QCoro::Task<std::optional<FakeAppStoreSearching::AppSummary>> FakeAppStoreSearching::lookup(qint64 id,
                                                                                           Storefront storefront,
                                                                                           CancellationToken token) {
    Active active(m_active, m_maxActive);
    Call call{Operation::lookup, QString(), storefront};
    call.id = id;
    co_await begin(std::move(call), token);
    // Lookup checks with an empty term, so only errors scripted without a term or with an empty
    // term apply.
    throwIfScripted(Operation::lookup, QString());
    co_return m_listings.value(id, std::nullopt);
}

QCoro::Task<QList<FakeAppStoreSearching::AppSummary>> FakeAppStoreSearching::searchApps(QString term,
                                                                                       Storefront storefront,
                                                                                       qint64 limit,
                                                                                       CancellationToken token) {
    Active active(m_active, m_maxActive);
    Call call{Operation::searchApps, term, storefront};
    call.limit = limit;
    co_await begin(std::move(call), token);
    throwIfScripted(Operation::searchApps, term);
    QList<AppSummary> listings = m_searchResults.value(term);
    // A negative limit counts as 0. Example: five listings with limit 3 keep the first three, and
    // limit -1 keeps none.
    if (listings.size() > std::max<qint64>(0, limit))
        listings.resize(qsizetype(std::max<qint64>(0, limit)));
    co_return listings;
}

} // namespace TestSupport
