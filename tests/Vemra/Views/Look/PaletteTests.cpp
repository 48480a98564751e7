/*
 * Checks the colour palette and the shared appearance state that chooses between its light and
 * dark schemes. Palette maps each role to a colour per scheme and to a name, and the contrast
 * tests measure pairs of roles in both schemes against minimum ratios. Appearance folds desktop
 * answers (the portal's colour scheme, GNOME's animations flag, KDE's animation factor from the
 * portal or kdeglobals files), the reduce-motion environment variable and explicit overrides into
 * a scheme and a reduce-motion answer, with change signals. Appearance is one process-wide object,
 * so the fixture resets it around each test.
 */
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include "../ViewTestSupport.h"

#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;
using ViewTest::contrast;

namespace {

// One role drawn on another: front is measured against back.
struct Pair {
    PaletteRole front;
    PaletteRole back;
};

// Checks every pair in both schemes and names both roles and the scheme in each failure; EXPECT
// keeps going, so one failing pair does not hide the others.
void expectContrast(std::initializer_list<Pair> pairs, double minimum) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const Pair &pair : pairs) {
            const double ratio = contrast(Palette::color(pair.front, scheme), Palette::color(pair.back, scheme));
            EXPECT_GE(ratio, minimum) << Palette::name(pair.front).toStdString() << " on "
                                      << Palette::name(pair.back).toStdString()
                                      << (scheme == ColorScheme::dark ? " (dark)" : " (light)");
        }
}

} // namespace

TEST(Palette, EveryRoleHasALightAndADarkValueAndItsName) {
    for (PaletteRole role : Palette::allRoles) {
        EXPECT_TRUE(Palette::isDefined(role)) << Palette::name(role).toStdString();
        // Name then role must give the role back, which also fails if two roles share a name.
        EXPECT_EQ(Palette::role(Palette::name(role)), role);
        EXPECT_NE(Palette::color(role, ColorScheme::light), Palette::color(role, ColorScheme::dark))
            << Palette::name(role).toStdString();
    }
    EXPECT_EQ(Palette::name(PaletteRole::ButtonPrimaryLabel), "ButtonPrimaryLabel");
    // A name that matches no role yields an empty optional rather than some default role.
    EXPECT_FALSE(Palette::role("ink").has_value());
}

// Text must stay legible: Ink and Muted on Base and on Surface at 4.5:1 or more,
// and the labels the components put on coloured fills likewise.
TEST(Palette, TextReachesAContrastOfFourAndAHalfInBothSchemes) {
    // Each pair is front on back; the later entries cover labels drawn on filled roles, such as
    // Surface text on Success or Danger.
    expectContrast({
        {PaletteRole::Ink, PaletteRole::Base},        {PaletteRole::Ink, PaletteRole::Surface},
        {PaletteRole::Muted, PaletteRole::Base},      {PaletteRole::Muted, PaletteRole::Surface},
        {PaletteRole::ButtonPrimaryLabel, PaletteRole::ButtonPrimaryFill},
        {PaletteRole::Surface, PaletteRole::Success}, {PaletteRole::Surface, PaletteRole::Warning},
        {PaletteRole::Surface, PaletteRole::Danger},  {PaletteRole::Surface, PaletteRole::Muted},
        {PaletteRole::Ink, PaletteRole::AccentSoft},
        {PaletteRole::Ink, PaletteRole::ControlTrack},   // segment titles on the segmented control's track
        {PaletteRole::Muted, PaletteRole::ControlTrack},
        {PaletteRole::Ink, PaletteRole::Border},         // segment badge counts
    }, 4.5);
}

// Controls stay visible: the edge of a control and the mark of its state reach
// 3:1 against what lies next to them, in both schemes.
TEST(Palette, ControlEdgesAndStatesReachAContrastOfThreeInBothSchemes) {
    expectContrast({
        // The edges of controls on the window and on raised surfaces: fields, buttons, check
        // boxes, switches that are off, the segmented control's track and its selected segment.
        {PaletteRole::ControlEdge, PaletteRole::Base},
        {PaletteRole::ControlEdge, PaletteRole::Surface},
        {PaletteRole::ControlEdge, PaletteRole::ControlTrack},
        {PaletteRole::Muted, PaletteRole::ControlTrack},   // an off switch's knob on its track
        // Primary buttons, switches that are on, checked boxes, progress on its track.
        {PaletteRole::ButtonPrimaryFill, PaletteRole::Base},
        {PaletteRole::ButtonPrimaryFill, PaletteRole::Surface},
        {PaletteRole::ButtonPrimaryFill, PaletteRole::ControlTrack},
        {PaletteRole::Brass, PaletteRole::ControlTrack},
        // Chart lines, metric bars and rank-change marks.
        {PaletteRole::Brass, PaletteRole::Base},   {PaletteRole::Brass, PaletteRole::Surface},
        {PaletteRole::Success, PaletteRole::Base}, {PaletteRole::Success, PaletteRole::Surface},
        {PaletteRole::Warning, PaletteRole::Base}, {PaletteRole::Warning, PaletteRole::Surface},
        {PaletteRole::Danger, PaletteRole::Base},  {PaletteRole::Danger, PaletteRole::Surface},
    }, 3.0);
}

// Hairlines, dividers and card outlines are decoration: a line that shows, in
// a role of its own and far quieter than the edge of a control.
TEST(Palette, HairlinesStayQuietBesideTheEdgesOfControls) {
    // Found through its name, so a palette without this role stops here with the message below.
    const std::optional<PaletteRole> edge = Palette::role("ControlEdge");
    ASSERT_TRUE(edge.has_value()) << "controls need an edge role of their own";
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        for (PaletteRole back : {PaletteRole::Base, PaletteRole::Surface}) {
            // Border must show against each background, at least 1.15:1, yet stay at most 1.8:1,
            // while the control edge on the same background reaches 3:1.
            const double hairline = contrast(Palette::color(PaletteRole::Border, scheme), Palette::color(back, scheme));
            EXPECT_GE(hairline, 1.15) << Palette::name(back).toStdString();
            EXPECT_LE(hairline, 1.8) << Palette::name(back).toStdString();
            EXPECT_GE(contrast(Palette::color(*edge, scheme), Palette::color(back, scheme)), 3.0)
                << Palette::name(back).toStdString();
        }
    }
}

// Appearance keeps its state across tests, so each test starts with no overrides and no
// environment variable, and each ends by feeding it empty desktop answers.
class AppearanceTest : public ViewTest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        Appearance::shared().setSchemeOverride(std::nullopt);
        Appearance::shared().setReduceMotionOverride(std::nullopt);
        qunsetenv("VEMRA_REDUCE_MOTION");
    }
    void TearDown() override {
        // Back to "no answer from the desktop".
        Appearance::shared().applyDesktopSetting("org.freedesktop.appearance", "color-scheme", 0u);
        // An empty QVariant withdraws the GNOME and KDE answers; the portal scheme is withdrawn
        // with 0, its "no preference" value.
        Appearance::shared().applyDesktopSetting("org.gnome.desktop.interface", "enable-animations", QVariant());
        Appearance::shared().applyDesktopSetting("org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant());
        qunsetenv("VEMRA_REDUCE_MOTION");
        ViewFixture::TearDown();
    }
};

// Portal value 1 selects dark and 2 light, 0 falls back to the scheme found at launch, and an
// override then beats any portal answer.
TEST_F(AppearanceTest, FollowsThePortalsColourSchemeAndFallsBackToTheDesktopPalette) {
    Appearance &appearance = Appearance::shared();
    const ColorScheme launch = appearance.scheme();   // the offscreen palette is light
    EXPECT_EQ(launch, ColorScheme::light);
    QSignalSpy changed(&appearance, &Appearance::schemeChanged);

    // The portal nests its answer in variants.
    appearance.applyDesktopSetting("org.freedesktop.appearance", "color-scheme",
                                   QVariant::fromValue(QDBusVariant(QVariant(1u))));
    // The answer wrapped in QDBusVariant is read the same as the plain 2u passed on the next call.
    EXPECT_EQ(appearance.scheme(), ColorScheme::dark);
    appearance.applyDesktopSetting("org.freedesktop.appearance", "color-scheme", 2u);
    EXPECT_EQ(appearance.scheme(), ColorScheme::light);
    appearance.applyDesktopSetting("org.freedesktop.appearance", "color-scheme", 1u);
    appearance.applyDesktopSetting("org.freedesktop.appearance", "color-scheme", 0u);   // no preference
    EXPECT_EQ(appearance.scheme(), launch);
    // Four changes: light to dark, to light, to dark, and back to light for 0; each call that
    // moves the scheme emits once.
    EXPECT_EQ(changed.count(), 4);

    // Other settings change nothing; an override wins until it is lifted.
    appearance.applyDesktopSetting("org.freedesktop.appearance", "accent-color", 1u);
    // The accent-colour setting above left the scheme alone; from here the override holds dark
    // though the portal now says light.
    appearance.setSchemeOverride(ColorScheme::dark);
    appearance.applyDesktopSetting("org.freedesktop.appearance", "color-scheme", 2u);
    EXPECT_EQ(appearance.scheme(), ColorScheme::dark);
    // Palette::color without a scheme uses the current one, here the overridden dark scheme.
    EXPECT_EQ(Palette::color(PaletteRole::Ink), Palette::color(PaletteRole::Ink, ColorScheme::dark));
    appearance.setSchemeOverride(std::nullopt);
    // Lifting the override brings back the portal's last answer, 2, so light.
    EXPECT_EQ(appearance.scheme(), ColorScheme::light);
}

// The environment variable, set to 0 or 1, beats the desktop's answer; unset, the desktop decides,
// and with no desktop answer motion is not reduced.
TEST_F(AppearanceTest, ReduceMotionComesFromTheEnvironmentElseTheDesktop) {
    Appearance &appearance = Appearance::shared();
    EXPECT_FALSE(appearance.reduceMotion());
    appearance.applyDesktopSetting("org.gnome.desktop.interface", "enable-animations", false);
    EXPECT_TRUE(appearance.reduceMotion());
    // "0" outweighs the desktop's disabled animations, so motion is not reduced.
    qputenv("VEMRA_REDUCE_MOTION", "0");
    EXPECT_FALSE(appearance.reduceMotion());
    appearance.applyDesktopSetting("org.gnome.desktop.interface", "enable-animations", true);
    qputenv("VEMRA_REDUCE_MOTION", "1");
    EXPECT_TRUE(appearance.reduceMotion());
    qunsetenv("VEMRA_REDUCE_MOTION");
    EXPECT_FALSE(appearance.reduceMotion());
}

TEST_F(AppearanceTest, KdesAnimationFactorZeroReducesMotionToo) {
    // Each text is parsed alone: true or false when a [KDE] group sets the factor to a number,
    // nullopt when the key is missing from that group, the header is anything else, or the value
    // is no number. Factor 0 reduces motion, 0.5 does not, and the key with a [$i] suffix counts
    // as the same key.
    const struct {
        const char *text;
        std::optional<bool> reduces;
    } texts[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nfoo=1\n\n[KDE]\nSingleClick=false\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor[$i]=0\n", true},
        {"[KDE][Other]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &t : texts)
        EXPECT_EQ(Appearance::kdeReducesMotion(QString::fromUtf8(t.text)), t.reduces) << t.text;

    // The files: the user's wins, the system's speaks where the user's is silent.
    QTemporaryDir user, system;
    // The XDG variables belong to the whole process, so they are saved here and put back after the
    // file checks.
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME"), savedDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.path()));
    // ASSERT inside a lambda returns only from the lambda, so a failed open ends that write but
    // not the test.
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    Appearance &appearance = Appearance::shared();
    // Expects two changes: the system file turns reduce motion on, then the user file turns it
    // off.
    QSignalSpy changed(&appearance, &Appearance::reduceMotionChanged);
    write(system.filePath("kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    appearance.readKdeGlobals();
    EXPECT_TRUE(appearance.reduceMotion());
    write(user.filePath("kdeglobals"), "[KDE]\nAnimationDurationFactor=1\n");
    appearance.readKdeGlobals();
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_EQ(changed.count(), 2);
    // The environment still wins.
    write(user.filePath("kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    appearance.readKdeGlobals();
    qputenv("VEMRA_REDUCE_MOTION", "0");
    EXPECT_FALSE(appearance.reduceMotion());
    qunsetenv("VEMRA_REDUCE_MOTION");
    // With both files gone and no environment variable, the KDE answer is withdrawn and motion is
    // not reduced.
    QFile::remove(user.filePath("kdeglobals"));
    QFile::remove(system.filePath("kdeglobals"));
    appearance.readKdeGlobals();
    EXPECT_FALSE(appearance.reduceMotion());
    // A variable that was empty or unset before is unset again rather than set to an empty value.
    for (const auto &[name, saved] : {std::pair{"XDG_CONFIG_HOME", savedHome}, std::pair{"XDG_CONFIG_DIRS", savedDirs}})
        saved.isEmpty() ? qunsetenv(name) : qputenv(name, saved);

    // The same setting through the portal.
    appearance.applyDesktopSetting("org.kde.kdeglobals.KDE", "AnimationDurationFactor",
                                   QVariant::fromValue(QDBusVariant(QVariant(0.0))));
    // The portal path takes the factor wrapped in QDBusVariant as well as a plain double.
    EXPECT_TRUE(appearance.reduceMotion());
    appearance.applyDesktopSetting("org.kde.kdeglobals.KDE", "AnimationDurationFactor", 1.0);
    EXPECT_FALSE(appearance.reduceMotion());
}

// QPalette::Window takes Base while QPalette::Base takes Surface, so the two Base names do not
// match.
TEST(Palette, WidgetPaletteUsesTheRoles) {
    const QPalette dark = Appearance::widgetPalette(ColorScheme::dark);
    EXPECT_EQ(dark.color(QPalette::Window), Palette::color(PaletteRole::Base, ColorScheme::dark));
    EXPECT_EQ(dark.color(QPalette::Text), Palette::color(PaletteRole::Ink, ColorScheme::dark));
    EXPECT_EQ(dark.color(QPalette::Base), Palette::color(PaletteRole::Surface, ColorScheme::dark));
    EXPECT_EQ(dark.color(QPalette::Highlight), Palette::color(PaletteRole::ButtonPrimaryFill, ColorScheme::dark));
    EXPECT_EQ(dark.color(QPalette::PlaceholderText), Palette::color(PaletteRole::Muted, ColorScheme::dark));
}
