#pragma once
// The world of the keyword views in their tests: an on-disk store in a
// temporary data home (XDG_DATA_HOME), the real App Store client aimed at the
// fake App Store on 127.0.0.1 (or, for timing tests, the scripted in-process
// one), a tracking runner, usage analytics without a collection service (the
// events stay buffered, so they can be counted), private user defaults and
// virtual time.
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/AppStoreClient.h"
#include "AppStoreClient/AppStoreClientError.h"
#include "Platform/NetworkSession.h"
#include "support/FakeAppStore.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include "../../Shell/ShellTestSupport.h"
#include "../ViewTestSupport.h"

#include <QApplication>
#include <functional>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace KeywordViewTests {

class KeywordViewFixture : public ViewTest::ViewFixture {
protected:
    // `scripted`: the in-process App Store instead of the HTTP fake.
    explicit KeywordViewFixture(bool scripted = false) : m_scripted(scripted) {}

    void SetUp() override {
        ViewFixture::SetUp();
        QDir().mkpath(home.applicationFolder());
        storePath = QDir(home.applicationFolder()).filePath(QStringLiteral("Vemra.store"));
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(storePath, &error);
        ASSERT_TRUE(container) << error.message.toStdString();
        fake.setHandler(TestSupport::FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &) {
            QList<qint64> ids;
            for (qint64 i = 1; i <= 60; ++i)
                ids << 9000 + i;
            return TestSupport::HttpResponse::ok(TestSupport::FakeAppStore::searchPage(ids, 480));
        });
        if (m_scripted)
            appStore = scripted;
        else
            appStore = std::make_shared<AppStoreClient::AppStoreClient>(
                Platform::sharedNetworkSession(), 0, 0, 4, clock,
                AppStoreClient::AppStoreHosts{fake.searchHost(), fake.lookupHost()});
        runner = std::make_unique<Vemra::TrackingRunner>(context(), *appStore, notifications, defaults, clock);
        defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
        analytics = std::make_unique<Vemra::AnalyticsService>(std::nullopt, defaults, analyticsClock);
        environment.container = container.get();
        environment.appStore = appStore;
        environment.runner = runner.get();
        environment.analytics = analytics.get();
        environment.notifications = &notifications;
    }
    void TearDown() override {
        settle();
        runner.reset();
        analytics.reset();
        container.reset();
        QApplication::setPalette(Vemra::Appearance::widgetPalette(Vemra::ColorScheme::light));
        ViewFixture::TearDown();
    }

    Vemra::ModelContext &context() { return container->mainContext(); }

    Vemra::TrackedApp addApp(qint64 adamID, const QString &name, const QStringList &markets = {"us"}) {
        Vemra::TrackedApp app(adamID, name, "Dev", std::nullopt, std::nullopt, std::nullopt, {},
                              clock->now().addDays(-60), markets.first());
        app.setMarkets(markets);
        EXPECT_TRUE(StoreTest::insertSaved(context(), app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              bool paused = false) {
        Vemra::Keyword keyword(term, code, clock->now().addSecs(-86'400 * 30 + ++m_created), paused);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), keyword));
        return keyword;
    }
    void addCheck(const Vemra::Keyword &keyword, double daysAgo, std::optional<qint64> position) {
        Vemra::RankSnapshot snapshot(clock->now().addMSecs(-qint64(daysAgo * 86'400'000)), position, 480,
                                     std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), snapshot));
    }
    void addSuggestion(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us") {
        Vemra::KeywordSuggestion suggestion;
        suggestion.term = term;
        suggestion.storefrontCode = code;
        suggestion.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
    }

    // Lets the views take in what the store saved (they refresh once per turn of the event loop).
    static void applySaves() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // Runs the loop (and virtual time) until no tracking run is under way.
    void settle() {
        TestSupport::drainEvents();
        TestSupport::spinUntil([&] { return !runner || !runner->isRefreshing(); }, clock.get());
    }
    // The (term, storefront code) of every search the fake App Store answered.
    QStringList searches() const {
        QStringList result;
        for (const auto &request : fake.requests(TestSupport::FakeAppStore::Endpoint::searchPage)) {
            const QString front = request.header("X-Apple-Store-Front");
            result << request.queryValue("term") + "@" + (front.startsWith("143443") ? "de" : "us");
        }
        return result;
    }
    int bufferedEvents() const { return analytics->bufferedCount(); }

    // Builds the widget in light and in dark, shows it at `size`, checks that
    // it shows whole (ViewTest::laidOutWhole; only texts in `mayCut` may be
    // cut) and what `check` asks, and saves keywords-<name>-<light|dark>.png.
    template <class Make>
    void screenshots(const QString &name, QSize size, Make make, const std::function<void(QWidget &)> &check = {},
                     const QStringList &mayCut = {}) {
        for (auto scheme : {Vemra::ColorScheme::light, Vemra::ColorScheme::dark}) {
            Vemra::Appearance::shared().setSchemeOverride(scheme);
            QApplication::setPalette(Vemra::Appearance::widgetPalette(scheme));
            std::unique_ptr<QWidget> widget = make();
            showWindow(*widget, size);
            animations->advance(600);
            EXPECT_TRUE(ViewTest::laidOutWhole(*widget, mayCut)) << name.toStdString();
            if (check)
                check(*widget);
            ViewTest::saveScreenshot(
                *widget, QStringLiteral("keywords-%1-%2").arg(name, scheme == Vemra::ColorScheme::light ? "light" : "dark"),
                mayCut);
        }
        Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
        QApplication::setPalette(Vemra::Appearance::widgetPalette(Vemra::ColorScheme::light));
    }

    TestSupport::TempHome home;
    QTemporaryDir folder;
    QString storePath;
    std::unique_ptr<Vemra::ModelContainer> container;
    Platform::UserDefaults defaults{folder.filePath("defaults.ini")};
    Vemra::PerAppPreferences preferences{defaults};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::shared_ptr<Platform::VirtualClock> analyticsClock = std::make_shared<Platform::VirtualClock>();
    TestSupport::FakeAppStore fake;
    std::shared_ptr<TestSupport::FakeAppStoreSearching> scripted =
        std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    std::shared_ptr<AppStoreClient::AppStoreSearching> appStore;
    std::shared_ptr<ShellTests::SilentNotificationCenter> center =
        std::make_shared<ShellTests::SilentNotificationCenter>();
    Vemra::NotificationService notifications{center, defaults};
    std::unique_ptr<Vemra::TrackingRunner> runner;
    std::unique_ptr<Vemra::AnalyticsService> analytics;
    Vemra::VemraEnvironment environment;

private:
    bool m_scripted;
    int m_created = 0;
};

} // namespace KeywordViewTests
