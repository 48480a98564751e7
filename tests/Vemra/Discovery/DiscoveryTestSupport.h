#pragma once
// Shared pieces of the discovery tests: an on-disk store with helpers for
// suggestions and top-app lists, and an analytics service whose sent events
// can be read back.
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Store/StoreTestSupport.h"

#include "KeywordDiscovery/DiscoveryTypes.h"
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace KeywordDiscovery {
inline void PrintTo(const DiscoveryStage &stage, std::ostream *os) { *os << stage.label().toStdString(); }
} // namespace KeywordDiscovery

namespace DiscoveryTest {

// An analytics service that delivers to a local server once the test asks
// for the events. It runs on a virtual clock of its own that nobody advances:
// the test's virtual time never fires its flush timer or times out its
// requests, and no timed batch can be on its way while a test reads.
class AnalyticsProbe {
public:
    struct Event {
        QString name;
        QJsonObject params;   // without the session and engagement parameters
    };

    AnalyticsProbe() {
        m_server.setFallback([](const auto &) { return TestSupport::HttpResponse::withStatus(204); });
        m_defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
        auto configuration = Vemra::AnalyticsService::defaultConfiguration(m_defaults);
        configuration.measurementID = "G-TEST123456";
        configuration.apiSecret = "test-secret";
        service = std::make_unique<Vemra::AnalyticsService>(configuration, m_defaults, std::make_shared<Platform::VirtualClock>(),
                                                            m_server.baseUrl());
        service->start();
    }

    // Every event sent so far (after sending what is buffered), "app_open" left out.
    QList<Event> events() {
        if (service->bufferedCount() > 0) {
            const int before = int(m_server.requests().size());
            service->flushForTermination();
            EXPECT_TRUE(m_server.waitForRequests(before + 1));
        }
        QList<Event> all;
        for (const auto &request : m_server.requests()) {
            for (const auto &value : QJsonDocument::fromJson(request.body)["events"].toArray()) {
                const QJsonObject event = value.toObject();
                if (event["name"].toString() == "app_open")
                    continue;
                QJsonObject params = event["params"].toObject();
                params.remove("session_id");
                params.remove("engagement_time_msec");
                all.append({event["name"].toString(), params});
            }
        }
        return all;
    }
    QStringList names() {
        QStringList out;
        for (const Event &event : events())
            out << event.name;
        return out;
    }

    std::unique_ptr<Vemra::AnalyticsService> service;

private:
    QTemporaryDir m_dir;
    Platform::UserDefaults m_defaults{m_dir.filePath("defaults.ini")};
    TestSupport::FakeHttpServer m_server;
};

// An on-disk store with an app ("Lumo" by "Nightjar Labs", adamID 100) on a
// virtual clock. The store is open once the fixture is constructed, so members
// of derived fixtures can take its context.
class DiscoveryStoreFixture : public StoreTest::StoreFixture {
protected:
    DiscoveryStoreFixture() {
        StoreFixture::SetUp();
        app = addApp(100);
        app.name = "Lumo";
        app.developer = "Nightjar Labs";
        EXPECT_TRUE(StoreTest::updateSaved(context(), app));
    }
    void SetUp() override {}

    Vemra::KeywordSuggestion addSuggestion(const QString &term, const QString &code = "us",
                                           QStringList sources = {"title"}, double score = 4,
                                           std::optional<QDateTime> discoveredAt = std::nullopt,
                                           const Vemra::TrackedApp *owner = nullptr) {
        Vemra::KeywordSuggestion suggestion(term, code, std::move(sources), std::nullopt, score,
                                            discoveredAt.value_or(clock->now()), false, false);
        suggestion.appID = (owner ? *owner : app).persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }
    void update(const Vemra::KeywordSuggestion &suggestion) {
        EXPECT_TRUE(StoreTest::updateSaved(context(), suggestion));
    }
    // A stored top-app list of the term, fetched `secondsAgo` before now.
    Vemra::TermTopApps addTopApps(const QString &term, const QString &code, double secondsAgo,
                                  QStringList names = {"Top One", "Top Two"}, bool withResults = true) {
        std::vector<Vemra::TopAppEntry> entries;
        QList<qint64> ids;
        for (qsizetype i = 0; i < names.size(); ++i) {
            entries.push_back({900 + i, names[i], "Maker", std::nullopt, std::nullopt});
            ids << 900 + i;
        }
        Vemra::TermTopApps row(term, code, clock->now().addMSecs(qint64(-secondsAgo * 1000)), std::move(entries),
                               withResults ? Vemra::packResultIDs(ids) : std::nullopt);
        EXPECT_TRUE(StoreTest::insertSaved(context(), row));
        return row;
    }
    std::vector<Vemra::KeywordSuggestion> suggestions(const QString &code = "us") {
        return StoreTest::read(context().suggestions(app.persistentID, code));
    }
    std::optional<Vemra::KeywordSuggestion> suggestion(const QString &term, const QString &code = "us") {
        for (auto &row : suggestions(code))
            if (row.term == term)
                return row;
        return std::nullopt;
    }
    QStringList terms(const QString &code = "us") {
        QStringList out;
        for (const auto &row : suggestions(code))
            out << row.term;
        return out;
    }

    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    Vemra::TrackedApp app;
};

} // namespace DiscoveryTest
