#pragma once
// The main window's content over the keyword views' world (an on-disk store,
// the scripted App Store, a runner, analytics that buffer, private defaults,
// virtual time), with factories of the other areas' sheets that only record
// how they were asked for. The view gets `viewFactories` (none at first).
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Main/MainView.h"

#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "../Keywords/KeywordViewFixture.h"

#include <QDialog>
#include <QTest>

namespace MainViewTests {

class MainViewFixture : public KeywordViewTests::KeywordViewFixture {
protected:
    MainViewFixture() : KeywordViewFixture(true) {}

    void SetUp() override {
        KeywordViewFixture::SetUp();
        environment.storeState = &storeState;
        defaults.setValue(Vemra::AnalyticsSettingsKeys::promptShown, true);
        defaults.setValue(Vemra::ViewSettingsKeys::onboardingCompleted, true);
    }
    void TearDown() override {
        view.reset();
        KeywordViewFixture::TearDown();
    }

    // Builds the view and shows it at the window's default size.
    Vemra::MainView &makeView(QSize size = {1040, 680 - 28}) {
        view = std::make_unique<Vemra::MainView>(environment, viewFactories, defaults, clock, nullptr);
        showWindow(*view, size);
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), 2000));
        animations->advance(600);
        return *view;
    }
    Vemra::MainViewModel &model() { return view->model(); }

    // Runs the loop and the animations for `ms`.
    void pass(int ms = 400) {
        TestSupport::drainEvents();
        animations->advance(ms);
        TestSupport::drainEvents();
    }

    void removeApp(const Vemra::TrackedApp &app) {
        auto writer = context().writer();
        ASSERT_TRUE(writer.remove(app));
        ASSERT_TRUE(writer.save());
    }

    // A discovery sheet factory that records the storefront it was opened in.
    void recordDiscoverySheets() {
        viewFactories.discoverySheet = [this](const Vemra::VemraEnvironment &, Vemra::PersistentID appID,
                                              const AppStoreClient::Storefront &storefront,
                                              std::function<void()> onTracked, QWidget *parent) {
            discoveryOpenedFor.append({appID, storefront.code()});
            trackedCallback = std::move(onTracked);
            return new QDialog(parent);
        };
    }

    Vemra::StoreState storeState{false};
    Vemra::ViewFactories viewFactories;
    std::unique_ptr<Vemra::MainView> view;
    QList<std::pair<Vemra::PersistentID, QString>> discoveryOpenedFor;
    std::function<void()> trackedCallback;
};

} // namespace MainViewTests
