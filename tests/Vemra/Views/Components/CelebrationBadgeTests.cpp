/*
 * Checks the celebration badge: a still, complete badge with reduce motion or when not animated;
 * otherwise an entrance timeline of scale, ring and tick, followed by a burst after a wait. The
 * wait runs on the fixture's virtual clock and the entrance on the animation driver, so the test
 * advances each separately. The last test checks the pure geometry and keyframes: particle
 * positions, burst opacity and travel, the tick path and trimming it.
 */
#include "Vemra/Views/Components/CelebrationBadge.h"

#include "../ViewTestSupport.h"

using namespace Vemra;

namespace {

class CelebrationBadgeTest : public ViewTest::ViewFixture {
protected:
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
};

} // namespace

TEST_F(CelebrationBadgeTest, WithReduceMotionTheBadgeIsCompleteAndStill) {
    Appearance::shared().setReduceMotionOverride(true);
    CelebrationBadge badge(false, clock);
    showWindow(badge);
    EXPECT_EQ(badge.size(), QSize(128, 128));
    // A complete ring and tick at full scale are drawn from the start.
    EXPECT_EQ(badge.ringProgress(), 1);
    EXPECT_EQ(badge.checkProgress(), 1);
    EXPECT_EQ(badge.scale(), 1.0);
    clock->advance(1);
    animations->advance(600);
    EXPECT_EQ(badge.burstTrigger(), 0);
    // No wait is pending on the clock, and none fired a burst.
    EXPECT_EQ(clock->sleeperCount(), 0);
    // The full ring: Brass at the top, the bottom and both sides.
    const QColor brass = Palette::color(PaletteRole::Brass);
    // Points 36 pixels above, below, left and right of the centre at (64, 64) lie on the ring.
    for (QPoint at : {QPoint(64, 28), QPoint(64, 100), QPoint(28, 64), QPoint(100, 64)})
        EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(badge, at), brass, 40)) << at.x() << "," << at.y();
}

// Nothing would ever complete a badge that does not animate: it starts complete
// also when reduce motion is off.
TEST_F(CelebrationBadgeTest, ABadgeThatDoesNotAnimateStartsComplete) {
    CelebrationBadge badge(false, clock);
    showWindow(badge);
    EXPECT_EQ(badge.ringProgress(), 1);
    EXPECT_EQ(badge.checkProgress(), 1);
    EXPECT_EQ(badge.scale(), 1.0);
    EXPECT_EQ(clock->sleeperCount(), 0);
}

TEST_F(CelebrationBadgeTest, EntranceTimelineAndABurstOnEveryAppearance) {
    CelebrationBadge badge(true, clock);
    // Before it is shown, the animated badge starts at 0.8 scale with no ring.
    EXPECT_EQ(badge.scale(), 0.8);
    EXPECT_EQ(badge.ringProgress(), 0);
    showWindow(badge);
    animations->advance(150);
    EXPECT_GT(badge.ringProgress(), 0.5);
    // At 150 ms the ring is past half while the tick has not started. By 250 ms the tick has
    // begun.
    EXPECT_EQ(badge.checkProgress(), 0);   // the tick waits 0.18 s
    animations->advance(100);
    EXPECT_GT(badge.checkProgress(), 0);
    EXPECT_EQ(badge.burstTrigger(), 0);
    clock->advance(0.25);
    // The burst fires once 0.25 s have passed on the virtual clock, not on the animation driver.
    EXPECT_EQ(badge.burstTrigger(), 1);
    animations->advance(75);
    // 75 ms into the burst is its opacity peak.
    EXPECT_NEAR(badge.burst().opacity, 1.0, 0.15);
    animations->advance(600);
    EXPECT_EQ(badge.ringProgress(), 1);
    EXPECT_EQ(badge.checkProgress(), 1);
    EXPECT_DOUBLE_EQ(badge.scale(), 1.0);
    EXPECT_EQ(badge.burst().opacity, 0);   // the burst ends invisible

    // Hidden before the wait ends: the burst still plays (once); shown again: once more.
    badge.hide();
    badge.show();
    badge.hide();
    QCoreApplication::processEvents();
    clock->advance(0.01);
    EXPECT_EQ(badge.burstTrigger(), 2);
    badge.show();
    clock->advance(0.25);
    EXPECT_EQ(badge.burstTrigger(), 3);
}

TEST(CelebrationBadge, ParticlesTickAndBurstKeyframes) {
    // Particle 0 at travel 0 sits 40 pixels straight up from the centre.
    const QPointF first = CelebrationBadge::particleCenter(0, 0);
    EXPECT_NEAR(first.x(), 0, 1e-9);
    EXPECT_NEAR(first.y(), -40, 1e-9);
    // Travel 16 moves the particle out to a radius of 40 + 16 = 56. At 30° this gives x = 56 · sin
    // 30° = 28 and y = −56 · cos 30°.
    const QPointF second = CelebrationBadge::particleCenter(1, 16);   // 30° clockwise, at radius 56
    EXPECT_NEAR(second.x(), 28, 1e-9);
    EXPECT_NEAR(second.y(), -56 * std::sqrt(3.0) / 2, 1e-9);

    EXPECT_EQ(CelebrationBadge::burstAt(0).opacity, 0);
    EXPECT_NEAR(CelebrationBadge::burstAt(75).opacity, 1, 1e-9);
    // Opacity rises from 0 to 1 at 75 ms and then falls linearly to 0 at 300 ms. So 187.5 ms,
    // halfway down, gives 0.5. Travel reaches 16 at 300 ms.
    EXPECT_NEAR(CelebrationBadge::burstAt(187.5).opacity, 0.5, 1e-9);
    EXPECT_EQ(CelebrationBadge::burstAt(300).opacity, 0);
    EXPECT_NEAR(CelebrationBadge::burstAt(300).travel, 16, 1e-9);

    // In a 100 × 100 box the tick is one polyline through three points, given as fractions of the
    // box.
    const QPainterPath tick = CheckmarkShape::path(QRectF(0, 0, 100, 100));
    ASSERT_EQ(tick.elementCount(), 3);
    EXPECT_EQ(QPointF(tick.elementAt(0)), QPointF(5, 55));
    EXPECT_EQ(QPointF(tick.elementAt(1)), QPointF(38, 85));
    EXPECT_EQ(QPointF(tick.elementAt(2)), QPointF(95, 18));
    // Trimming to 0.5 keeps half the path's length; trimming to 0 leaves nothing.
    const QPainterPath half = trimmedPath(tick, 0.5);
    EXPECT_NEAR(half.length(), tick.length() / 2, 1e-6);
    EXPECT_TRUE(trimmedPath(tick, 0).isEmpty());
}
