#pragma once
// The first-run sheet over real services: an on-disk store in a temporary
// folder, the tracking runner, the discovery service, a scripted App Store,
// analytics whose sent events can be read, a notification center the test
// scripts, a login item in memory, private user defaults and virtual time.
#include "Vemra/Views/Onboarding/OnboardingServices.h"

#include "Vemra/Discovery/DiscoveryService.h"

#include "../Apps/AppsFixture.h"

namespace OnboardingTest {

// A notification center that answers what the test set.
class ScriptedNotificationCenter : public Vemra::NotificationCenter {
public:
    Vemra::NotificationAuthorizationStatus status = Vemra::NotificationAuthorizationStatus::authorized;
    bool grants = true;
    int requests = 0;

    QCoro::Task<Vemra::NotificationAuthorizationStatus> authorizationStatus() override { co_return status; }
    QCoro::Task<bool> requestAuthorization() override {
        ++requests;
        co_return grants;
    }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

// The login item as a flag; changes can be made to fail.
struct FakeLoginItem {
    bool enabled = false;
    bool fails = false;
    QList<bool> changes;

    Vemra::GeneralSettings::LoginItemAccess access() {
        return {[this] { return enabled; },
                [this](bool wanted) {
                    changes << wanted;
                    if (fails)
                        return false;
                    enabled = wanted;
                    return true;
                },
                [this] { return enabled ? QStringLiteral("Enabled") : QStringLiteral("Off"); }};
    }
};

class OnboardingFixture : public AppsViewTest::AppsFixture {
protected:
    void SetUp() override {
        AppsFixture::SetUp();
        discovery = std::make_unique<Vemra::DiscoveryService>(context(), appStore, appStore, clock);
        discovery->setAnalytics(&analytics.service());
        discovery->setFirstCheck(Vemra::KeywordTracker::checksBy(*runner));
    }
    void TearDown() override {
        discovery.reset();
        AppsFixture::TearDown();
    }

    Vemra::OnboardingServices onboardingServices() {
        Vemra::OnboardingServices services;
        services.context = &context();
        services.runner = runner.get();
        services.appStore = appStore;
        services.discovery = discovery.get();
        services.analytics = &analytics.service();
        services.notifications = &scriptedNotifications;
        services.defaults = &defaults;
        services.clock = clock;
        services.loginItem = loginItem.access();
        return services;
    }

    // Lets the views take in what the store saved (they follow it once per turn of the event loop).
    static void applySaves() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    // Lets timers on the virtual clock and queued work run.
    void settle(double seconds = 0.3) {
        clock->advance(seconds);
        Platform::VirtualClock::drainEvents();
        QCoreApplication::processEvents();
    }

    Vemra::KeywordSuggestion suggest(const Vemra::TrackedApp &app, const QString &term, double score,
                                     QStringList sources = {"autocomplete"}, const QString &code = "us",
                                     bool dismissed = false) {
        Vemra::KeywordSuggestion suggestion(term, code, std::move(sources), std::nullopt, score, clock->now(), dismissed,
                                            false);
        suggestion.appID = app.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }

    std::shared_ptr<OnboardingTest::ScriptedNotificationCenter> center =
        std::make_shared<OnboardingTest::ScriptedNotificationCenter>();
    Vemra::NotificationService scriptedNotifications{center, defaults};
    FakeLoginItem loginItem;
    std::unique_ptr<Vemra::DiscoveryService> discovery;
};

} // namespace OnboardingTest
