/*
 * Checks the table that maps system symbol names to shipped icon files, and the pixmaps and icons
 * drawn from it. Symbols::pixmap draws an icon at a size in one tint colour; an unknown name draws
 * the question-mark fallback and is logged. Symbols::icon takes a palette role instead and
 * resolves it against the current scheme each time a pixmap is taken, so a scheme override on the
 * shared Appearance changes later pixmaps of the same icon.
 */
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Symbols.h"

#include "Vemra/Views/Components/Badges.h"

#include "RankingEngine/RankEventKind.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// Every system symbol name the windows use.
const char *const symbolsInUse[] = {
    "app", "app.badge.checkmark", "arrow.clockwise", "arrow.down", "arrow.down.right", "arrow.right.circle",
    "arrow.up", "arrow.up.right", "arrowtriangle.down.fill", "arrowtriangle.up.fill", "bell.badge",
    "binoculars", "bolt", "camera", "chart.bar.doc.horizontal", "chart.bar.xaxis", "chart.line.uptrend.xyaxis",
    "chart.xyaxis.line", "checklist", "checkmark", "checkmark.circle", "checkmark.seal", "chevron.down",
    "chevron.right", "circle.fill", "circle.hexagongrid", "clock.arrow.circlepath", "doc.text.magnifyingglass",
    "ellipsis", "ellipsis.circle", "exclamationmark.triangle", "exclamationmark.triangle.fill", "gearshape",
    "globe", "lightbulb", "line.3.horizontal.decrease", "magnifyingglass", "minus", "minus.circle", "person.2",
    "photo", "photo.stack", "plus", "plus.circle.fill", "questionmark.circle", "scissors", "sidebar.left",
    "sidebar.trailing", "sparkle.magnifyingglass", "sparkles", "square.stack", "square.stack.3d.up.slash",
    "star.fill", "star.slash", "text.alignleft", "text.append", "text.badge.checkmark", "text.magnifyingglass",
    "textformat", "tray.full", "wand.and.stars", "waveform.slash", "xmark",
};

// Counts pixels with any alpha, so antialiased edges count too; callers need more than 20 at size
// 24 to tell a drawn icon from an empty one.
int opaquePixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return count;
}

} // namespace

TEST(Symbols, EveryNameInUseHasAnIconThatDraws) {
    for (const char *name : symbolsInUse) {
        // An empty path means the name has no table entry; ASSERT stops at the first such name.
        const QString path = Symbols::resourcePath(name);
        ASSERT_FALSE(path.isEmpty()) << "no icon for the symbol " << name;
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const QImage image = Symbols::pixmap(name, 24, Qt::black).toImage();
        EXPECT_GT(opaquePixels(image), 20) << name;
    }
    EXPECT_TRUE(QFile::exists(":/vemra/Icons/LICENSE-lucide.txt"));
}

TEST(Symbols, EveryTableEntryNamesAShippedFile) {
    for (const SymbolEntry &entry : Symbols::table())
        EXPECT_TRUE(QFile::exists(":/vemra/Icons/" + entry.file)) << entry.name.toStdString();
}

TEST(Symbols, TheSymbolsOfRankEventsAndRankDeltasAreInTheTable) {
    // No rank and ranks 3, 40 and 120 are paired in every order for each event kind, so every
    // symbol those pairs choose must be in the table.
    const std::optional<qint64> positions[] = {std::nullopt, 3, 40, 120};
    for (auto kind : RankingEngine::RankEventKind::allCases)
        for (auto from : positions)
            for (auto to : positions)
                EXPECT_TRUE(Symbols::contains(RankingEngine::RankEventKind(kind).symbolName(from, to)));
    // Deltas tried: none, zero, a positive and a negative value.
    for (std::optional<qint64> delta : {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(4),
                                        std::optional<qint64>(-4)})
        EXPECT_TRUE(Symbols::contains(RankDelta::symbolName(delta)));
}

TEST(Symbols, IconsAreTintedAndFilledSymbolsCutOutTheirMarks) {
    const QColor tint(200, 40, 10);
    const QImage check = Symbols::pixmap("checkmark", 48, tint).toImage();
    // Every fully opaque pixel must be exactly the tint, so tinting replaces the colour; partly
    // transparent edge pixels are not checked.
    bool sawTint = false;
    for (int y = 0; y < check.height(); ++y)
        for (int x = 0; x < check.width(); ++x)
            if (check.pixelColor(x, y).alpha() == 255) {
                EXPECT_EQ(check.pixelColor(x, y).rgb(), tint.rgb());
                sawTint = true;
            }
    EXPECT_TRUE(sawTint);

    // A filled circle is solid; the plus in "plus.circle.fill" is cut out of it.
    const QImage circle = Symbols::pixmap("circle.fill", 48, tint).toImage();
    // At size 48 the centre is (24, 24); (14, 24) lies ten pixels left of it, still inside the
    // disc.
    EXPECT_EQ(circle.pixelColor(24, 24).alpha(), 255);
    EXPECT_EQ(circle.pixelColor(14, 24).alpha(), 255);
    const QImage plus = Symbols::pixmap("plus.circle.fill", 48, tint).toImage();
    EXPECT_EQ(plus.pixelColor(24, 24).alpha(), 0);
    EXPECT_EQ(plus.pixelColor(4, 4).alpha(), 0);       // outside the circle
    EXPECT_EQ(plus.pixelColor(14, 32).alpha(), 255);   // the disc beside the plus

    // The down triangle is the up triangle turned over.
    const QImage up = Symbols::pixmap("arrowtriangle.up.fill", 24, tint).toImage();
    const QImage down = Symbols::pixmap("arrowtriangle.down.fill", 24, tint).toImage();
    EXPECT_EQ(up.mirrored(true, true), down);
}

TEST(Symbols, AnUnknownNameIsLoggedOnceAndDrawsTheFallback) {
    TestSupport::LogCapture log;
    const QImage image = Symbols::pixmap("no.such.symbol", 24, Qt::black).toImage();
    // Asking again for the same unknown name in another colour adds no second log line, so the
    // message comes once per name.
    Symbols::pixmap("no.such.symbol", 24, Qt::red);
    EXPECT_EQ(image, Symbols::pixmap("questionmark.circle", 24, Qt::black).toImage());
    EXPECT_EQ(log.texts("icons"), QStringList({"No icon for the symbol no.such.symbol"}));
}

TEST(Symbols, IconsFollowTheSchemeWhenDrawn) {
    const QIcon icon = Symbols::icon("xmark", PaletteRole::Ink);
    // Keeps the last fully opaque pixel in scan order; with a single tint every such pixel has the
    // same colour.
    const auto strongest = [](const QImage &image) {
        QColor best;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    best = image.pixelColor(x, y);
        return best;
    };
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    const QColor light = strongest(icon.pixmap(32, 32).toImage());
    Appearance::shared().setSchemeOverride(ColorScheme::dark);
    const QColor dark = strongest(icon.pixmap(32, 32).toImage());
    // The override is cleared before the expectations, so a failure leaves no forced scheme for
    // later tests.
    Appearance::shared().setSchemeOverride(std::nullopt);
    EXPECT_EQ(light.rgb(), Palette::color(PaletteRole::Ink, ColorScheme::light).rgb());
    EXPECT_EQ(dark.rgb(), Palette::color(PaletteRole::Ink, ColorScheme::dark).rgb());
}
