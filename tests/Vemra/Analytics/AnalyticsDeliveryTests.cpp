/*
 * Drives AnalyticsService against a local fake HTTP server and a virtual clock, checking when
 * batched events leave and what they contain. Opting in queues app_open and settings_changed and
 * sends them ten seconds later, and each opt-in starts a new session. Nothing is sent without
 * opt-in or without both GA4 credentials, events tracked before an opt-out are dropped, and
 * flushForTermination sends at once. Time moves only through clock->advance. Each test then drains
 * events or waits on the server before inspecting requests, so queued work has had a chance to
 * run.
 */
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"

#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Vemra::AnalyticsEventName;
using Vemra::AnalyticsService;

namespace {

// A service with credentials whose GA4 client posts to a local server.
class AnalyticsServiceDelivery : public ::testing::Test {
protected:
    AnalyticsServiceDelivery() {
        // Every request is answered with 204 No Content, so every send succeeds.
        server.setFallback([](const auto &) { return TestSupport::HttpResponse::withStatus(204); });
    }
    // Starts from the default configuration and fills in both the measurement ID and the secret; a
    // test clears one of them to get a service without credentials.
    Analytics::GA4Configuration credentials() {
        auto configuration = AnalyticsService::defaultConfiguration(defaults);
        configuration.measurementID = "G-TEST123456";
        configuration.apiSecret = "test-secret";
        return configuration;
    }
    // Each service shares the fixture's defaults, clock and server address, so tests can read
    // stored settings and control time.
    std::unique_ptr<AnalyticsService> makeService(std::optional<Analytics::GA4Configuration> configuration) {
        return std::make_unique<AnalyticsService>(configuration, defaults, clock, server.baseUrl());
    }
    // Names of the events of every request so far, request by request.
    QList<QStringList> sentNames() const {
        QList<QStringList> all;
        for (const auto &request : server.requests()) {
            QStringList names;
            for (const auto &event : QJsonDocument::fromJson(request.body)["events"].toArray())
                names << event.toObject()["name"].toString();
            all << names;
        }
        return all;
    }
    void TearDown() override {
        clock->advance(3600);   // the requests still out reach their deadline
        TestSupport::drainEvents();   // and their callers take the answers or the aborts
    }

    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    // The clock is shared with the service, which is what lets advance fire its timers.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    // Collects log lines by category, so tests can check the "analytics" messages.
    TestSupport::LogCapture logs;
    TestSupport::FakeHttpServer server;
};

} // namespace

TEST_F(AnalyticsServiceDelivery, OptingInSendsOpenAndSettingTogetherTenSecondsLater) {
    auto service = makeService(credentials());
    EXPECT_TRUE(service->isConfigured());
    // start runs before the opt-in, so the opt-in itself is what queues app_open and
    // settings_changed.
    service->start();   // at launch, not yet opted in
    service->setEnabled(true);
    clock->advance(9.5);
    // At 9.5 seconds the send timer has not fired yet, even after pending events run.
    TestSupport::drainEvents();
    EXPECT_EQ(service->bufferedCount(), 2);   // no send has taken them
    EXPECT_TRUE(server.requests().isEmpty());
    // At 10 seconds the timer fires and both queued events leave in one request.
    clock->advance(0.5);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(sentNames(), (QList<QStringList>{{"app_open", "settings_changed"}}));

    const auto &request = server.requests()[0];
    EXPECT_EQ(request.path, "/mp/collect");
    // The credentials travel as query parameters, in this order.
    EXPECT_EQ(request.queryNames(), (QStringList{"measurement_id", "api_secret"}));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // client_id is the identifier the service stores in the shared defaults.
    EXPECT_EQ(body["client_id"].toString(), defaults.value(Vemra::AnalyticsSettingsKeys::clientID).toString());
    EXPECT_EQ(body["user_properties"]["platform"]["value"], "linux");
    const QJsonObject setting = body["events"][1]["params"].toObject();
    EXPECT_EQ(setting["setting"], "analytics");
    EXPECT_EQ(setting["value"], true);
    // session_id is the opt-in time in epoch seconds, which is now minus the 10 seconds that have
    // passed since.
    EXPECT_EQ(setting["session_id"], QString::number(clock->now().toSecsSinceEpoch() - 10));
}

TEST_F(AnalyticsServiceDelivery, EachOptInOpensASessionAfterSendingWhatCameBefore) {
    auto service = makeService(credentials());
    service->setEnabled(true);
    const QString firstSession = QString::number(clock->now().toSecsSinceEpoch());
    clock->advance(5);
    // A second opt-in 5 seconds after the first sends the first batch before opening a new
    // session.
    service->setEnabled(true);
    ASSERT_TRUE(server.waitForRequests(1));
    // Another 10 seconds lets the second batch's timer fire.
    clock->advance(10);
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(sentNames(), (QList<QStringList>{{"app_open", "settings_changed"}, {"app_open", "settings_changed"}}));
    const auto sessionOf = [&](int request) {
        return QJsonDocument::fromJson(server.requests()[request].body)["events"][0]["params"]["session_id"].toString();
    };
    EXPECT_EQ(sessionOf(0), firstSession);
    // The second session began at the second opt-in or later, once the first batch was out.
    EXPECT_GE(sessionOf(1).toLongLong(), firstSession.toLongLong() + 5);
}

// Events tracked before any opt-in must never leave, not even on a flush at termination.
TEST_F(AnalyticsServiceDelivery, NothingLeavesWithoutOptIn) {
    auto service = makeService(credentials());
    service->start();
    for (int i = 0; i < 30; ++i)
        service->track(AnalyticsEventName::keywordsAdded, {{"count", i}, {"source", "manual"}});
    clock->advance(60);
    service->flushForTermination();
    TestSupport::drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    // Without an opt-in nothing is logged either, unlike the case without credentials.
    EXPECT_TRUE(logs.texts("analytics").isEmpty());
    // Sends go out one after another: what opting in sends now is the first to arrive.
    service->setEnabled(true);
    service->flushForTermination();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(sentNames(), (QList<QStringList>{{"app_open", "settings_changed"}}));
}

TEST_F(AnalyticsServiceDelivery, NothingLeavesWithoutCredentialsEvenWhenOptedIn) {
    auto configuration = credentials();
    // An empty secret is enough to count as missing credentials.
    configuration.apiSecret.clear();
    auto service = makeService(configuration);
    service->setEnabled(true);
    for (int i = 0; i < 30; ++i)
        service->track(AnalyticsEventName::refreshCompleted, {{"keywords", i}});
    clock->advance(60);
    service->flushForTermination();
    TestSupport::drainEvents();   // without credentials the service has no client that could send
    EXPECT_TRUE(server.requests().isEmpty());
    // The missing credentials are reported once, and the buffer stays empty because nothing is
    // kept.
    EXPECT_EQ(logs.texts("analytics"), QStringList{"No GA4 credentials, analytics stay off."});
    EXPECT_EQ(service->bufferedCount(), 0);
}

// The opt-out drops exportCSV; opting back in queues only the new session's pair, so exportCSV
// never appears in any request.
TEST_F(AnalyticsServiceDelivery, EventsTrackedBeforeOptingOutNeverLeave) {
    auto service = makeService(credentials());
    service->setEnabled(true);
    service->track(AnalyticsEventName::exportCSV, {{"scope", "app"}});
    service->setEnabled(false);
    service->setEnabled(true);   // back in before the timer fired
    clock->advance(10);
    ASSERT_TRUE(server.waitForRequests(1));
    // Sends go out one after another: a later flush's request comes after any earlier one.
    service->track(AnalyticsEventName::alertDelivered, {{"kind", "enteredTop10"}});
    service->flushForTermination();
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(sentNames(), (QList<QStringList>{{"app_open", "settings_changed"}, {"alert_delivered"}}));
}

TEST_F(AnalyticsServiceDelivery, QuittingFlushesAtOnce) {
    auto service = makeService(credentials());
    // The opt-in is already stored before start, so start opens a session with app_open but queues
    // no settings_changed.
    defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
    service->start();
    service->track(AnalyticsEventName::alertDelivered, {{"kind", "enteredTop10"}});
    // flushForTermination sends without waiting for the ten-second timer.
    service->flushForTermination();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(sentNames(), (QList<QStringList>{{"app_open", "alert_delivered"}}));
}
