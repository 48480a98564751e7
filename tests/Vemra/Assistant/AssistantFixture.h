/*
 * Gives each assistant test its own world, built anew per test in member order: a temporary home
 * and folder, a store opened in that folder, a defaults file, and a virtual clock fixed at a set
 * moment so timestamps in expected answers never change. A single scripted App Store object serves
 * the tracking runner, metrics and discovery, so one script or hold affects them all. Helpers save
 * each row on its own before the tool is called. call builds a fresh MCP server from tools() for
 * every call and drives it on the virtual clock, so a slow call moves virtual time, not real time.
 */
#pragma once
// The assistant tools on an on-disk store in a temporary folder, the real
// tracking runner, metrics and discovery on a scripted App Store, and virtual
// time. Tools are called the way an assistant calls them: "tools/call" through
// the MCP dispatcher, the result text read back as JSON.
#include "Vemra/Assistant/AssistantTools.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "VemraMCP/MCPServer.h"

#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace AssistantTests {

using VemraMCP::JSONValue;

// Refuses every permission: no alert is posted.
class QuietCenter : public Vemra::NotificationCenter {
public:
    // Always answers denied, so the notification service never gets permission.
    QCoro::Task<Vemra::NotificationAuthorizationStatus> authorizationStatus() override {
        co_return Vemra::NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

// What a "tools/call" answered.
struct Called {
    QString text;
    bool isError = false;
    // The text read as JSON (null when it is none).
    JSONValue json() const { return JSONValue::parse(text.toUtf8()).value_or(JSONValue()); }
    // A missing key gives null, not an error.
    JSONValue operator[](const QString &key) const { return json()[key].value_or(JSONValue()); }
};

class AssistantFixture : public ::testing::Test {
public:
    TestSupport::TempHome home;
    // Declared before container because members initialize in declaration order and openStore
    // needs the folder; in reverse order the store closes before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Vemra::ModelContainer> container = openStore();
    Vemra::ModelContext &context = container->mainContext();
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    // A fixed start time keeps every checked_at in the expected JSON the same from run to run.
    std::shared_ptr<Platform::VirtualClock> clock =
        std::make_shared<Platform::VirtualClock>(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC));
    // One scripted App Store for the runner, metrics and discovery.
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    TestSupport::FakeAppStoreSearching &appStore = *store;
    Vemra::NotificationService notifications{std::make_shared<QuietCenter>(), defaults};
    Vemra::TrackingRunner runner{context, appStore, notifications, defaults, clock};
    Vemra::MetricsService metrics{context, store, store, clock};
    Vemra::DiscoveryService discovery{context, store, store, clock};
    TestSupport::LogCapture log;

    // Passes no analytics, so calls made through call report nothing; the analytics test sets its
    // own.
    Vemra::AssistantTools tools() { return {container.get(), &runner, &discovery, &metrics, nullptr, clock}; }

    std::unique_ptr<Vemra::ModelContainer> openStore() {
        Vemra::StoreError error;
        auto opened = Vemra::ModelContainer::open(dir.filePath("Vemra.store"), &error);
        if (!opened)
            ADD_FAILURE() << error.message.toStdString();
        return opened;
    }

    QDateTime now() const { return clock->now(); }
    // Days become milliseconds: 1.5 days is 129,600,000 ms before now.
    QDateTime daysAgo(double days) const { return now().addMSecs(-qint64(days * 86'400'000)); }

    // ---- store contents (each saved on its own) -----------------------------------
    Vemra::TrackedApp addApp(qint64 adamID, const QString &name, QStringList markets = {"us"},
                             std::optional<QDateTime> addedAt = std::nullopt) {
        // The primary market is the first in markets, or us when the list is empty.
        Vemra::TrackedApp app(adamID, name, "Dev " + name, std::nullopt, std::nullopt, std::nullopt, {},
                              addedAt.value_or(daysAgo(100)), markets.value(0, "us"));
        app.storefrontCodes = markets;
        EXPECT_TRUE(StoreTest::insertSaved(context, app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              std::optional<QDateTime> createdAt = std::nullopt, bool paused = false) {
        Vemra::Keyword keyword(term, code, createdAt.value_or(daysAgo(50)), paused);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, keyword));
        return keyword;
    }
    void check(const Vemra::Keyword &keyword, const QDateTime &at, std::optional<qint64> position) {
        Vemra::RankSnapshot snapshot(at, position, 200, std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, snapshot));
    }
    void event(const Vemra::Keyword &keyword, const QDateTime &at, const QString &kind,
               std::optional<qint64> from = std::nullopt, std::optional<qint64> to = std::nullopt) {
        Vemra::RankEvent event(at, kind, from, to, true);
        event.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, event));
    }
    Vemra::KeywordSuggestion addSuggestion(const Vemra::TrackedApp &app, const QString &term, const QString &code,
                                           double score) {
        Vemra::KeywordSuggestion suggestion(term, code, {"autocomplete"}, std::nullopt, score, daysAgo(1), false, false);
        suggestion.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, suggestion));
        return suggestion;
    }

    // Runs the event loop until the runner's refresh (and what queued behind it) has ended.
    void waitUntilIdle() {
        // Returns at once when no refresh is running, since the signal would never come.
        if (!runner.isRefreshing())
            return;
        QEventLoop loop;
        QObject::connect(&runner, &Vemra::TrackingRunner::isRefreshingChanged, &loop, [&] {
            if (!runner.isRefreshing())
                loop.quit();
        });
        // A ten-second cap in real time, so a refresh that never ends fails the check below
        // instead of hanging the test.
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(runner.isRefreshing());
    }

    // ---- calling --------------------------------------------------------------------
    // One "tools/call" through a dispatcher with the nine tools, on virtual time.
    Called call(const QString &tool, JSONValue arguments = JSONValue(JSONValue::Object{})) {
        // Built anew on each call from tools(), so nothing carries over between calls.
        VemraMCP::MCPServer server("vemra", "test", "", tools().tools());
        const JSONValue answer = TestSupport::runVirtual(
            *clock, server.callTool(1, JSONValue::object({{"name", tool}, {"arguments", std::move(arguments)}})));
        const JSONValue result = answer["result"].value_or(JSONValue());
        // The first content item holds the tool's text.
        const JSONValue content = (*result["content"]->asArray())[0];
        return {*content["text"]->stringValue(), *result["isError"]->boolValue()};
    }
    static JSONValue args(std::initializer_list<std::pair<QString, JSONValue>> members) {
        return JSONValue::object(members);
    }
    // The error text of a call that must fail.
    QString failure(const QString &tool, JSONValue arguments = JSONValue(JSONValue::Object{})) {
        const Called called = call(tool, std::move(arguments));
        EXPECT_TRUE(called.isError) << called.text.toStdString();
        return called.text;
    }
};

// The elements of an array member.
inline JSONValue::Array elements(const JSONValue &value) { return value.arrayValue().value_or(JSONValue::Array{}); }
inline JSONValue member(const JSONValue &value, const QString &key) { return value[key].value_or(JSONValue()); }

} // namespace AssistantTests
