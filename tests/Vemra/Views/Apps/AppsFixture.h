/*
 * Supplies the fixture shared by the apps view tests. SetUp opens the store and builds the
 * tracking runner over it, and services() hands views pointers into the fixture's members. The add
 * helpers write apps, keywords, snapshots and suggestions, each saved at once. TearDown destroys
 * the runner first, then runs out an hour of virtual time and the event queue before the base
 * teardown.
 */
#pragma once
// The apps views over real services: an on-disk store in a temporary folder,
// a tracking runner, a scripted App Store, analytics that send to a local
// server (so tests read the events that left), user defaults of their own and
// virtual time.
#include "Vemra/Views/Apps/AppViewServices.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppsViewTestSupport.h"

#include "support/FakeAppStoreSearching.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace AppsViewTest {

// Notifications stay off: the status is denied, requests are refused and added notifications are
// dropped.
class QuietNotificationCenter : public Vemra::NotificationCenter {
public:
    QCoro::Task<Vemra::NotificationAuthorizationStatus> authorizationStatus() override {
        co_return Vemra::NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

// One usage event as it left for the collection service.
struct SentEvent {
    QString name;
    QJsonObject params;
};

// An analytics service with credentials whose events go to a local server.
class AnalyticsProbe {
public:
    // The service's clock is its own and never advances: events leave only when
    // sent() sends them, so no timed batch is still on its way when a test reads.
    AnalyticsProbe(Platform::UserDefaults &defaults, std::shared_ptr<Platform::Clock> = {}) {
        // Every request to the local server gets a 204 answer, so each batch counts as delivered.
        m_server.setFallback([](const auto &) { return TestSupport::HttpResponse::withStatus(204); });
        // Analytics is switched on in the defaults before the configuration is built from them.
        defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
        auto configuration = Vemra::AnalyticsService::defaultConfiguration(defaults);
        configuration.measurementID = "G-TEST123456";
        configuration.apiSecret = "test-secret";
        m_service = std::make_unique<Vemra::AnalyticsService>(configuration, defaults,
                                                              std::make_shared<Platform::VirtualClock>(), m_server.baseUrl());
    }
    Vemra::AnalyticsService &service() { return *m_service; }

    // Sends what is buffered and returns every event that left so far.
    QList<SentEvent> sent() {
        // Flushes only when events are buffered, then waits for the one extra request that carries
        // them; with nothing buffered it just rereads what has already arrived.
        if (m_service->bufferedCount() > 0) {
            const int before = int(m_server.requests().size());
            m_service->flushForTermination();
            EXPECT_TRUE(m_server.waitForRequests(before + 1));
        }
        QList<SentEvent> events;
        // Parses every request received so far, so repeated calls return the earlier events again.
        for (const auto &request : m_server.requests())
            for (const auto &event : QJsonDocument::fromJson(request.body)["events"].toArray())
                events.append({event.toObject()["name"].toString(), event.toObject()["params"].toObject()});
        return events;
    }
    // Also flushes, through sent().
    QStringList sentNames() {
        QStringList names;
        for (const SentEvent &event : sent())
            names << event.name;
        return names;
    }

private:
    TestSupport::FakeHttpServer m_server;
    std::unique_ptr<Vemra::AnalyticsService> m_service;
};

class AppsFixture : public ViewTest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(dir.filePath("Vemra.store"), &error);
        // A failed open stops SetUp with the store's message, and the runner is never built.
        ASSERT_TRUE(container) << error.message.toStdString();
        runner = std::make_unique<Vemra::TrackingRunner>(container->mainContext(), *appStore, notifications, defaults,
                                                         clock);
    }
    void TearDown() override {
        // Destroying the runner first, then letting an hour of virtual time and the drained events
        // pass, lets pending timers fire before the base teardown.
        runner.reset();
        clock->advance(3600);
        Platform::VirtualClock::drainEvents();
        ViewFixture::TearDown();
    }

    Vemra::ModelContext &context() { return container->mainContext(); }
    QString storePath() const { return dir.filePath("Vemra.store"); }
    Vemra::AppViewServices services() {
        Vemra::AppViewServices services;
        // Pointers into the fixture, valid for as long as the test runs.
        services.context = &context();
        services.runner = runner.get();
        services.appStore = appStore;
        services.analytics = &analytics.service();
        services.defaults = &defaults;
        services.clock = clock;
        return services;
    }

    // Records stored and saved, each in a unit of its own.
    Vemra::TrackedApp addApp(qint64 adamID, const QString &name, const QDateTime &addedAt,
                             const QStringList &markets = {"us"}) {
        // The first market, or us when the list is empty, goes to the constructor, and setMarkets
        // then stores the whole list.
        Vemra::TrackedApp app(adamID, name, "Dev", std::nullopt, std::nullopt, std::nullopt, {}, addedAt,
                              markets.value(0, "us"));
        app.setMarkets(markets);
        EXPECT_TRUE(StoreTest::insertSaved(context(), app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              bool paused = false) {
        // Dated at the virtual clock's current time.
        Vemra::Keyword keyword(term, code, clock->now(), paused);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), keyword));
        return keyword;
    }
    void addSnapshot(const Vemra::Keyword &keyword, const QDateTime &at, std::optional<qint64> position) {
        // Every snapshot is given 200; only its time and position vary.
        Vemra::RankSnapshot snapshot(at, position, 200, std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), snapshot));
    }
    Vemra::KeywordSuggestion addSuggestion(const Vemra::TrackedApp &app, const QString &term, const QString &code) {
        Vemra::KeywordSuggestion suggestion;
        suggestion.term = term;
        suggestion.storefrontCode = code;
        suggestion.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }

    // Each listing gets a developer built from its id, so id 7 gives "Developer 7".
    static AppStoreClient::AppSummary listing(qint64 id, const QString &name) {
        AppStoreClient::AppSummary summary;
        summary.id = id;
        summary.name = name;
        summary.developer = QStringLiteral("Developer %1").arg(id);
        return summary;
    }

    // Members are built in declaration order: dir comes before defaults, whose file lives in it,
    // and clock comes before the store fake that takes it.
    TestSupport::TempHome home;
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<TestSupport::FakeAppStoreSearching> appStore =
        std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    Vemra::NotificationService notifications{std::make_shared<QuietNotificationCenter>(), defaults};
    AnalyticsProbe analytics{defaults, clock};
    // Declared before runner, so when the fixture is destroyed the runner, which works on the
    // container's context, goes first.
    std::unique_ptr<Vemra::ModelContainer> container;
    std::unique_ptr<Vemra::TrackingRunner> runner;
    TestSupport::LogCapture logs;
};

} // namespace AppsViewTest
