// The settings views behind the settings window's seam.
#include "Vemra/Views/Settings/SettingsView.h"

#include "Vemra/Views/Settings/AssistantSettings.h"
#include "Vemra/Views/Settings/AssistantSettingsView.h"
#include "Vemra/Views/Settings/DataSettingsView.h"
#include "Vemra/Views/Settings/GeneralSettingsView.h"

#include "../Insights/InsightsWorld.h"
#include "../ViewTestSupport.h"

using namespace Vemra;

namespace {
// The world supplies the container, the task runner and the notification service that each tab is
// built from.
class SettingsViewTest : public ViewTest::ViewFixture {
protected:
    InsightsTest::World world;
};
} // namespace

TEST_F(SettingsViewTest, EachTabOfTheWindowGetsItsView) {
    // Only container, runner and notifications are set; every other field of the environment keeps
    // its default.
    VemraEnvironment environment;
    environment.container = world.container.get();
    environment.runner = world.runner.get();
    environment.notifications = &world.notifications;
    // The test takes each tab's widget into a unique_ptr, so it is deleted when the test ends.
    std::unique_ptr<QWidget> general(SettingsView::makeTab(SettingsTab::general, environment));
    std::unique_ptr<QWidget> data(SettingsView::makeTab(SettingsTab::data, environment));
    std::unique_ptr<QWidget> assistants(SettingsView::makeTab(SettingsTab::assistants, environment));
    EXPECT_NE(qobject_cast<GeneralSettingsView *>(general.get()), nullptr);
    EXPECT_NE(qobject_cast<DataSettingsView *>(data.get()), nullptr);
    auto *assistantView = qobject_cast<AssistantSettingsView *>(assistants.get());
    // ASSERT ends the test if the cast fails, so model() is never called through a null pointer.
    ASSERT_NE(assistantView, nullptr);
    // Without a server (none handed over) the tab reads as off.
    EXPECT_EQ(assistantView->model().status(), AssistantStatus::off);
}
