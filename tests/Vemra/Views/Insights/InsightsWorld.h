#pragma once
// What the insights tab tests run on: an on-disk store in a temporary
// data home (XDG_DATA_HOME), virtual time, private user defaults, and a
// tracking runner (the reporter of failed saves) over a scripted App Store.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "../../Shell/ShellTestSupport.h"
#include "../../Store/StoreTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include <QTemporaryDir>

namespace InsightsTest {

struct World {
    World() {
        QDir().mkpath(home.applicationFolder());
        path = QDir(home.applicationFolder()).filePath(QStringLiteral("Vemra.store"));
        reopen();
    }
    ~World() {
        runner.reset();
        container.reset();
    }
    // Closes and opens the store again, as a restart does.
    void reopen() {
        runner.reset();
        container.reset();
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(path, &error);
        EXPECT_TRUE(container) << error.message.toStdString();
        runner = std::make_unique<Vemra::TrackingRunner>(context(), appStore, notifications, defaults, clock);
    }
    Vemra::ModelContext &context() { return container->mainContext(); }

    Vemra::TrackedApp addApp(qint64 adamID, const QString &name, const QStringList &markets,
                             std::optional<QString> subtitle = std::nullopt) {
        Vemra::TrackedApp app(adamID, name, "Dev", std::nullopt, std::nullopt, subtitle, {}, clock->now().addDays(-40),
                              markets.constFirst());
        app.setMarkets(markets);
        EXPECT_TRUE(StoreTest::insertSaved(context(), app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code,
                              std::optional<qint64> popularity = std::nullopt,
                              std::optional<qint64> difficulty = std::nullopt) {
        Vemra::Keyword keyword(term, code, clock->now().addDays(-30), false);
        keyword.appID = app.persistentID;
        keyword.popularity = popularity;
        keyword.difficulty = difficulty;
        EXPECT_TRUE(StoreTest::insertSaved(context(), keyword));
        return keyword;
    }
    // A full refresh of every keyword as the tracking run makes it, now: the App
    // Store answers each (term, market) search with 200 apps, `adamID` at the
    // given position or nowhere. It stores the checks, their rank events and
    // the time of the last refresh, as a refresh the user starts does.
    struct Answer {
        QString term, code;
        std::optional<qint64> position;
    };
    void refresh(qint64 adamID, const std::vector<Answer> &answers) {
        for (const Answer &answer : answers)
            appStore.setRanking(answer.term, answer.code, ShellTests::resultList(adamID, answer.position.value_or(0)));
        TestSupport::runVirtual(*clock, runner->refreshAllKeywords());
    }
    void addSnapshot(const Vemra::Keyword &keyword, double daysAgo, std::optional<qint64> position) {
        Vemra::RankSnapshot snapshot(clock->now().addSecs(qint64(-daysAgo * 86'400)), position, 200, std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), snapshot));
    }
    Vemra::KeywordSuggestion addSuggestion(const Vemra::TrackedApp &app, const QString &term, const QString &code,
                                           std::optional<qint64> popularity = 40,
                                           std::optional<qint64> difficulty = 20) {
        Vemra::KeywordSuggestion suggestion(term, code, {"autocomplete"}, 1, 50, clock->now().addDays(-2), false,
                                            false);
        suggestion.appID = app.persistentID;
        suggestion.popularity = popularity;
        suggestion.difficulty = difficulty;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }
    // The listings of the app as stored now.
    std::vector<Vemra::AppListing> listings(const Vemra::TrackedApp &app) {
        return StoreTest::read(context().listings(app.persistentID));
    }

    TestSupport::TempHome home;
    QTemporaryDir folder;
    QString path;
    Platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TestSupport::FakeAppStoreSearching appStore{clock};
    Vemra::NotificationService notifications{std::make_shared<ShellTests::SilentNotificationCenter>(), defaults};
    std::unique_ptr<Vemra::ModelContainer> container;
    std::unique_ptr<Vemra::TrackingRunner> runner;
};

} // namespace InsightsTest
