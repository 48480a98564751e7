// The settings window's content: three tabs in their order, in a fixed frame.
#include "Vemra/Views/Settings/SettingsView.h"

#include "Vemra/Shell/VemraEnvironment.h"

#include "../Insights/InsightsWorld.h"
#include "../ViewTestSupport.h"

#include <QTabWidget>

using namespace Vemra;

namespace {
class SettingsViewTest : public ViewTest::ViewFixture {
protected:
    InsightsTest::World world;
};
} // namespace

TEST_F(SettingsViewTest, ThreeTabsGeneralFirstInAFixedFrame) {
    VemraEnvironment environment;
    environment.container = world.container.get();
    environment.runner = world.runner.get();
    environment.notifications = &world.notifications;
    SettingsView view(environment);
    showWindow(view);
    EXPECT_EQ(view.size(), QSize(460, 640));
    QStringList labels;
    for (int i = 0; i < view.tabs()->count(); ++i) {
        labels << view.tabs()->tabText(i);
        EXPECT_FALSE(view.tabs()->tabIcon(i).isNull());
    }
    EXPECT_EQ(labels, (QStringList{"General", "Data", "Assistants"}));
    EXPECT_EQ(view.tabs()->currentIndex(), 0);
    EXPECT_EQ(view.tabs()->widget(1)->objectName(), "settings.data");
}
