// Writes Vemra's application icon, as the windows draw it, into an icon theme
// folder for installing:
//
//   vemra_icon_export <folder>   →   <folder>/<n>x<n>/apps/com.velquarisoft.Vemra.png
//
// for the usual sizes of the hicolor theme. Runs at build time, on Qt's
// offscreen platform, in the light colour scheme.
#include "Vemra/Shell/AppIcon.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fputs("usage: vemra_icon_export <icon theme folder>\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const int side : Vemra::applicationIconSides) {
        const QString apps = folder.filePath(QStringLiteral("%1x%1/apps").arg(side));
        const QString file = apps + QStringLiteral("/com.velquarisoft.Vemra.png");
        if (!QDir().mkpath(apps) || !Vemra::applicationIconPixmap(side).save(file, "PNG")) {
            std::fprintf(stderr, "vemra_icon_export: %s could not be written\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
