/*
 * Checks the banner that asks whether to share anonymous usage counts: its texts, that each button
 * runs its own callback once per click, its layout and background, and its entrance transition.
 * Clicks and pixels are checked on a shown window, while the transition is read straight from
 * fresh banners with reduce motion forced on and off.
 */
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QAbstractButton>
#include <QTest>

using namespace Vemra;

namespace {

class AnalyticsPromptBannerTest : public ViewTest::ViewFixture {};

} // namespace

TEST_F(AnalyticsPromptBannerTest, AsksOnceAndReportsEachAnswerOnce) {
    int shared = 0, declined = 0;
    // The two callbacks only count calls, so the test can check that each click reaches exactly
    // one of them.
    AnalyticsPromptBanner banner([&] { ++shared; }, [&] { ++declined; });
    showWindow(banner, QSize(900, 50));
    EXPECT_EQ(ViewTest::child<TextLabel>(banner, "question")->text(), "Help improve Vemra?");
    EXPECT_EQ(ViewTest::child<TextLabel>(banner, "detail")->text(),
              "Share anonymous usage counts. No keywords, no app names.");
    EXPECT_EQ(banner.shareButton()->text(), "Share");
    EXPECT_EQ(banner.declineButton()->text(), "No thanks");
    QTest::mouseClick(banner.shareButton(), Qt::LeftButton);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(declined, 0);
    QTest::mouseClick(banner.declineButton(), Qt::LeftButton);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(declined, 1);
    // The buttons sit at the trailing edge.
    EXPECT_EQ(banner.declineButton()->geometry().right(), banner.width() - 1 - 12);
    // The background near the corner is AccentSoft blended over Base at half strength.
    EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(banner, {2, 2}),
                                    ViewTest::blend(Palette::color(PaletteRole::Base),
                                                    Palette::color(PaletteRole::AccentSoft), 0.5)));
}

TEST_F(AnalyticsPromptBannerTest, EvenNarrowTheTextsKeepTheirDistanceFromShare) {
    AnalyticsPromptBanner banner({}, {});
    showWindow(banner, QSize(420, 60));
    // Uses the height for width when the banner reports one (a positive value), otherwise the size
    // hint's height. The narrow width then gets the wrapped height it needs.
    banner.resize(420, banner.heightForWidth(420) > 0 ? banner.heightForWidth(420) : banner.sizeHint().height());
    QCoreApplication::processEvents();
    const QWidget *detail = ViewTest::child<TextLabel>(banner, "detail");
    const QWidget *question = ViewTest::child<TextLabel>(banner, "question");
    const int textsRight = std::max(detail->geometry().right(), question->geometry().right());
    // At 420 pixels wide, the Share button must still start at least 8 pixels right of the wider
    // of the two texts.
    EXPECT_GE(banner.shareButton()->geometry().left() - textsRight, 8);
}

TEST_F(AnalyticsPromptBannerTest, FadesOnlyWithReduceMotion) {
    Appearance::shared().setReduceMotionOverride(true);
    // With reduce motion the transition does not scale (scaleFrom 1.0); without it, the banner
    // grows from 0.98.
    EXPECT_EQ(AnalyticsPromptBanner({}, {}).transition().scaleFrom, 1.0);
    Appearance::shared().setReduceMotionOverride(false);
    EXPECT_EQ(AnalyticsPromptBanner({}, {}).transition().scaleFrom, 0.98);
}
