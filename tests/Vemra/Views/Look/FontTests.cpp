/*
 * Tests font registration from a bundle folder, and the type scale built on the registered fonts.
 * Bundle lays out a temporary folder of real or junk font files. CountingRegistrar wraps the real
 * font-database registrar and records each file name handed to it, and Fonts::Registration(folder,
 * registrar).run() looks up every name in Fonts::resourceNames in that folder. A log capture
 * checks what registration reports under "fonts". The TypeScale tests compare each style's family,
 * size and weight with what the font database actually resolves.
 */
#include "Vemra/Views/Look/Fonts.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "support/LogCapture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// A bundle folder with the given files (relative paths; contents copied from
// the real resources when they name a real font, else junk).
struct Bundle {
    // Removed together with the Bundle, so each test's files vanish when the test ends.
    QTemporaryDir dir;
    // Parent folders are created first, so nested paths like "Fonts/Inter-Variable/a.ttf" work. A
    // failing ASSERT here returns only from add, not from the calling test.
    void add(const QString &relative, const QString &copyOf = {}) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (copyOf.isEmpty()) {
            // A file that exists but is not a font, for the damaged-file case.
            file.write("not a font");
        } else {
            QFile source(copyOf);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            // Every good file is a copy of the same Inter cut, whatever name it is stored under.
            // These tests count files and names, not faces.
            file.write(source.readAll());
        }
    }
};

// Records the file name of every path it is given before passing it to the real registration.
// Tests can then check both order and count.
struct CountingRegistrar {
    QStringList registered;
    Fonts::FileRegistrar function() {
        // The lambda captures `this`, so it must not be called after the CountingRegistrar is
        // gone.
        return [this](const QString &path, QString &error) {
            registered << QFileInfo(path).fileName();
            return Fonts::registerWithFontDatabase(path, error);
        };
    }
};

// Source bytes for every good file planted in a bundle.
const QString realInter = QStringLiteral(":/vemra/Fonts/Inter-Variable/Inter_400Regular.ttf");

} // namespace

// Each resource name must resolve to at least one file among the app's resources, and the three
// licence texts must be present.
TEST(Fonts, TheResourcesHoldEveryNameInTheFontsFolder) {
    for (const QString &name : Fonts::resourceNames)
        EXPECT_FALSE(Fonts::filesFor(":/vemra", name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(QFile::exists(":/vemra/Fonts/OFL-Inter.txt"));
    EXPECT_TRUE(QFile::exists(":/vemra/Fonts/OFL-Fraunces.txt"));
    EXPECT_TRUE(QFile::exists(":/vemra/Fonts/OFL-IBMPlexMono.txt"));
}

// A second run of the same Registration must register nothing more and log nothing. The count
// stays at one file per resource name.
TEST(Fonts, ASecondRunTouchesNothing) {
    Bundle bundle;
    for (const QString &name : Fonts::resourceNames)
        bundle.add(name + ".ttf", realInter);
    CountingRegistrar registrar;
    Fonts::Registration registration(bundle.dir.path(), registrar.function());
    TestSupport::LogCapture log;
    registration.run();
    EXPECT_EQ(registrar.registered.size(), Fonts::resourceNames.size());
    registration.run();
    EXPECT_EQ(registrar.registered.size(), Fonts::resourceNames.size());
    EXPECT_EQ(log.count("fonts"), 0);
}

// Covers each place a name is looked up: a file at the bundle root, a file only under Fonts/, and
// a folder of cuts either under Fonts/ or at the root.
TEST(Fonts, FindsSingleFilesFoldersAndTheFontsSubfolder) {
    Bundle bundle;
    bundle.add("Fraunces-Variable.ttf", realInter);                       // root file
    bundle.add("Fonts/Fraunces-Italic-Variable.ttf", realInter);          // only in Fonts/
    bundle.add("Fonts/Inter-Variable/b.ttf", realInter);                  // a folder of cuts
    bundle.add("Fonts/Inter-Variable/a.ttf", realInter);
    bundle.add("Fonts/Inter-Variable/readme.txt");
    bundle.add("Inter-Italic-Variable/x.ttf", realInter);
    bundle.add("Fonts/IBMPlexMono.ttf", realInter);
    CountingRegistrar registrar;
    TestSupport::LogCapture log;
    Fonts::Registration(bundle.dir.path(), registrar.function()).run();
    // Files register in resourceNames order, and files within a folder are sorted (a before b).
    // readme.txt is skipped because it is not a .ttf.
    EXPECT_EQ(registrar.registered,
              QStringList({"Fraunces-Variable.ttf", "Fraunces-Italic-Variable.ttf", "a.ttf", "b.ttf", "x.ttf",
                           "IBMPlexMono.ttf"}));
    EXPECT_EQ(log.count("fonts"), 0);
}

// An empty bundle gives one critical message per missing name, in resourceNames order.
TEST(Fonts, MissingAndDamagedFilesAreLoggedAndTheRestRegistered) {
    {
        Bundle empty;
        TestSupport::LogCapture log;
        Fonts::Registration(empty.dir.path(), &Fonts::registerWithFontDatabase).run();
        EXPECT_EQ(log.texts("fonts"), QStringList({"Font file missing in bundle: Fraunces-Variable.ttf",
                                                   "Font file missing in bundle: Fraunces-Italic-Variable.ttf",
                                                   "Font file missing in bundle: Inter-Variable.ttf",
                                                   "Font file missing in bundle: Inter-Italic-Variable.ttf",
                                                   "Font file missing in bundle: IBMPlexMono.ttf"}));
        for (const auto &line : log.lines("fonts"))
            EXPECT_EQ(line.level, QtCriticalMsg);
    }
    Bundle bundle;
    // One junk file and one good file in the same folder: the junk file must not stop the good one
    // from registering.
    bundle.add("Fonts/Inter-Variable/broken.ttf");
    bundle.add("Fonts/Inter-Variable/good.ttf", realInter);
    for (const char *name : {"Fraunces-Variable", "Fraunces-Italic-Variable", "Inter-Italic-Variable", "IBMPlexMono"})
        bundle.add(QString(name) + ".ttf", realInter);
    CountingRegistrar registrar;
    TestSupport::LogCapture log;
    Fonts::Registration(bundle.dir.path(), registrar.function()).run();
    // 6 is the two folder files plus the four single files. broken.ttf is still handed to the
    // registrar, so it counts here even though it fails.
    EXPECT_EQ(registrar.registered.size(), 6);
    // The message names the resource and the file name, not the full path.
    EXPECT_EQ(log.texts("fonts"), QStringList({"Could not register Inter-Variable: unknown error (broken.ttf)"}));
}

TEST(TypeScale, BuildsEveryStyleFromTheRegisteredFamilies) {
    // The type scale registers the fonts itself, whatever ran before.
    const QFont caption = TypeScale::caption();
    EXPECT_TRUE(QFontDatabase::families().contains("Inter"));
    EXPECT_TRUE(QFontDatabase::families().contains("Fraunces"));
    EXPECT_TRUE(QFontDatabase::families().contains("IBM Plex Mono"));
    EXPECT_EQ(QFontInfo(caption).family(), "Inter");
    EXPECT_EQ(QFontInfo(TypeScale::display()).family(), "Fraunces");
    EXPECT_EQ(QFontInfo(TypeScale::italic(TypeScale::display())).family(), "Fraunces");
    EXPECT_TRUE(QFontInfo(TypeScale::italic(TypeScale::display())).italic());

    // Holds a reference to the font the type scale returns. The address check at the end shows
    // these are the same stored objects on every call.
    struct Style { const QFont &font; const char *family; int size; QFont::Weight weight; };
    const Style styles[] = {
        {TypeScale::display(), "Fraunces", 26, QFont::Medium},   {TypeScale::title(), "Fraunces", 20, QFont::Medium},
        {TypeScale::heading(), "Inter", 20, QFont::DemiBold},    {TypeScale::headline(), "Inter", 15, QFont::DemiBold},
        {TypeScale::body(), "Inter", 13, QFont::Normal},         {TypeScale::bodyEmphasis(), "Inter", 13, QFont::DemiBold},
        {TypeScale::callout(), "Inter", 12, QFont::Normal},      {TypeScale::caption(), "Inter", 11, QFont::Normal},
        {TypeScale::numeric(), "Inter Tabular", 13, QFont::DemiBold},
        {TypeScale::largeNumeric(), "Inter Tabular", 28, QFont::DemiBold},
    };
    for (const Style &style : styles) {
        EXPECT_EQ(style.font.family(), style.family);
        EXPECT_EQ(style.font.pixelSize(), style.size);
        EXPECT_EQ(style.font.weight(), style.weight) << style.family << " " << style.size;
        // font.weight() is what was requested; QFontInfo reports what the database matched. Both
        // must agree to show the registered face really has that weight.
        EXPECT_EQ(QFontInfo(style.font).weight(), style.weight) << style.family << " " << style.size;
    }
    // The code face is the one we ship, whatever the machine's fonts.
    EXPECT_EQ(TypeScale::code().family(), "IBM Plex Mono");
    EXPECT_EQ(QFontInfo(TypeScale::code()).family(), "IBM Plex Mono");
    EXPECT_TRUE(QFontInfo(TypeScale::code()).fixedPitch());
    const QFontMetricsF metrics(TypeScale::code());
    // Narrow and wide glyphs must advance equally, which holds only for a fixed-pitch face.
    EXPECT_EQ(metrics.horizontalAdvance("1111, iiii"), metrics.horizontalAdvance("8888, WWWW"));
    EXPECT_EQ(TypeScale::code().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(TypeScale::code()).weight(), QFont::Normal);
    // The same object on every use.
    EXPECT_EQ(&TypeScale::body(), &TypeScale::body());
}

// Ranks, changes and scores line up in columns: the monospaced-digit styles
// draw every digit at one width (Inter's tabular figures) and everything else
// as Inter does; the other styles keep Inter's proportional digits.
TEST(TypeScale, MonospacedDigitStylesDrawEveryDigitAtOneWidth) {
    // numeric(11) checks a custom size besides the two fixed numeric styles.
    const QFont numericStyles[] = {TypeScale::numeric(), TypeScale::largeNumeric(), TypeScale::numeric(11)};
    EXPECT_TRUE(QFontDatabase::families().contains("Inter Tabular"));   // registered with the other cuts
    for (const QFont &font : numericStyles) {
        EXPECT_EQ(QFontInfo(font).family(), "Inter Tabular");
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit << " at " << font.pixelSize();
        // A one-digit change inside text keeps the whole string's width, so ranks line up in a
        // column.
        EXPECT_EQ(metrics.horizontalAdvance("#1 Rank"), metrics.horizontalAdvance("#8 Rank"));
        const QFontMetricsF inter(TypeScale::inter(font.pixelSize(), QFont::DemiBold));
        // Letters must measure as Inter DemiBold at the same size, so only the digits differ from
        // Inter.
        EXPECT_EQ(metrics.horizontalAdvance("Rank"), inter.horizontalAdvance("Rank"));
    }
    const QFontMetricsF text(TypeScale::bodyEmphasis());
    // Body emphasis keeps Inter's proportional digits, in which '1' is narrower than '0'.
    EXPECT_LT(text.horizontalAdvance(QLatin1Char('1')), text.horizontalAdvance(QLatin1Char('0')));
}
