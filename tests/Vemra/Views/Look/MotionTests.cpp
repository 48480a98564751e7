/*
 * Tests that the shared motions are built as eased curves or as springs depending on the
 * reduce-motion setting at the moment each is asked for, and that the environment variable feeds
 * that setting. It also checks that the spring curves overshoot only slightly before they settle.
 */
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"

#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// Forces the shared appearance's reduce-motion answer for one scope and clears the override on
// destruction, so later tests see it unforced.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { Appearance::shared().setReduceMotionOverride(on); }
    ~ReduceMotion() { Appearance::shared().setReduceMotionOverride(std::nullopt); }
};

} // namespace

TEST(Motion, SharedMotionsFollowReduceMotionAtTheMomentTheyAreBuilt) {
    {
        ReduceMotion on(true);
        EXPECT_EQ(standardMotion(), Motion::easeInOut(180));
        EXPECT_EQ(emphasizedMotion(), Motion::easeInOut(250));
        for (int index : {0, 3, 5})
            EXPECT_EQ(staggeredEntryAnimation(index), Motion::easeOut(250));
        EXPECT_EQ(Transition::banner().scaleFrom, 1.0);
    }
    ReduceMotion off(false);   // switched while running: the next motion changes
    EXPECT_EQ(standardMotion(), Motion::spring(0.25, 0.85));
    EXPECT_EQ(emphasizedMotion(), Motion::spring(0.35, 0.8));
    EXPECT_EQ(staggeredEntryAnimation(0), Motion::spring(0.25, 0.85));
    // Entry n waits n times 80 ms here: index 3 gives 240 and index 5 gives 400.
    EXPECT_EQ(staggeredEntryAnimation(3).delayMs, 240);
    EXPECT_EQ(staggeredEntryAnimation(5), Motion::spring(0.25, 0.85).delayed(400));
    EXPECT_EQ(Transition::banner().scaleFrom, 0.98);
}

TEST(Motion, ReduceMotionFromTheEnvironment) {
    qputenv("VEMRA_REDUCE_MOTION", "1");
    EXPECT_EQ(standardMotion(), Motion::easeInOut(180));
    qunsetenv("VEMRA_REDUCE_MOTION");
    EXPECT_EQ(standardMotion().kind, Motion::Kind::spring);
}

TEST(Motion, SpringsSettleOnTheirTargetAfterASmallOvershoot) {
    for (const Motion &spring : {Motion::spring(0.25, 0.85), Motion::spring(0.35, 0.8)}) {
        const QEasingCurve curve = spring.curve();
        EXPECT_EQ(curve.valueForProgress(0), 0);
        EXPECT_EQ(curve.valueForProgress(1), 1);
        // Sampling 101 points from 0 to 1 finds the peak, which must pass 1 but stay under 1.03.
        double peak = 0;
        for (int i = 0; i <= 100; ++i)
            peak = std::max(peak, curve.valueForProgress(i / 100.0));
        EXPECT_GT(peak, 1.0);
        EXPECT_LT(peak, 1.03);
        EXPECT_NEAR(curve.valueForProgress(0.5), 1.0, 0.05);
        EXPECT_GT(spring.durationMs, 250);
        EXPECT_LT(spring.durationMs, 600);
    }
    // Critically damped: no overshoot at all.
    for (double t = 0; t < 2; t += 0.01)
        EXPECT_LE(springValue(t, 0.3, 1.0), 1.0);
}
