/*
 * Tests for GA4Configuration and GA4MeasurementProtocolClient against a local FakeHttpServer and a
 * shared VirtualClock. The fixture answers every request with 204 unless a test enqueues other
 * responses, and it captures log lines. Tests check what is posted (path, query order, header,
 * JSON body) and how events split into requests of at most 25. They also check how bad statuses,
 * transport failures and encoding failures surface, the per-request deadline, and how session ids
 * are made.
 */
#include "Analytics/GA4Client.h"

#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cmath>

using namespace Analytics;
using TestSupport::FakeHttpServer;
using TestSupport::HttpResponse;

namespace {

// The defaults form a usable configuration, and tests override only the id or the secret.
GA4Configuration configuration(QString id = "G-TEST123456", QString secret = "s3cr3t-Secret") {
    return GA4Configuration{id, secret, "CLIENT-1", "2.3", "linux", false};
}

// Each event carries its index as "i", so idsIn can read back the order in which events were
// posted.
QList<AnalyticsEvent> numbered(int count) {
    QList<AnalyticsEvent> events;
    for (int i = 0; i < count; ++i)
        events.append(AnalyticsEvent{"e", {{"i", i}}});
    return events;
}

QJsonObject bodyOf(const TestSupport::RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

std::vector<int> idsIn(const TestSupport::RecordedRequest &request) {
    std::vector<int> ids;
    for (const auto &event : bodyOf(request)["events"].toArray())
        ids.push_back(event.toObject()["params"].toObject()["i"].toInt());
    return ids;
}

class GA4ClientTest : public ::testing::Test {
protected:
    // With 204 as the fallback, sends succeed unless a test enqueues another answer.
    GA4ClientTest() { server.setFallback([](const auto &) { return HttpResponse::withStatus(204); }); }

    GA4MeasurementProtocolClient makeClient(GA4Configuration config = configuration()) {
        // The fake server's base URL replaces the real origin, and the shared clock lets tests
        // control both wall time and deadlines.
        return GA4MeasurementProtocolClient(std::move(config), nullptr, server.baseUrl(), clock);
    }
    // Runs a send and gives back the error it failed with (none on success).
    std::optional<AnalyticsError> sendAndCatch(GA4MeasurementProtocolClient &client, QList<AnalyticsEvent> events) {
        // Only AnalyticsError is caught here. Encoding failures are checked with EXPECT_THROW
        // directly.
        try {
            TestSupport::runTask(client.send(std::move(events)));
        } catch (const AnalyticsError &error) {
            return error;
        }
        return std::nullopt;
    }

    FakeHttpServer server;
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TestSupport::LogCapture logs;
};

} // namespace

// Spaces, tabs, U+3000 and U+00A0 all count as blank, but a line break does not. isUsable and
// endpoint() must agree on every case.
TEST(GA4Configuration, UsableOnlyWithBothValuesAfterTrimmingHorizontalSpace) {
    const struct {
        QString id, secret;
        bool usable;
    } cases[] = {
        {"G-ABCDEFGHIJ", "secret", true},
        {"", "secret", false},
        {"G-ABCDEFGHIJ", "", false},
        {"   ", "secret", false},
        {"G-ABCDEFGHIJ", " \t ", false},
        {QStringLiteral("\u3000\u00a0"), "secret", false},
        {"G-ABCDEFGHIJ", "\n", true},   // line breaks are not trimmed
    };
    for (const auto &c : cases) {
        const auto config = configuration(c.id, c.secret);
        EXPECT_EQ(config.isUsable(), c.usable) << c.id.toStdString() << "|" << c.secret.toStdString();
        EXPECT_EQ(config.endpoint().has_value(), c.usable);
    }
}

TEST(GA4Configuration, EndpointPathAndQueryOrder) {
    // The id is sent untrimmed, and the secret's space, "&", "=" and "+" must decode back exactly,
    // proving they are escaped rather than read as separators.
    auto config = configuration(" G-ABC ", "a b&c=d+e");
    for (bool debug : {false, true}) {
        config.useDebugEndpoint = debug;
        const QUrl url = *config.endpoint();
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.path(), debug ? "/debug/mp/collect" : "/mp/collect");
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0], qMakePair(QString("measurement_id"), QString(" G-ABC ")));
        EXPECT_EQ(items[1], qMakePair(QString("api_secret"), QString("a b&c=d+e")));
    }
}

TEST_F(GA4ClientTest, RequestCarriesTheSessionAndEngagementInEveryEvent) {
    auto config = configuration("G-TEST123456", "a b&c=d+e");
    auto client = makeClient(config);
    // The session id is the start time's whole seconds since the epoch, so the 900 milliseconds
    // are dropped.
    client.startSession(QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0, 900), Qt::UTC));
    EXPECT_EQ(client.sessionID(), "1767603600");

    const QList<AnalyticsEvent> events{
        {"app_added", {{"market", "us"}, {"count", 3}, {"ratio", 0.5}, {"first", true}}},
        {"own_keys", {{"session_id", "mine"}, {"engagement_time_msec", "long"}}},
    };
    EXPECT_FALSE(sendAndCatch(client, events));

    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/mp/collect");
    EXPECT_EQ(request.queryNames(), (QStringList{"measurement_id", "api_secret"}));
    EXPECT_EQ(request.queryValue("measurement_id"), "G-TEST123456");
    EXPECT_EQ(request.queryValue("api_secret"), "a b&c=d+e");
    EXPECT_EQ(request.header("Content-Type"), "application/json");

    const QJsonObject body = bodyOf(request);
    // QJsonObject::keys is sorted, so this checks which top-level keys exist, not their order on
    // the wire.
    EXPECT_EQ(body.keys(), (QStringList{"client_id", "events", "user_properties"}));
    EXPECT_EQ(body["client_id"], "CLIENT-1");
    // Each user property is wrapped in an object under "value".
    EXPECT_EQ(body["user_properties"].toObject(),
              (QJsonObject{{"app_version", QJsonObject{{"value", "2.3"}}}, {"platform", QJsonObject{{"value", "linux"}}}}));
    const QJsonArray sent = body["events"].toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject(), (QJsonObject{{"name", "app_added"},
                                               {"params", QJsonObject{{"market", "us"},
                                                                      {"count", 3},
                                                                      {"ratio", 0.5},
                                                                      {"first", true},
                                                                      {"session_id", "1767603600"},
                                                                      {"engagement_time_msec", 100}}}}));
    EXPECT_EQ(sent[1].toObject()["params"].toObject(),
              (QJsonObject{{"session_id", "1767603600"}, {"engagement_time_msec", 100}}));
    // The integers go out as JSON integers, not as texts or decimals.
    EXPECT_TRUE(request.body.contains("\"engagement_time_msec\":100"));
    EXPECT_TRUE(request.body.contains("\"count\":3"));
}

// Sixty events go out as chunks of 25, 25 and 10: the second starts at id 25 and the last ends at
// 59. A fully successful send logs nothing.
TEST_F(GA4ClientTest, SixtyEventsGoOutAsThreeRequestsInOrder) {
    auto client = makeClient();
    EXPECT_FALSE(sendAndCatch(client, numbered(60)));
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(idsIn(server.requests()[0]).size(), 25u);
    EXPECT_EQ(idsIn(server.requests()[1]).front(), 25);
    EXPECT_EQ(idsIn(server.requests()[2]).size(), 10u);
    EXPECT_EQ(idsIn(server.requests()[2]).back(), 59);
    EXPECT_TRUE(logs.texts("analytics").isEmpty());
}

// The 200 counts as success. The 500 on the second chunk stops the call, so the third chunk is
// never posted.
TEST_F(GA4ClientTest, AFailingRequestStopsTheCallWithOneLogLine) {
    server.enqueue("/mp/collect", HttpResponse::withStatus(200));
    server.enqueue("/mp/collect", HttpResponse::withStatus(500));
    auto client = makeClient();
    const auto error = sendAndCatch(client, numbered(60));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AnalyticsError::httpStatus(500));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(logs.texts("analytics"), QStringList{"GA4 answered HTTP 500."});
    EXPECT_EQ(logs.lines("analytics")[0].level, QtCriticalMsg);
}

TEST_F(GA4ClientTest, StatusCodesOutside2xxFail) {
    // Only 204 succeeds among these. Each failure gives an httpStatus error and exactly one log
    // line.
    for (int status : {204, 400, 403, 500}) {
        logs.clear();
        server.enqueue(HttpResponse::withStatus(status));
        auto client = makeClient();
        const auto error = sendAndCatch(client, numbered(1));
        if (status == 204) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(logs.texts("analytics").isEmpty());
        } else {
            ASSERT_TRUE(error) << status;
            EXPECT_EQ(*error, AnalyticsError::httpStatus(status));
            EXPECT_EQ(logs.texts("analytics"), QStringList{QString("GA4 answered HTTP %1.").arg(status)});
        }
    }
}

// An unusable configuration fails even with no events. A usable client given no events succeeds
// without posting anything.
TEST_F(GA4ClientTest, UnusableConfigurationFailsBeforeAnyRequest) {
    auto client = makeClient(configuration("G-TEST123456", "   "));
    EXPECT_EQ(sendAndCatch(client, {}), AnalyticsError::invalidEndpoint());
    EXPECT_EQ(sendAndCatch(client, numbered(3)), AnalyticsError::invalidEndpoint());

    auto usable = makeClient();
    EXPECT_FALSE(sendAndCatch(usable, {}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GA4ClientTest, ANonFiniteNumberFailsTheEncodingAndNothingIsPosted) {
    auto client = makeClient();
    // The raw event is not sanitized, so the NaN reaches the encoder, which throws before any
    // request is made.
    EXPECT_THROW(TestSupport::runTask(client.send({AnalyticsEvent{"e", {{"x", std::nan("")}}}})),
                 AnalyticsEncodingError);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GA4ClientTest, ATransportFailureIsANetworkErrorWithoutTheSecret) {
    // Leaving the scope destroys the server, so requests to its old URL fail in transport.
    QUrl closedOrigin;
    {
        FakeHttpServer gone;
        closedOrigin = gone.baseUrl();
    }
    GA4MeasurementProtocolClient client(configuration(), nullptr, closedOrigin, clock);
    const auto error = sendAndCatch(client, numbered(1));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AnalyticsError::Kind::network);
    EXPECT_FALSE(error->text().isEmpty());
    // The secret travels in the query, so the error text must not echo the URL.
    EXPECT_FALSE(error->text().contains("s3cr3t"));
    EXPECT_TRUE(logs.texts("analytics").isEmpty());
}

TEST_F(GA4ClientTest, ARequestEndsAtItsDeadlineEvenWhileBytesKeepComing) {
    auto client = makeClient();
    EXPECT_FALSE(sendAndCatch(client, numbered(1)));
    // The first send's deadline must be released once it is answered, or this count would be 1.
    EXPECT_EQ(clock->sleeperCount(), 0);   // an answered request leaves no deadline behind

    // A server that sends one byte every 20 ms, for minutes.
    server.enqueue(HttpResponse::trickling(20000, 20));
    std::optional<AnalyticsError> error;
    try {
        TestSupport::runVirtual(*clock, client.send(numbered(1)), 5000);
    } catch (const AnalyticsError &e) {
        error = e;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AnalyticsError::network("The request timed out."));
    // The first request took no virtual time, so the clock stops exactly at the deadline.
    EXPECT_EQ(clock->uptime(), GA4MeasurementProtocolClient::requestDeadline);
}

// No session exists until the first send creates one from the current wall time. A later
// startSession after an hour takes the new time.
TEST_F(GA4ClientTest, TheFirstSendMakesASessionALaterStartReplacesIt) {
    auto client = makeClient();
    EXPECT_FALSE(client.sessionID());
    EXPECT_FALSE(sendAndCatch(client, numbered(1)));
    const QString first = QString::number(clock->now().toSecsSinceEpoch());
    EXPECT_EQ(client.sessionID(), first);
    EXPECT_EQ(bodyOf(server.requests()[0])["events"][0]["params"]["session_id"], first);

    clock->setWallTime(clock->now().addSecs(3600));
    TestSupport::runTask(client.startSession());
    EXPECT_EQ(client.sessionID(), QString::number(clock->now().toSecsSinceEpoch()));
    EXPECT_NE(client.sessionID(), first);
}
