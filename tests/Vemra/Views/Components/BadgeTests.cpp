/*
 * Checks the small badge widgets: PillBadge colours per tone and its size, MetricBar's text,
 * spinner, fill and animation, RankDelta's symbol, number, colour and spoken name, and
 * StorefrontLabel's code, names and flag. Most cases are tables run through the pure accessors,
 * followed by a few pixel checks on shown widgets. Animations are stepped through the fixture's
 * animation driver, so timings are exact.
 */
#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

using namespace Vemra;
using ViewTest::colorNear;
using ViewTest::pixel;

namespace {

class BadgeTest : public ViewTest::ViewFixture {};

} // namespace

TEST_F(BadgeTest, PillBadgeTones) {
    struct Case { PillBadge::Tone tone; PaletteRole fill; PaletteRole text; };
    // Only the accent tone uses dark Ink text on its soft fill; every other tone puts Surface text
    // on a strong fill.
    const Case cases[] = {{PillBadge::Tone::neutral, PaletteRole::Muted, PaletteRole::Surface},
                          {PillBadge::Tone::accent, PaletteRole::AccentSoft, PaletteRole::Ink},
                          {PillBadge::Tone::success, PaletteRole::Success, PaletteRole::Surface},
                          {PillBadge::Tone::warning, PaletteRole::Warning, PaletteRole::Surface},
                          {PillBadge::Tone::danger, PaletteRole::Danger, PaletteRole::Surface}};
    for (const Case &c : cases) {
        EXPECT_EQ(PillBadge::color(c.tone), c.fill);
        EXPECT_EQ(PillBadge::textColor(c.tone), c.text);
        PillBadge badge("autocomplete", c.tone);
        showWindow(badge);
        // Inside the capsule, left of the text: the tone's fill; on the edge: the Border outline over it.
        EXPECT_TRUE(colorNear(pixel(badge, {6, badge.height() / 2}), Palette::color(c.fill)));
        // At the top edge the Border outline is drawn over the fill, blended 0.8 toward Border,
        // within a tolerance of 4.
        EXPECT_TRUE(colorNear(pixel(badge, {badge.width() / 2, 0}),
                              ViewTest::blend(Palette::color(c.fill), Palette::color(PaletteRole::Border), 0.8), 4));
    }
    const QFontMetrics metrics(TypeScale::inter(11, QFont::DemiBold));
    PillBadge badge("title", PillBadge::Tone::accent);
    // The size is the text's advance plus 16 and its height plus 8, in DemiBold 11.
    EXPECT_EQ(badge.sizeHint(), QSize(metrics.horizontalAdvance("title") + 16, metrics.height() + 8));
}

TEST_F(BadgeTest, MetricBarStates) {
    struct Case { std::optional<int> value; bool loading; const char *number; bool spinner; double fill; const char *spoken; };
    // The fill is clamped to 0…1 (150 gives 1.0, −5 gives 0.0), while the number and the spoken
    // text keep the raw value. A missing value shows a spinner with no number while loading, and a
    // dash otherwise.
    const Case cases[] = {
        {0, false, "0", false, 0.0, "0 of 100"},
        {40, true, "40", false, 0.4, "40 of 100"},
        {150, false, "150", false, 1.0, "150 of 100"},
        {-5, false, "-5", false, 0.0, "-5 of 100"},
        {std::nullopt, true, "", true, 0.0, "Not estimated yet"},
        {std::nullopt, false, "\u2014", false, 0.0, "Not estimated yet"},
    };
    for (const Case &c : cases) {
        MetricBar bar(c.value, PaletteRole::Success, 60, c.loading);
        EXPECT_EQ(bar.numberText(), QString::fromUtf8(c.number));
        EXPECT_EQ(bar.showsSpinner(), c.spinner);
        EXPECT_DOUBLE_EQ(bar.fillFraction(), c.fill);
        EXPECT_EQ(bar.accessibleName(), c.spoken);
    }
    MetricBar bar(std::nullopt, PaletteRole::Success, 60, false);
    showWindow(bar);
    // The 60 passed in is the track's length. The bar's width is 94, and the pixel checks below
    // place the track from x = 34.
    EXPECT_EQ(bar.size(), QSize(94, bar.height()));
    // The track is empty beside the dash: Muted at 25 % everywhere along it.
    const QColor track = ViewTest::blend(Palette::color(PaletteRole::Base), Palette::color(PaletteRole::Muted), 0.25);
    EXPECT_TRUE(colorNear(pixel(bar, {34 + 30, bar.height() / 2}), track));
    // A value of 80 fills 0.8 × 60 = 48 pixels of the track. So x = 34 + 30 lies on the fill and x
    // = 34 + 55 on the empty track.
    bar.setValue(80);
    animations->advance(600);
    EXPECT_DOUBLE_EQ(bar.fillFraction(), 0.8);
    EXPECT_TRUE(colorNear(pixel(bar, {34 + 30, bar.height() / 2}), Palette::color(PaletteRole::Success)));
    EXPECT_TRUE(colorNear(pixel(bar, {34 + 55, bar.height() / 2}), track));
}

TEST_F(BadgeTest, MetricBarMovesWithTheStandardMotion) {
    MetricBar bar(20, PaletteRole::Brass, 60, false);
    showWindow(bar);
    bar.setValue(80);
    // After 90 ms of the standard motion the fill lies strictly between the old 0.2 and the new
    // 0.8. After a further 600 ms it has arrived.
    animations->advance(90);
    EXPECT_GT(bar.fillFraction(), 0.2);
    EXPECT_LT(bar.fillFraction(), 0.8);
    animations->advance(600);
    EXPECT_DOUBLE_EQ(bar.fillFraction(), 0.8);

    // With reduce motion: an ease-in-out of 0.18 s.
    Appearance::shared().setReduceMotionOverride(true);
    bar.setValue(20);
    animations->advance(90);
    // Halfway through the 0.18 s ease-in-out, the fill is near the midpoint of 0.8 and 0.2, which
    // is 0.5.
    EXPECT_NEAR(bar.fillFraction(), 0.5, 0.05);
    animations->advance(100);
    EXPECT_DOUBLE_EQ(bar.fillFraction(), 0.2);
}

TEST_F(BadgeTest, RankDeltaCases) {
    struct Case { std::optional<qint64> delta; const char *symbol; const char *number; PaletteRole color; const char *spoken; };
    // No delta and zero look the same. A negative delta shows its size without a sign, with the
    // direction carried by the symbol and colour.
    const Case cases[] = {
        {std::nullopt, "minus", "0", PaletteRole::Muted, "Unchanged"},
        {0, "minus", "0", PaletteRole::Muted, "Unchanged"},
        {12, "arrowtriangle.up.fill", "12", PaletteRole::Success, "Up 12 places"},
        {-3, "arrowtriangle.down.fill", "3", PaletteRole::Warning, "Down 3 places"},
        {-1234, "arrowtriangle.down.fill", "1234", PaletteRole::Warning, "Down 1234 places"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RankDelta::symbolName(c.delta), c.symbol);
        EXPECT_EQ(RankDelta::numberText(c.delta), c.number);
        EXPECT_EQ(RankDelta::color(c.delta), c.color);
        RankDelta view(c.delta);
        EXPECT_EQ(view.accessibleName(), c.spoken);
    }
    // The smallest qint64 must show its magnitude, 9223372036854775808, which is one more than the
    // largest qint64.
    EXPECT_EQ(RankDelta::numberText(std::numeric_limits<qint64>::min()), "9223372036854775808");
}

TEST_F(BadgeTest, StorefrontLabelNamesTheCountry) {
    StorefrontLabel bare("\U0001F1E9\U0001F1EA", "de");
    // The lowercase code is shown in uppercase. Without a country name, the tooltip and spoken
    // name fall back to the code.
    EXPECT_EQ(bare.displayedCode(), "DE");
    EXPECT_EQ(bare.toolTip(), "DE");
    EXPECT_EQ(bare.accessibleName(), "DE");
    StorefrontLabel named("\U0001F1E9\U0001F1EA", "de", QString("Germany"));
    EXPECT_EQ(named.displayedCode(), "DE");
    EXPECT_EQ(named.toolTip(), "Germany");
    EXPECT_EQ(named.accessibleName(), "Germany");
}

// The flag only where a colour emoji font draws it; without one the code
// stands alone (no blank box in front of it).
TEST_F(BadgeTest, StorefrontLabelShowsTheFlagOnlyWhereItCanBeDrawn) {
    const auto labelWidth = [](bool drawable) {
        // Forces the answer to whether a flag can be drawn, so both cases can be measured on any
        // machine.
        StorefrontText::overrideFlagSupport(drawable);
        StorefrontLabel label("\U0001F1E9\U0001F1EA", "de");
        return std::pair{label.showsFlag(), label.sizeHint().width()};
    };
    const auto [withFont, wide] = labelWidth(true);
    const auto [withoutFont, narrow] = labelWidth(false);
    // Clears the override so later tests see the real flag support again.
    StorefrontText::overrideFlagSupport(std::nullopt);
    EXPECT_TRUE(withFont);
    EXPECT_FALSE(withoutFont);
    // Without a flag the width is exactly the caption font's advance of "DE". With one, it grows
    // by more than 4 pixels.
    EXPECT_EQ(narrow, QFontMetrics(TypeScale::caption()).horizontalAdvance("DE"));
    EXPECT_GT(wide, narrow + 4);
    // An empty flag string never shows a flag.
    EXPECT_FALSE(StorefrontLabel("", "de").showsFlag());
}
