// The first-run sheet from an empty store to tracked keywords, with the real
// App Store client against the fake App Store on 127.0.0.1, the real
// discovery service and tracking runner, and an on-disk store.
#include "Vemra/Views/Onboarding/OnboardingAppStep.h"
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"
#include "Vemra/Views/Onboarding/OnboardingMarketStep.h"
#include "Vemra/Views/Onboarding/OnboardingView.h"

#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "AppStoreClient/AppStoreClient.h"
#include "Platform/NetworkSession.h"
#include "support/FakeAppStore.h"

#include "OnboardingFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;
using Endpoint = TestSupport::FakeAppStore::Endpoint;
using TestSupport::FakeAppStore;
using TestSupport::HttpResponse;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

class OnboardingEndToEnd : public OnboardingTest::OnboardingFixture {
protected:
    // The same one-result listing answers both the search and the lookup endpoint, so a typed
    // query and a pasted link both lead to adamID 555000; the search page puts 555000 between two
    // other ids.
    void SetUp() override {
        OnboardingFixture::SetUp();
        const QByteArray listing = FakeAppStore::resultsAnswer({{555000, "Film Camera"}});
        fake.setBody(Endpoint::appSearch, listing);
        fake.setBody(Endpoint::lookup, listing);
        fake.setBody(Endpoint::searchPage, FakeAppStore::searchPage({11, 555000, 12}));
        // Only terms starting with "film" get hints; any other term gets an empty list, so
        // suggestions can come only from "film" queries.
        fake.setHandler(Endpoint::hints, [](const TestSupport::RecordedRequest &request) {
            const QString term = request.queryValue("term");
            const QStringList hints = term.startsWith("film") ? QStringList{"film camera", "film camera app", "film look"}
                                                              : QStringList{};
            return HttpResponse::ok(FakeAppStore::hintsAnswer(hints), "text/xml");
        });
        // The real client runs on the fixture's virtual clock and sends both search and lookup
        // requests to the fake server's hosts.
        client = std::make_shared<AppStoreClient::AppStoreClient>(
            Platform::sharedNetworkSession(), 0.04, 3, 8, clock,
            AppStoreClient::AppStoreHosts{fake.searchHost(), fake.lookupHost()});
        // The runner and the discovery service are built over the real client, and discovery's
        // first check goes through this runner, so a new keyword's first rank check reaches the
        // fake's search page.
        realRunner = std::make_unique<TrackingRunner>(context(), *client, notifications, defaults, clock);
        realDiscovery = std::make_unique<DiscoveryService>(context(), client, client, clock);
        realDiscovery->setAnalytics(&analytics.service());
        realDiscovery->setFirstCheck(KeywordTracker::checksBy(*realRunner));
    }
    void TearDown() override {
        // Discovery is released before the runner because its first-check hook was built from the
        // runner; both go before the base teardown, since both were built on its context.
        realDiscovery.reset();
        realRunner.reset();
        OnboardingFixture::TearDown();
    }
    // Starts from the fixture's services and swaps in only the real App Store client, runner and
    // discovery; context, analytics, notifications, defaults, clock and login item stay the
    // fixture's.
    OnboardingServices services() {
        OnboardingServices services = onboardingServices();
        services.appStore = client;
        services.runner = realRunner.get();
        services.discovery = realDiscovery.get();
        return services;
    }
    // Runs the event loop on virtual time until `condition` holds.
    void waitUntil(const std::function<bool()> &condition) {
        // Polls every 0.05 virtual seconds, at most 4000 times (200 virtual seconds), and stops as
        // soon as the condition holds.
        auto wait = [](std::shared_ptr<Platform::VirtualClock> clock, std::function<bool()> done) -> QCoro::Task<void> {
            for (int i = 0; i < 4000 && !done(); ++i)
                co_await clock->sleep(0.05);
        };
        TestSupport::runVirtual(*clock, wait(clock, condition));
        // Fails if the polling ran out first; as a fatal assertion, it returns from this helper
        // only.
        ASSERT_TRUE(condition());
    }
    // Types into the app step and chooses the first hit.
    void chooseApp(OnboardingView &sheet, const QString &text) {
        // The sheet must be showing the app step; otherwise the cast gives null and the assertion
        // fails.
        auto *step = qobject_cast<OnboardingAppStep *>(sheet.stepWidget());
        ASSERT_TRUE(step);
        step->queryField()->setText(text);
        // Waits until rows exist and the search has stopped loading, so the click lands on the
        // final result list rather than a stale one.
        waitUntil([&] { return !step->resultRows().isEmpty() && !step->search().isLoading(); });
        QTest::mouseClick(step->resultRows()[0]->actionButton(), Qt::LeftButton);
        // Lets the queued reactions to the pick run, such as the store save and the step change.
        QCoreApplication::processEvents();
    }
    // Drops the per-check, discovery and refresh events and keeps the ones the flow itself sends,
    // in send order.
    QStringList sentNames() {
        QStringList names = analytics.sentNames();
        names.removeAll("keyword_checked");
        names.removeAll("discovery_completed");
        names.removeAll("refresh_completed");
        return names;
    }

    FakeAppStore fake;
    std::shared_ptr<AppStoreClient::AppStoreClient> client;
    std::unique_ptr<TrackingRunner> realRunner;
    std::unique_ptr<DiscoveryService> realDiscovery;
};

} // namespace

TEST_F(OnboardingEndToEnd, FromAnEmptyStoreToTrackedKeywords) {
    OnboardingView sheet(services());
    QSignalSpy finished(&sheet, &OnboardingView::onboardingFinished);
    sheet.open();
    // The market is "us" at pick time, so the new app is stored in "us" and its app_added event
    // reports "us", even though "gb" is chosen later.
    sheet.flow().setMarket(*Storefronts::storefront("us"));

    chooseApp(sheet, "film");
    ASSERT_EQ(fake.requests(Endpoint::appSearch).size(), 1);
    EXPECT_EQ(fake.requests(Endpoint::appSearch)[0].queryValue("term"), "film");
    ASSERT_EQ(sheet.flow().step(), OnboardingStep::market);
    const auto app = StoreTest::read(context().trackedApp(555000));
    ASSERT_TRUE(app);

    auto *market = qobject_cast<OnboardingMarketStep *>(sheet.stepWidget());
    const auto entries = StorefrontPicker::entries({});
    // Emitting activated with the index of "gb" in the picker's entries acts like the user
    // choosing "gb" from the menu.
    emit market->picker()->menu()->activated(
        int(entries.indexOf(std::optional<Storefront>(*Storefronts::storefront("gb")))));
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_EQ(sheet.flow().step(), OnboardingStep::keywords);

    // The forced discovery of the new market fills the list while the step is up.
    auto *keywords = qobject_cast<OnboardingKeywordsStep *>(sheet.stepWidget());
    ASSERT_TRUE(keywords);
    // Runs the forced discovery for "gb" to completion on virtual time, with the keywords step
    // already shown, so the list must fill in place.
    TestSupport::runVirtual(*clock, realDiscovery->queue().enqueue(DiscoveryRequest{app->persistentID, "gb", true, std::nullopt}));
    QCoreApplication::processEvents();
    EXPECT_EQ(realDiscovery->lastError(), std::nullopt);
    ASSERT_TRUE(keywords->showsList());
    const QSet<QString> preselected = sheet.flow().selectedTerms();
    EXPECT_TRUE(preselected.contains("film camera"));
    // The preselection must include "film camera" and holds at most three terms.
    EXPECT_LE(preselected.size(), 3);
    for (const auto &row : keywords->listModel().rows())
        EXPECT_EQ(row.storefrontCode, "gb");
    // Tick one more and add one of the user's own.
    QSet<QString> ticked = preselected;
    ticked.insert("film look");
    sheet.flow().setSelectedTerms(ticked);
    // A typed term is added on Return and ticked in lowercase, so the selection becomes the
    // preselection plus "film look" and "darkroom tools".
    keywords->queryField()->setText("Darkroom Tools");
    QTest::keyClick(keywords->queryField(), Qt::Key_Return);
    ticked.insert("darkroom tools");
    EXPECT_EQ(sheet.flow().selectedTerms(), ticked);

    // Clearing the recorded requests makes the search-page count below cover only the first checks
    // started by "Start tracking".
    fake.clearRequests();
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_EQ(sheet.flow().step(), OnboardingStep::permissions);
    QStringList tracked;
    // The store must hold exactly the ticked terms under "gb", nothing more and nothing missing.
    for (const auto &keyword : StoreTest::read(context().keywords(app->persistentID, "gb")))
        tracked << keyword.term;
    tracked.sort();
    QStringList expected = ticked.values();
    expected.sort();
    EXPECT_EQ(tracked, expected);
    // Their first rank check asks the search page of each new term once.
    waitUntil([&] { return fake.requests(Endpoint::searchPage).size() >= expected.size(); });
    waitUntil([&] { return !realRunner->isRefreshing(); });
    EXPECT_EQ(fake.requests(Endpoint::searchPage).size(), expected.size());
    for (const auto &keyword : StoreTest::read(context().keywords(app->persistentID, "gb")))
        EXPECT_TRUE(StoreTest::read(context().latestSnapshot(keyword.persistentID)).has_value()) << keyword.term.toStdString();

    // "Done" on the permissions step finishes the sheet with the picked app, hides it and records
    // the completion flag.
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<std::optional<TrackedApp>>()->adamID, 555000);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(defaults.storedBool(ViewSettingsKeys::onboardingCompleted), true);
    EXPECT_EQ(sentNames(), (QStringList{"app_added", "keywords_added", "onboarding_finished"}));
    const auto events = analytics.sent();
    for (const auto &event : events) {
        if (event.name == "app_added") {
            // The event was sent at pick time, before the market changed to "gb".
            EXPECT_EQ(event.params["market"], "us");
            EXPECT_EQ(event.params["source"], "onboarding");
        } else if (event.name == "keywords_added") {
            EXPECT_EQ(event.params["count"], int(expected.size()));
            EXPECT_EQ(event.params["source"], "onboarding");
        } else if (event.name == "onboarding_finished") {
            EXPECT_EQ(event.params["completed"], true);
            EXPECT_EQ(event.params["step"], "permissions");
            EXPECT_EQ(event.params["has_app"], true);
        }
    }
}

// A store link for 555000 goes to lookup by id and never to search, and the app is stored under
// the flow's market "de".
TEST_F(OnboardingEndToEnd, APastedLinkIsLookedUpAndPicked) {
    OnboardingView sheet(services());
    sheet.open();
    sheet.flow().setMarket(*Storefronts::storefront("de"));
    chooseApp(sheet, "https://apps.apple.com/de/app/film-camera/id555000");
    EXPECT_TRUE(fake.requests(Endpoint::appSearch).isEmpty());
    ASSERT_EQ(fake.requests(Endpoint::lookup).size(), 1);
    EXPECT_EQ(fake.requests(Endpoint::lookup)[0].queryValue("id"), "555000");
    EXPECT_EQ(sheet.flow().step(), OnboardingStep::market);
    EXPECT_EQ(StoreTest::read(context().trackedApp(555000))->storefrontCodes, QStringList{"de"});
}
