/*
 * Members are built in declaration order, and that order carries the setup. The store opens in the
 * temporary folder before context refers into it. The runner is made last, from the context, the
 * scripted App Store, the notification service built on the fake center, the defaults and the
 * clock. Helpers insert saved apps, keywords and snapshots stamped with the virtual clock, drive
 * the runner on virtual time, and read back snapshots, events, top apps and the ranking calls
 * made. FakeNotificationCenter answers with a settable status, counts queries and permission
 * requests, and records posts or throws for chosen titles.
 */
#pragma once
// A tracking runner on an on-disk store in a temporary folder, a scripted App
// Store, a fake notification center and virtual time.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Store/SQLite.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace TrackingTests {

struct Posted {
    QString title;
    QString body;
};

class FakeNotificationCenter : public Vemra::NotificationCenter {
public:
    // Status returned by every query until a request replaces it.
    Vemra::NotificationAuthorizationStatus status = Vemra::NotificationAuthorizationStatus::authorized;
    // Status after a permission request (when asked).
    Vemra::NotificationAuthorizationStatus afterRequest = Vemra::NotificationAuthorizationStatus::authorized;
    int statusQueries = 0;
    int requests = 0;
    // add throws NotificationError for these titles before recording anything.
    QStringList failingTitles;
    QList<Posted> posted;

    QCoro::Task<Vemra::NotificationAuthorizationStatus> authorizationStatus() override {
        ++statusQueries;
        co_return status;
    }
    QCoro::Task<bool> requestAuthorization() override {
        ++requests;
        // The request overwrites status, so later queries see the answer; only authorized is
        // returned as granted.
        status = afterRequest;
        co_return status == Vemra::NotificationAuthorizationStatus::authorized;
    }
    // The identifier is ignored; only title and body are recorded.
    QCoro::Task<void> add(QString, QString title, QString body) override {
        if (failingTitles.contains(title))
            throw Vemra::NotificationError("The service refused it.");
        posted.append({title, body});
        co_return;
    }
};

class TrackingFixture : public ::testing::Test {
public:
    TestSupport::TempHome home;
    QTemporaryDir dir;
    // Opened while the fixture is constructed; on failure the store error is recorded as a
    // non-fatal test failure.
    std::unique_ptr<Vemra::ModelContainer> container = openStore();
    Vemra::ModelContext &context = container->mainContext();
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TestSupport::FakeAppStoreSearching appStore{clock};
    std::shared_ptr<FakeNotificationCenter> center = std::make_shared<FakeNotificationCenter>();
    Vemra::NotificationService notifications{center, defaults};
    Vemra::RankingCache cache;
    // Uses the scripted appStore, not HTTP, and is built after every member it takes.
    std::unique_ptr<Vemra::TrackingRunner> runner = makeRunner();
    TestSupport::LogCapture log;

    using Op = TestSupport::FakeAppStoreSearching::Operation;

    std::unique_ptr<Vemra::ModelContainer> openStore() {
        Vemra::StoreError error;
        auto opened = Vemra::ModelContainer::open(dir.filePath("Vemra.store"), &error);
        if (!opened)
            ADD_FAILURE() << error.message.toStdString();
        return opened;
    }
    std::unique_ptr<Vemra::TrackingRunner> makeRunner() {
        return std::make_unique<Vemra::TrackingRunner>(context, appStore, notifications, defaults, clock);
    }

    // Saved at once with the clock's time and storefront us; the other fields stay empty.
    Vemra::TrackedApp addApp(qint64 adamID, const QString &name) {
        Vemra::TrackedApp app(adamID, name, "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(), "us");
        EXPECT_TRUE(StoreTest::insertSaved(context, app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              bool paused = false) {
        // Linked to its app through the app's persistentID and stamped with the clock's current
        // time.
        Vemra::Keyword keyword(term, code, clock->now(), paused);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, keyword));
        return keyword;
    }
    void addSnapshot(const Vemra::Keyword &keyword, const QDateTime &at, std::optional<qint64> position, qint64 total,
                     const QList<qint64> &ids) {
        // The result ids are packed with packResultIDs before the snapshot is saved.
        Vemra::RankSnapshot snapshot(at, position, total, Vemra::packResultIDs(ids));
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context, snapshot));
    }
    void run(QList<Vemra::PersistentID> ids, bool full = false) {
        // Refreshes the given keywords on the virtual clock; full is passed through as is.
        TestSupport::runVirtual(*clock, runner->refresh(std::move(ids), full));
    }
    void runAll() { TestSupport::runVirtual(*clock, runner->refreshAllKeywords()); }

    std::vector<Vemra::RankSnapshot> snapshots(const Vemra::Keyword &keyword) const {
        return StoreTest::read(context.snapshots(keyword.persistentID));
    }
    std::vector<Vemra::RankEvent> events(const Vemra::Keyword &keyword) const {
        return StoreTest::read(context.events(keyword.persistentID));
    }
    std::optional<Vemra::TermTopApps> topApps(const QString &term, const QString &code = "us") const {
        return StoreTest::read(context.termTopApps(term, code));
    }
    QStringList rankingCalls() const {
        // One "term@code" entry per ranking call the fake received.
        QStringList calls;
        for (const auto &call : appStore.calls(Op::ranking))
            calls << call.term + "@" + call.storefront.code();
        return calls;
    }
    // count consecutive ids starting at from: range(5, 3) gives 5, 6, 7.
    static QList<qint64> range(qint64 from, qint64 count) {
        QList<qint64> ids;
        for (qint64 i = 0; i < count; ++i)
            ids << from + i;
        return ids;
    }
};

} // namespace TrackingTests
