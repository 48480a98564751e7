#pragma once
// The competitor views over real services: an on-disk store in a temporary
// folder, a tracking runner, a scripted App Store, analytics that send to a
// local server (so tests read the events that left), user defaults of their
// own and virtual time.
#include "Vemra/Views/Competitors/CompetitorViewServices.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "../ViewTestSupport.h"

#include "support/FakeAppStoreSearching.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/StableShuffle.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace CompetitorsTest {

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
    AnalyticsProbe(Platform::UserDefaults &defaults, std::shared_ptr<Platform::Clock> clock) {
        m_server.setFallback([](const auto &) { return TestSupport::HttpResponse::withStatus(204); });
        defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
        auto configuration = Vemra::AnalyticsService::defaultConfiguration(defaults);
        configuration.measurementID = "G-TEST123456";
        configuration.apiSecret = "test-secret";
        m_service = std::make_unique<Vemra::AnalyticsService>(configuration, defaults, clock, m_server.baseUrl());
    }
    Vemra::AnalyticsService &service() { return *m_service; }

    // Sends what is buffered and returns every event that left so far.
    QList<SentEvent> sent() {
        if (m_service->bufferedCount() > 0) {
            const int before = int(m_server.requests().size());
            m_service->flushForTermination();
            EXPECT_TRUE(m_server.waitForRequests(before + 1));
        }
        QList<SentEvent> events;
        for (const auto &request : m_server.requests())
            for (const auto &event : QJsonDocument::fromJson(request.body)["events"].toArray())
                events.append({event.toObject()["name"].toString(), event.toObject()["params"].toObject()});
        return events;
    }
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

// An App Store client that answers even when its caller has given up: what
// a late answer looks like.
class DeafToCancellation : public AppStoreClient::AppStoreSearching {
public:
    explicit DeafToCancellation(std::shared_ptr<AppStoreClient::AppStoreSearching> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<AppStoreClient::SearchRanking> ranking(QString term, AppStoreClient::Storefront storefront,
                                                       Platform::CancellationToken) override {
        return m_inner->ranking(term, storefront, {});
    }
    QCoro::Task<QStringList> hints(QString term, AppStoreClient::Storefront storefront,
                                   Platform::CancellationToken) override {
        return m_inner->hints(term, storefront, {});
    }
    QCoro::Task<std::optional<AppStoreClient::AppSummary>> lookup(qint64 id, AppStoreClient::Storefront storefront,
                                                  Platform::CancellationToken) override {
        return m_inner->lookup(id, storefront, {});
    }
    QCoro::Task<QList<AppStoreClient::AppSummary>> searchApps(QString term, AppStoreClient::Storefront storefront, qint64 limit,
                                              Platform::CancellationToken) override {
        return m_inner->searchApps(term, storefront, limit, {});
    }

private:
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_inner;
};

class CompetitorsFixture : public ViewTest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(storePath(), &error);
        ASSERT_TRUE(container) << error.message.toStdString();
        runner = std::make_unique<Vemra::TrackingRunner>(container->mainContext(), *appStore, notifications, defaults,
                                                         clock);
    }
    void TearDown() override {
        runner.reset();
        clock->advance(3600);
        Platform::VirtualClock::drainEvents();
        ViewFixture::TearDown();
    }

    Vemra::ModelContext &context() { return container->mainContext(); }
    QString storePath() const { return dir.filePath("Vemra.store"); }
    // Lets the views take in what the store saved (they follow it once per turn of the event loop).
    static void applySaves() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // The services with a discovery seam that records what it is asked for.
    Vemra::CompetitorViewServices services() {
        Vemra::CompetitorViewServices services;
        services.context = &context();
        services.runner = runner.get();
        services.appStore = appStore;
        services.analytics = &analytics.service();
        services.clock = clock;
        services.queueForcedDiscovery = [this](Vemra::PersistentID appID, QStringList codes) {
            discoveries.append({appID, codes});
        };
        return services;
    }

    // Records stored and saved, each in a unit of its own.
    Vemra::TrackedApp addApp(qint64 adamID, const QString &name, const QStringList &markets = {"us"}) {
        Vemra::TrackedApp app(adamID, name, "Me", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(),
                              markets.value(0, "us"));
        app.setMarkets(markets);
        EXPECT_TRUE(StoreTest::insertSaved(context(), app));
        names.insert(adamID, name);
        return app;
    }
    Vemra::CompetitorApp addCompetitor(Vemra::TrackedApp &app, qint64 adamID, const QString &name,
                                       bool listed = true) {
        Vemra::CompetitorApp row(adamID, name, QStringLiteral("Developer %1").arg(adamID), std::nullopt,
                                 QUrl(QStringLiteral("http://127.0.0.1:9/icon/%1.png").arg(adamID)), clock->now());
        row.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), row));
        names.insert(adamID, name);
        if (listed) {
            app.competitorIDs.append(adamID);
            EXPECT_TRUE(StoreTest::updateSaved(context(), app));
        }
        return row;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us") {
        Vemra::Keyword keyword(term, code, clock->now(), false);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), keyword));
        return keyword;
    }
    // A stored top-app list of a search; its entries are the first ten ids.
    Vemra::TermTopApps addList(const QString &term, const QString &code, const QList<qint64> &ids) {
        std::vector<Vemra::TopAppEntry> entries;
        for (qint64 id : ids.mid(0, 10))
            entries.push_back({id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, std::nullopt});
        Vemra::TermTopApps list(term, code, clock->now(), entries, Vemra::packResultIDs(ids));
        EXPECT_TRUE(StoreTest::insertSaved(context(), list));
        return list;
    }
    Vemra::TrackedApp stored(const Vemra::TrackedApp &app) { return *StoreTest::stored(context(), app); }

    // From now on the App Store answers a search for `term` in `code` with
    // `depth` results: the apps of `placed` at their (1-based) places, the
    // others drawn from a pool in an order of the term's own. An app has the
    // same name in every answer.
    void answer(const QString &term, const QString &code, const QHash<qint64, int> &placed, int depth = 250) {
        QList<qint64> pool;
        for (qint64 id = 5000; id < 5400; ++id)
            pool << id;
        const quint32 seed = TestSupport::stableShuffle(pool, term + "|" + code);   // the same order for the same search
        QList<qint64> ids = pool.mid(0, depth - placed.size());
        QList<std::pair<int, qint64>> byPlace;
        for (auto it = placed.cbegin(); it != placed.cend(); ++it)
            byPlace.append({it.value(), it.key()});
        std::sort(byPlace.begin(), byPlace.end());
        for (const auto &[place, id] : byPlace)
            ids.insert(place - 1, id);
        static const char *words[] = {"Habit", "Routine", "Goals", "Daily", "Focus", "Streak", "Planner", "Timer"};
        QList<AppStoreClient::AppSummary> listings;
        for (qint64 id : ids) {
            AppStoreClient::AppSummary summary = listing(id, names.value(id));
            if (summary.name.isEmpty())
                summary.name = QStringLiteral("%1 %2").arg(QLatin1String(words[id % 8]), QLatin1String(words[(id / 8) % 8]));
            summary.ratingCount = 20 + (id * 7919) % 60'000;
            listings << summary;
        }
        appStore->setRanking(term, code, ids, depth + qint64(seed % 300), listings);
    }

    static AppStoreClient::AppSummary listing(qint64 id, const QString &name) {
        AppStoreClient::AppSummary summary;
        summary.id = id;
        summary.name = name;
        summary.developer = QStringLiteral("Developer %1").arg(id);
        return summary;
    }

    struct DiscoveryCall {
        Vemra::PersistentID appID;
        QStringList codes;
        bool operator==(const DiscoveryCall &) const = default;
    };

    TestSupport::TempHome home;
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<TestSupport::FakeAppStoreSearching> appStore =
        std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    Vemra::NotificationService notifications{std::make_shared<QuietNotificationCenter>(), defaults};
    AnalyticsProbe analytics{defaults, clock};
    std::unique_ptr<Vemra::ModelContainer> container;
    std::unique_ptr<Vemra::TrackingRunner> runner;
    QList<DiscoveryCall> discoveries;
    QHash<qint64, QString> names;   // the apps' names as the App Store answers them
    TestSupport::LogCapture logs;
};

} // namespace CompetitorsTest
