// The fake App Store itself: what other tests rely on when they script it.
#include "AppStoreClient/AppStoreClientError.h"
#include "support/FakeAppStore.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

using TestSupport::FakeAppStore;
using TestSupport::HttpResponse;

namespace {

// One GET's result: the status code, the raw Retry-After header (empty when it is absent) and the
// body.
struct Answer {
    int status = 0;
    QByteArray retryAfter;
    QByteArray body;
};

QCoro::Task<Answer> get(QNetworkAccessManager &session, QUrl url) {
    // The reply is owned by the unique_ptr and deleted when the coroutine ends. Awaiting the raw
    // pointer suspends until the reply finishes.
    std::unique_ptr<QNetworkReply> reply(session.get(QNetworkRequest(url)));
    co_await reply.get();
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->rawHeader("Retry-After"), reply->readAll()};
}

} // namespace

// Scripted responses for an endpoint are used up in enqueue order. Once the queue is empty, the
// endpoint answers 200 with its fixture file. Every request is recorded, including those that
// received a scripted failure.
TEST(FakeAppStore, AnswersScriptedStatusesThenFixturesAndRecordsRequests) {
    FakeAppStore store;
    QNetworkAccessManager session;
    // The second argument of withStatus() comes back as the Retry-After header. withStatus(503)
    // sends no such header.
    store.enqueue(FakeAppStore::Endpoint::searchPage, HttpResponse::withStatus(429, "7"));
    store.enqueue(FakeAppStore::Endpoint::searchPage, HttpResponse::withStatus(503));

    QUrl url = store.searchHost();
    url.setPath(FakeAppStore::path(FakeAppStore::Endpoint::searchPage));
    // The recorded query is decoded: "%2B" becomes '+', "%26" becomes '&' and a bare '+' becomes a
    // space, so term reads "a+b&c d".
    url.setQuery(QStringLiteral("term=a%2Bb%26c+d&media=software"));

    const Answer first = TestSupport::runTask(get(session, url));
    EXPECT_EQ(first.status, 429);
    EXPECT_EQ(first.retryAfter, "7");
    const Answer second = TestSupport::runTask(get(session, url));
    EXPECT_EQ(second.status, 503);
    EXPECT_TRUE(second.retryAfter.isEmpty());
    const Answer third = TestSupport::runTask(get(session, url));
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.body, FakeAppStore::fixture(QStringLiteral("fake/search-page.json")));

    const auto sent = store.requests(FakeAppStore::Endpoint::searchPage);
    // Three requests are recorded: the two that were failed on purpose plus the one answered from
    // the fixture.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].queryNames(), (QStringList{"term", "media"}));
    EXPECT_EQ(sent[0].queryValue("term"), QStringLiteral("a+b&c d"));
    EXPECT_TRUE(store.requests(FakeAppStore::Endpoint::lookup).isEmpty());

    // The lookup host is a server of its own.
    EXPECT_NE(store.searchHost(), store.lookupHost());
    QUrl wrongHost = store.lookupHost();
    wrongHost.setPath(FakeAppStore::path(FakeAppStore::Endpoint::searchPage));
    // The lookup host has no searchPage route, so the same path there gets 404.
    EXPECT_EQ(TestSupport::runTask(get(session, wrongHost)).status, 404);
}

TEST(FakeHttpServer, RecordsPostBodiesAndCanWithholdAnAnswer) {
    TestSupport::FakeHttpServer server;
    // The route handler builds each answer from the recorded request; here it echoes the body
    // behind "echo:".
    server.route("/collect", [](const TestSupport::RecordedRequest &request) {
        return HttpResponse::ok("echo:" + request.body, "text/plain");
    });
    QNetworkAccessManager session;
    QUrl url = server.baseUrl();
    url.setPath("/collect");
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(session.post(request, QByteArray(R"({"events":[]})")));
    // Suspends until the reply finishes. runTask() drives the event loop until this task
    // completes.
    auto wait = [](QNetworkReply *r) -> QCoro::Task<void> { co_await r; };
    TestSupport::runTask(wait(reply.get()));
    EXPECT_EQ(reply->readAll(), QByteArray(R"(echo:{"events":[]})"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    // The header is looked up under a lowercase name, even though QNetworkRequest set it through
    // ContentTypeHeader.
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");

    // The queued hang() applies to the next request, the GET, which is left unanswered.
    // waitForRequests(2) waits until that GET is recorded after the earlier POST.
    server.enqueue(HttpResponse::hang());
    std::unique_ptr<QNetworkReply> hanging(session.get(QNetworkRequest(url)));
    ASSERT_TRUE(server.waitForRequests(2));
    // A request sent after it is answered while it still waits.
    std::unique_ptr<QNetworkReply> later(session.post(request, QByteArray("later")));
    TestSupport::runTask(wait(later.get()));
    EXPECT_EQ(later->readAll(), QByteArray("echo:later"));
    EXPECT_FALSE(hanging->isFinished());
    // The withheld GET is the only request still counted as in flight.
    EXPECT_EQ(server.inFlight(), 1);
    hanging->abort();
    // The server notices the closed connection when the loop next reads the socket.
    TestSupport::spinUntil([&] { return server.inFlight() == 0; });
    EXPECT_EQ(server.inFlight(), 0);
}

// FakeAppStoreSearching answers from tables set with setRanking(), throws errors registered per
// operation and term with fail(), and with hold() parks calls until releaseHeld().
TEST(FakeAppStoreSearching, AnswersFromItsTablesFailsAsScriptedAndHoldsCalls) {
    using TestSupport::FakeAppStoreSearching;
    using Operation = FakeAppStoreSearching::Operation;
    const auto &us = AppStoreClient::Storefronts::unitedStates();
    FakeAppStoreSearching fake;
    // Duplicate ids are kept as given, and totalCount counts all three entries.
    fake.setRanking("habit", "us", {11, 22, 11});
    fake.fail(Operation::ranking, AppStoreClient::AppStoreClientError::rateLimited(30), QStringLiteral("sleep"));

    const auto ranking = TestSupport::runTask(fake.ranking("habit", us));
    EXPECT_EQ(ranking.term, "habit");
    EXPECT_EQ(ranking.appIDs, (QList<qint64>{11, 22, 11}));
    EXPECT_EQ(ranking.totalCount, 3);
    // Each id in the table gets a listing named "App " followed by its id.
    EXPECT_EQ(ranking.apps.value(22).name, "App 22");
    // Rankings are keyed by storefront too, so the same term under germany() comes back empty.
    EXPECT_TRUE(TestSupport::runTask(fake.ranking("habit", AppStoreClient::Storefronts::germany())).appIDs.isEmpty());
    EXPECT_THROW(TestSupport::runTask(fake.ranking("sleep", us)), AppStoreClient::AppStoreClientError);
    // callCount() includes the call that threw.
    EXPECT_EQ(fake.callCount(Operation::ranking), 3);

    // After hold(), calls stay parked, counted by heldCount() and activeCalls(), until
    // releaseHeld().
    fake.hold();
    Platform::CancellationSource source;
    auto held = std::make_shared<TestSupport::TaskOutcome<QStringList>>();
    auto cancelled = std::make_shared<TestSupport::TaskOutcome<QStringList>>();
    TestSupport::captureOutcome(fake.hints("ha", us), held);
    TestSupport::captureOutcome(fake.hints("hab", us, source.token()), cancelled);
    TestSupport::spinUntil([&] { return fake.heldCount() == 2; });
    EXPECT_EQ(fake.heldCount(), 2);
    EXPECT_EQ(fake.activeCalls(), 2);
    // Cancelling before the release makes only the call with the token end in error. Afterwards
    // activeCalls() is back to 0, and maxActiveCalls() remembers the peak of 2.
    source.cancel();
    fake.releaseHeld();
    TestSupport::spinUntil([&] { return held->done && cancelled->done; });
    EXPECT_TRUE(held->done && !held->error);
    EXPECT_TRUE(cancelled->done && cancelled->error);
    EXPECT_EQ(fake.activeCalls(), 0);
    EXPECT_EQ(fake.maxActiveCalls(), 2);
}
