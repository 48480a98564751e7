// The App Store client against the fake App Store: the requests it sends, its
// retries and back-off, pacing, the concurrency limit and cancellation.
#include "AppStoreClient/AppStoreClient.h"
#include "AppStoreClient/AppStoreClientError.h"
#include "Platform/Clock.h"
#include "support/FakeAppStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using AppStoreClient::AppStoreClientError;
using AppStoreClient::AppStoreHosts;
using AppStoreClient::AppSummary;
using Platform::CancellationError;
using Platform::CancellationSource;
using Platform::VirtualClock;
using TestSupport::FakeAppStore;
using TestSupport::HttpResponse;
using TestSupport::RecordedRequest;
using Endpoint = TestSupport::FakeAppStore::Endpoint;
using Client = AppStoreClient::AppStoreClient;
using Items = QList<QPair<QString, QString>>;

namespace {

// Shorthand for the German storefront every test here uses; the first test expects it to yield the
// store-front header "143443,29", the language "de-de" and the country "de".
const AppStoreClient::Storefront &germany() { return AppStoreClient::Storefronts::germany(); }

// A coroutine started now whose end the test looks at later.
template <typename T>
struct Started {
    // Held through a shared pointer that is also handed to captureOutcome, so the helper writes
    // into the same record the test later reads.
    std::shared_ptr<TestSupport::TaskOutcome<T>> outcome = std::make_shared<TestSupport::TaskOutcome<T>>();
    // The coroutine is handed over in the constructor, so a Started value begins its call as soon
    // as it is built. done() only reads the flag and never drives the event loop, which is why the
    // tests pair it with spinUntil.
    explicit Started(QCoro::Task<T> task) { TestSupport::captureOutcome(std::move(task), outcome); }
    bool done() const { return outcome->done; }
};

// How a call ended: "ok", "cancelled" or the client error ("httpStatus 404", "rateLimited 7", …).
template <typename T>
std::string ending(const TestSupport::TaskOutcome<T> &outcome) {
    // An unfinished call reports "running", so a spin that gave up shows as a plain string
    // mismatch.
    if (!outcome.done)
        return "running";
    if (!outcome.error)
        return "ok";
    // Rethrowing the stored exception_ptr is how its type is matched. CancellationError is caught
    // before the client error, and each client error kind maps to one string.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const CancellationError &) {
        return "cancelled";
    } catch (const AppStoreClientError &error) {
        switch (error.kind()) {
        // A 404 answer, for example, gives "httpStatus 404".
        case AppStoreClientError::Kind::httpStatus: return "httpStatus " + std::to_string(error.status());
        case AppStoreClientError::Kind::rateLimited:
            // QString::number prints 7.0 as "7", 12.25 as "12.25" and -1 as "-1". The bare
            // "rateLimited" means the error carries no Retry-After value.
            return error.retryAfter() ? "rateLimited " + QString::number(*error.retryAfter()).toStdString()
                                      : "rateLimited";
        case AppStoreClientError::Kind::invalidResponse: return "invalidResponse";
        case AppStoreClientError::Kind::network: return "network";
        case AppStoreClientError::Kind::invalidURL: return "invalidURL";
        }
    } catch (...) {
    }
    // Reached by an exception of any other type, and by a kind outside the switch.
    return "other error";
}

// Lets the tests pass a Started value directly instead of its outcome.
template <typename T>
std::string ending(const Started<T> &started) {
    return ending(*started.outcome);
}

using TestSupport::spinUntil;

// Each test gets a fresh fake store, network manager, virtual clock and log capture, so requests,
// sleeps and log lines never carry over between tests.
class AppStoreClientTest : public ::testing::Test {
protected:
    // Every client built here shares the fixture's session and the fake store's hosts. It uses the
    // virtual clock unless a clock is passed, as the concurrency test does with the system clock.
    std::unique_ptr<Client> makeClient(double minimumInterval, qint64 maxRetries, qint64 maxConcurrent,
                                       std::shared_ptr<Platform::Clock> useClock = nullptr) {
        return std::make_unique<Client>(session, minimumInterval, maxRetries, maxConcurrent,
                                        useClock ? useClock : clock,
                                        AppStoreHosts{store.searchHost(), store.lookupHost()});
    }

    FakeAppStore store;
    QNetworkAccessManager session;
    // Time on this clock moves only when a test advances it; the tests read its sleepers, next
    // deadline and log of sleep lengths.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Log lines under the "AppStore" category are counted and read back to check that each retry
    // is logged and that other failures are not.
    TestSupport::LogCapture log;
};

} // namespace

// One call of each operation. The search page and hints requests carry the store-front, language
// and user-agent headers; the lookup and app-search requests carry the country in the query and
// none of those store headers.
TEST_F(AppStoreClientTest, SendsEachRequestWithItsPathQueryAndHeaders) {
    auto client = makeClient(0, 3, 4);
    // Holds '+', '&', '=', '#', spaces and a non-ASCII letter; the recorded query values must
    // equal it exactly, so any encoding slip shows up as a mismatch.
    const QString term = QStringLiteral("a+b & c=d #1 café");

    const auto ranking = TestSupport::runVirtual(*clock, client->ranking(term, germany()));
    // Read as soon as the ranking returns, and the test expects fetchedAt to equal it. With a
    // pacing interval of 0, no virtual time passes between the ranking's end and this read.
    const QDateTime rankingDone = clock->now();
    const QStringList hints = TestSupport::runVirtual(*clock, client->hints(term, germany()));
    const auto listing = TestSupport::runVirtual(*clock, client->lookup(1001, germany()));
    const auto found = TestSupport::runVirtual(*clock, client->searchApps(term, germany(), 5));

    const RecordedRequest page = store.requests(Endpoint::searchPage).value(0);
    EXPECT_EQ(page.method, "GET");
    EXPECT_EQ(page.queryItems, (Items{{"clientApplication", "Software"}, {"media", "software"}, {"term", term}}));
    const RecordedRequest hint = store.requests(Endpoint::hints).value(0);
    EXPECT_EQ(hint.queryItems, (Items{{"clientApplication", "Software"}, {"term", term}}));
    for (const RecordedRequest &request : {page, hint}) {
        EXPECT_EQ(request.header("X-Apple-Store-Front"), "143443,29");
        EXPECT_EQ(request.header("Accept-Language"), "de-de");
        EXPECT_EQ(request.header("User-Agent"),
                  "AppStore/3.0 iOS/18.0 model/iPhone16,1 hwp/t8130 build/22A3354 (6; dt:335)");
    }

    const RecordedRequest lookup = store.requests(Endpoint::lookup).value(0);
    EXPECT_EQ(lookup.queryItems, (Items{{"id", "1001"}, {"country", "de"}}));
    const RecordedRequest search = store.requests(Endpoint::appSearch).value(0);
    EXPECT_EQ(search.queryItems,
              (Items{{"term", term}, {"entity", "software"}, {"country", "de"}, {"limit", "5"}}));
    // The plain lookup and search requests must not reuse the store's language or the client's
    // user agent.
    for (const RecordedRequest &request : {lookup, search}) {
        EXPECT_FALSE(request.hasHeader("X-Apple-Store-Front"));
        EXPECT_NE(request.header("Accept-Language"), "de-de");
        EXPECT_NE(request.header("User-Agent"), Client::userAgent);
    }
    // One transfer per call, counted before hintsRequest is called.
    EXPECT_EQ(store.requestCount(), 4);
    const auto built = client->hintsRequest(term, germany());
    ASSERT_TRUE(built.has_value());
    // The built request has a 60 000 ms transfer timeout and AlwaysNetwork, so a cached answer is
    // never used in place of a transfer.
    EXPECT_EQ(built->transferTimeout(), 60'000);
    EXPECT_EQ(built->attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::AlwaysNetwork);

    // The answers reach the parsers.
    EXPECT_EQ(ranking.term, term);
    EXPECT_EQ(ranking.storefront, germany());
    EXPECT_EQ(ranking.fetchedAt, rankingDone);
    EXPECT_EQ(ranking.appIDs, (QList<qint64>{1001, 1002, 1003}));
    EXPECT_EQ(hints, (QStringList{"habit tracker", "habit tracker app", "habit builder"}));
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->id, 1001);
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found.front().id, 2001);
    EXPECT_EQ(found.back().id, 2005);
}

// Each case gives the limit passed in, the limit sent in the query and the count returned. For
// example, 20 is sent as "20", but the fixture answer holds only 8 apps, so 8 come back; -3 is
// sent as "0" and returns nothing.
TEST_F(AppStoreClientTest, ListingOperationsTakeTheFrontOfTheAnswer) {
    auto client = makeClient(0, 3, 4);
    struct Case {
        qint64 limit;
        QString sentLimit;
        qsizetype count;
    };
    for (const Case &c : {Case{0, "0", 0}, Case{5, "5", 5}, Case{20, "20", 8}, Case{-3, "0", 0}}) {
        // Cleared per case so value(0) is this case's request.
        store.clearRequests();
        const auto found = TestSupport::runVirtual(*clock, client->searchApps("habit", germany(), c.limit));
        EXPECT_EQ(found.size(), c.count) << "limit " << c.limit;
        EXPECT_EQ(store.requests(Endpoint::appSearch).value(0).queryValue("limit"), c.sentLimit);
    }

    // An answer with no results makes lookup return an empty optional rather than an error.
    store.setBody(Endpoint::lookup, R"({"resultCount":0,"results":[]})");
    EXPECT_FALSE(TestSupport::runVirtual(*clock, client->lookup(42, germany())).has_value());
}

namespace {

// One row of the retry table. The fixture's 200 follows the queued answers, backoffs are the
// expected sleeps longer than 0.05 s, and transfers is the number of lookup requests the store
// sees.
struct RetryCase {
    const char *name;
    qint64 maxRetries;
    std::vector<HttpResponse> answers;   // then the fixture's 200
    std::string ending;
    std::vector<double> backoffs;
    int transfers;
};

// A status-only answer, with an optional raw Retry-After header value.
HttpResponse status(int code, std::optional<QByteArray> retryAfter = std::nullopt) {
    return HttpResponse::withStatus(code, std::move(retryAfter));
}

} // namespace

// The default back-off doubles from 2 s: three bare 429s sleep 2, 4 and 8 s, and the fourth
// transfer gets the 200. A readable Retry-After replaces the default (7 or 7.5) and is capped at
// 300 s (900 gives 300). An unreadable one ("7s", a date) falls back to 2. After maxRetries
// failures, 503 ends as rateLimited and 500 as its status. Other 4xx answers are never retried,
// and a retry count of zero or below allows a single transfer.
TEST_F(AppStoreClientTest, RetriesThrottledAndFailingAnswersWithBackoff) {
    const std::vector<RetryCase> cases = {
        {"Retry-After 7", 3, {status(429, "7")}, "ok", {7}, 2},
        {"Retry-After 900 is capped", 3, {status(429, "900")}, "ok", {300}, 2},
        {"no header", 3, {status(429), status(429), status(429)}, "ok", {2, 4, 8}, 4},
        {"date header", 3, {status(429, "Wed, 21 Oct 2026 07:28:00 GMT")}, "ok", {2}, 2},
        {"text after the number", 3, {status(429, "7s")}, "ok", {2}, 2},
        {"header name in lower case", 3, {status(429).header("retry-after", "7.5")}, "ok", {7.5}, 2},
        {"four 503", 3, {status(503), status(503), status(503), status(503)}, "rateLimited", {2, 4, 8}, 4},
        {"four 500", 3, {status(500), status(500), status(500), status(500)}, "httpStatus 500", {2, 4, 8}, 4},
        {"last Retry-After -1", 3, {status(429), status(429), status(429), status(429, "-1")}, "rateLimited -1",
         {2, 4, 8}, 4},
        {"503 then 404", 3, {status(503), status(404)}, "httpStatus 404", {2}, 2},
        {"404 is not retried", 3, {status(404)}, "httpStatus 404", {}, 1},
        // Statuses that Qt reports as protocol or proxy errors are statuses all the same.
        {"400", 3, {status(400)}, "httpStatus 400", {}, 1},
        {"407", 3, {status(407)}, "httpStatus 407", {}, 1},
        {"418", 3, {status(418)}, "httpStatus 418", {}, 1},
        {"503 then 418", 3, {status(503), status(418)}, "httpStatus 418", {2}, 2},
        {"no retries", 0, {status(429, "5")}, "rateLimited 5", {}, 1},
        {"negative retries", -2, {status(502)}, "httpStatus 502", {}, 1},
    };
    for (const RetryCase &c : cases) {
        SCOPED_TRACE(c.name);
        store.clearRequests();
        clock->clearSleepLog();
        log.clear();
        for (const HttpResponse &answer : c.answers)
            store.enqueue(Endpoint::lookup, answer);
        auto client = makeClient(0, c.maxRetries, 4);
        Started<std::optional<AppSummary>> call(client->lookup(1001, germany()));
        // Whenever the call is asleep, the clock jumps to the next deadline, so back-offs and
        // pacing end at once in virtual time while their lengths are still logged.
        spinUntil([&] {
            if (!call.done() && clock->sleeperCount() > 0)
                clock->advanceToNextDeadline();
            return call.done();
        });
        EXPECT_EQ(ending(call), c.ending);
        // Pacing may add waits of at most 0.02 s; the back-offs are the rest.
        std::vector<double> backoffs;
        for (double seconds : clock->sleepLog())
            if (seconds > 0.05)
                backoffs.push_back(seconds);
        EXPECT_EQ(backoffs, c.backoffs);
        EXPECT_EQ(store.requests(Endpoint::lookup).size(), c.transfers);
        // Each back-off writes exactly one log line, and a final failure writes none.
        EXPECT_EQ(log.count("AppStore"), int(c.backoffs.size()));
        // Every queued answer was used, so none leaks into the next case.
        EXPECT_EQ(store.lookupServer().queuedCount(), 0);
    }
}

// Any whole decimal number is read, including a fraction, a negative value and an exponent ("1e2"
// gives 100). Blanks on either side, trailing text, an empty value and an HTTP date all give no
// value.
TEST(AppStoreClientRetryAfter, ReadsOnlyAWholeNumber) {
    // Blanks around a header value never arrive through HTTP, so they are checked here.
    const std::vector<std::pair<QByteArray, std::optional<double>>> cases = {
        {"7", 7.0}, {"12.25", 12.25}, {"-1", -1.0}, {"1e2", 100.0}, {" 7", std::nullopt}, {"7 ", std::nullopt},
        {"7s", std::nullopt}, {"", std::nullopt}, {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
    };
    for (const auto &[text, number] : cases)
        EXPECT_EQ(Client::parseRetryAfter(text), number) << text.toStdString();
}

// Three failing answers, then the fixture's 200. The bare 429 gets the default 2 s, the 503
// honours "0", and the 500 also honours its Retry-After of 12.25. The delay is printed with six
// decimals, followed by the attempt number out of maxRetries.
TEST_F(AppStoreClientTest, LogsEachRetryAtErrorLevel) {
    store.enqueue(Endpoint::hints, status(429));
    store.enqueue(Endpoint::hints, status(503, "0"));
    store.enqueue(Endpoint::hints, status(500, "12.25"));
    auto client = makeClient(0, 3, 4);
    TestSupport::runVirtual(*clock, client->hints("habit", germany()));
    EXPECT_EQ(log.texts("AppStore"), (QStringList{
                                         "HTTP 429 from App Store, retrying in 2.000000s (attempt 1 of 3).",
                                         "HTTP 503 from App Store, retrying in 0.000000s (attempt 2 of 3).",
                                         "HTTP 500 from App Store, retrying in 12.250000s (attempt 3 of 3).",
                                     }));
    for (const auto &line : log.lines("AppStore"))
        EXPECT_EQ(line.level, QtCriticalMsg);
}

// Network failures, unreadable bodies and unusable hosts end the call at once, with no retry and
// no log line.
TEST_F(AppStoreClientTest, FailuresThatAreNotRetried) {
    // The probe listens on a port the system picks and closes when its scope ends, leaving a local
    // port with no listener.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    const AppStoreHosts fake{store.searchHost(), store.lookupHost()};
    // The fixture's lookup body, delivered cut short.
    HttpResponse cut = HttpResponse::ok(FakeAppStore::fixture("fake/lookup.json"));
    cut.delivery = HttpResponse::Delivery::truncate;

    struct Case {
        const char *name;
        AppStoreHosts hosts;
        std::optional<HttpResponse> answer;
        std::string ending;
        int transfers;
    };
    // A refused connection and an invalid host never reach the fake store, so their transfer count
    // is 0.
    const std::vector<Case> cases = {
        {"connection refused", {nowhere, nowhere}, std::nullopt, "network", 0},
        {"answer cut short", fake, cut, "network", 1},
        {"unreadable body", fake, HttpResponse::garbage(), "invalidResponse", 1},
        {"no host", {QUrl(), QUrl()}, std::nullopt, "invalidURL", 0},
        {"relative host", {QUrl("/somewhere"), QUrl("somewhere")}, std::nullopt, "invalidURL", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.clearRequests();
        // A standing answer: Qt itself sends a request again when its
        // connection broke off before the answer ended, and a busy machine
        // makes that likely; every transfer must meet the same answer.
        if (c.answer)
            store.setHandler(Endpoint::lookup, [answer = *c.answer](const RecordedRequest &) { return answer; });
        // Built per case because each case has its own hosts.
        Client client(session, 0, 3, 4, clock, c.hosts);
        Started<std::optional<AppSummary>> call(client.lookup(1001, germany()));
        EXPECT_TRUE(spinUntil([&] { return call.done(); }));
        EXPECT_EQ(ending(call), c.ending);
        // Qt may resend a request that broke off, so only a range of transfers is checked.
        if (c.answer && c.answer->delivery == HttpResponse::Delivery::truncate) {
            EXPECT_GE(store.requestCount(), 1);   // the client itself never retries it
            EXPECT_LE(store.requestCount(), 3);   // Qt's own reconnection attempts
        } else {
            EXPECT_EQ(store.requestCount(), c.transfers);
        }
        EXPECT_EQ(log.count("AppStore"), 0);
    }
}

// With a 1 s minimum interval, seven lookups started at once must reach the server one at a time,
// each between 1.0 and 1.02 s after the one before.
TEST_F(AppStoreClientTest, SpacesRequestStartsUnderManyCallers) {
    auto client = makeClient(1.0, 3, 4);
    std::vector<double> arrivals;
    // Records the virtual uptime at which each request arrives.
    store.setHandler(Endpoint::lookup, [&](const RecordedRequest &) {
        arrivals.push_back(clock->uptime());
        return HttpResponse::ok(FakeAppStore::fixture("fake/lookup.json"));
    });
    std::vector<std::unique_ptr<Started<std::optional<AppSummary>>>> calls;
    for (int i = 0; i < 7; ++i)
        calls.push_back(std::make_unique<Started<std::optional<AppSummary>>>(client->lookup(1001, germany())));

    // The clock only moves here, one reserved start at a time, so each
    // arrival is seen at the virtual instant its request started.
    ASSERT_TRUE(store.lookupServer().waitForRequests(1));
    // For each of the six later requests: wait until one caller sleeps toward its reserved start,
    // jump to that deadline, then wait until the server has seen that many requests.
    for (int started = 2; started <= 7; ++started) {
        ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() > 0; }));
        clock->advanceToNextDeadline();
        ASSERT_TRUE(store.lookupServer().waitForRequests(started));
    }
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &call : calls)
            if (!call->done())
                return false;
        return true;
    }));
    ASSERT_EQ(arrivals.size(), 7u);
    EXPECT_EQ(arrivals[0], 0.0);   // the first request does not wait
    for (size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 1.0) << i;
        // The extra 0.02 s covers the pacing jitter, and 1e-9 covers floating-point rounding of
        // the differences.
        EXPECT_LE(arrivals[i] - arrivals[i - 1], 1.02 + 1e-9) << i;
    }
    for (const auto &call : calls)
        EXPECT_EQ(ending(*call), "ok");
}

// A limit of 3 or 1 is kept, and 0 or a negative limit becomes 1. The fake holds each answer for
// 30 ms under the system clock so the seven calls overlap, and the store's high-water mark of
// parallel transfers must equal the limit.
TEST_F(AppStoreClientTest, NeverRunsMoreTransfersThanTheLimit) {
    struct Case {
        qint64 maxConcurrent;
        int expected;
    };
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}, Case{-4, 1}}) {
        SCOPED_TRACE(c.maxConcurrent);
        // Clears the high-water mark left by the previous case.
        store.lookupServer().resetMaxInFlight();
        store.setHandler(Endpoint::lookup, [](const RecordedRequest &) {
            return HttpResponse::ok(FakeAppStore::fixture("fake/lookup.json")).delayed(30);
        });
        auto client = makeClient(0, 3, c.maxConcurrent, Platform::Clock::system());
        EXPECT_EQ(client->maxConcurrentRequests(), c.expected);
        std::vector<std::unique_ptr<Started<std::optional<AppSummary>>>> calls;
        for (int i = 0; i < 7; ++i)
            calls.push_back(std::make_unique<Started<std::optional<AppSummary>>>(client->lookup(1001, germany())));
        for (const auto &call : calls) {
            EXPECT_TRUE(spinUntil([&] { return call->done(); }));
            EXPECT_EQ(ending(*call), "ok");
        }
        EXPECT_EQ(store.lookupServer().maxInFlight(), c.expected);
        // Every slot is returned once all calls end.
        EXPECT_EQ(client->gate().inUse(), 0);
    }
}

// With a single slot, a 503 carrying Retry-After 100 puts the first call to sleep. The sleeping
// call holds no slot, so a second call completes, and cancelling the token ends the 100 s sleep.
TEST_F(AppStoreClientTest, BackoffHoldsNoSlotAndEndsWhenCancelled) {
    auto client = makeClient(0, 3, 1);
    store.enqueue(Endpoint::lookup, status(503, "100"));
    CancellationSource source;
    Started<std::optional<AppSummary>> throttled(client->lookup(1001, germany(), source.token()));
    ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() == 1; }));
    EXPECT_EQ(client->gate().inUse(), 0);

    // Another request of the client goes through meanwhile.
    Started<std::optional<AppSummary>> other(client->lookup(1001, germany()));
    ASSERT_TRUE(spinUntil([&] {
        // Only deadlines under 1 s are advanced, so the 100 s back-off is never reached and the
        // throttled call stays asleep.
        if (!other.done() && clock->nextDeadline().value_or(1e9) < 1)   // its pacing, not the back-off
            clock->advanceToNextDeadline();
        return other.done();
    }));
    EXPECT_EQ(ending(other), "ok");
    EXPECT_FALSE(throttled.done());

    source.cancel();
    EXPECT_TRUE(spinUntil([&] { return throttled.done(); }));
    EXPECT_EQ(ending(throttled), "cancelled");
    EXPECT_EQ(clock->sleeperCount(), 0);
    EXPECT_EQ(client->gate().inUse(), 0);
    // The throttled call's single transfer and the other call's transfer.
    EXPECT_EQ(store.requests(Endpoint::lookup).size(), 2);
}

// Cancellation is checked at each place a call can wait: in the queue for a slot, during a
// transfer, and before a paced start. A token already cancelled sends nothing at all.
TEST_F(AppStoreClientTest, CancellingEndsEveryWaitAndReleasesItsSlot) {
    auto client = makeClient(0, 3, 1);
    // The first transfer never gets an answer, so it keeps the only slot.
    store.enqueue(Endpoint::lookup, HttpResponse::hang());
    CancellationSource inFlight, waiting;
    Started<std::optional<AppSummary>> transfer(client->lookup(1, germany(), inFlight.token()));
    ASSERT_TRUE(store.lookupServer().waitForRequests(1));
    Started<std::optional<AppSummary>> queued(client->lookup(2, germany(), waiting.token()));
    spinUntil([&] { return client->gate().waiterCount() > 0; });
    EXPECT_EQ(client->gate().waiterCount(), 1);

    // A caller waiting for a slot leaves the queue.
    waiting.cancel();
    EXPECT_TRUE(spinUntil([&] { return queued.done(); }));
    EXPECT_EQ(ending(queued), "cancelled");
    EXPECT_EQ(client->gate().waiterCount(), 0);

    // A transfer in flight is aborted.
    inFlight.cancel();
    EXPECT_TRUE(spinUntil([&] { return transfer.done(); }));
    EXPECT_EQ(ending(transfer), "cancelled");
    EXPECT_EQ(client->gate().inUse(), 0);
    EXPECT_TRUE(spinUntil([&] { return store.lookupServer().inFlight() == 0; }));

    // A request waiting for its paced start.
    auto paced = makeClient(600, 3, 4);
    TestSupport::runVirtual(*clock, paced->lookup(1, germany()));
    CancellationSource pacing;
    Started<std::optional<AppSummary>> later(paced->lookup(2, germany(), pacing.token()));
    ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() == 1; }));
    pacing.cancel();
    EXPECT_TRUE(spinUntil([&] { return later.done(); }));
    EXPECT_EQ(ending(later), "cancelled");
    EXPECT_EQ(paced->gate().inUse(), 0);

    // A token cancelled before the call sends nothing.
    store.clearRequests();
    // The already cancelled pacing token is reused; the store count was cleared just before, so
    // zero requests proves nothing went out.
    Started<QStringList> never(client->hints("habit", germany(), pacing.token()));
    EXPECT_TRUE(spinUntil([&] { return never.done(); }));
    EXPECT_EQ(ending(never), "cancelled");
    EXPECT_EQ(store.requestCount(), 0);
}

// Without the host variables, both hosts use https. The default client is built on first use and
// then kept: after the variables are unset, it is still the same instance, still pointing at the
// fake store, with interval 0.25, 3 retries and 4 slots.
TEST_F(AppStoreClientTest, EnvironmentClientIsBuiltOnceAndFollowsTheHostVariables) {
    qunsetenv("VEMRA_APPSTORE_SEARCH_URL");
    qunsetenv("VEMRA_APPSTORE_LOOKUP_URL");
    const AppStoreHosts standard = AppStoreHosts::fromEnvironment();
    EXPECT_EQ(standard.search.scheme(), "https");
    EXPECT_EQ(standard.lookup.scheme(), "https");

    qputenv("VEMRA_APPSTORE_SEARCH_URL", store.searchHost().toString().toUtf8());
    qputenv("VEMRA_APPSTORE_LOOKUP_URL", store.lookupHost().toString().toUtf8());
    const auto first = AppStoreClient::AppStoreKey::defaultValue();
    qunsetenv("VEMRA_APPSTORE_SEARCH_URL");
    qunsetenv("VEMRA_APPSTORE_LOOKUP_URL");
    EXPECT_EQ(AppStoreClient::AppStoreKey::defaultValue(), first);

    auto *client = dynamic_cast<Client *>(first.get());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->minimumInterval(), 0.25);
    EXPECT_EQ(client->maxRetries(), 3);
    EXPECT_EQ(client->maxConcurrentRequests(), 4);
    EXPECT_EQ(client->hosts().search, store.searchHost());
    EXPECT_EQ(client->hosts().lookup, store.lookupHost());
    const auto listing = TestSupport::runTask(first->lookup(1001, germany()));
    EXPECT_TRUE(listing.has_value());
    EXPECT_EQ(store.requests(Endpoint::lookup).size(), 1);
}
