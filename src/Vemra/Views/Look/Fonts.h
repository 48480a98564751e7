#pragma once
// The font files of the resources and their registration with the process.
//
// Five resource names stand for the three families' files, in this order:
// "Fraunces-Variable", "Fraunces-Italic-Variable", "Inter-Variable",
// "Inter-Italic-Variable" and "IBMPlexMono" (the code face, so that code text
// is monospaced whatever fonts the machine has). Qt 6.4 cannot pick the axes
// of a variable font, so each name is a folder of static cuts (Inter regular
// and semibold, Fraunces medium and its italics, IBM Plex Mono regular): a
// name is found as "<name>.ttf" or as the folder
// "<name>/" holding .ttf files, first at the root of the resources and then in
// their "Fonts" folder. A name found nowhere logs "Font file missing in
// bundle: <name>.ttf"; a file the font database refuses logs "Could not
// register <name>: <reason>". Neither stops anything.
#include <QString>
#include <QStringList>

#include <functional>

namespace Vemra {

// Registers the application's fonts with the process. The first call does the
// work (and is never retried), every later call returns at once. The type
// scale calls it before it builds a font.
void registerAppFonts();

namespace Fonts {

inline const QStringList resourceNames = {QStringLiteral("Fraunces-Variable"), QStringLiteral("Fraunces-Italic-Variable"),
                                          QStringLiteral("Inter-Variable"), QStringLiteral("Inter-Italic-Variable"),
                                          QStringLiteral("IBMPlexMono")};

// Registers one font file; on failure returns false and sets `error` (left
// empty when the font database gave no reason).
using FileRegistrar = std::function<bool(const QString &path, QString &error)>;

// The font files of one resource name under `bundleRoot` (see above); empty
// when there are none.
QStringList filesFor(const QString &bundleRoot, const QString &name);

// One registration run over a bundle: the first run() registers every file of
// the names above in order, later runs do nothing.
class Registration {
public:
    Registration(QString bundleRoot, FileRegistrar registrar);
    void run();
    bool hasRun() const { return m_done; }

private:
    QString m_bundleRoot;
    FileRegistrar m_registrar;
    bool m_done = false;
};

// Registers a file with QFontDatabase for this process.
bool registerWithFontDatabase(const QString &path, QString &error);

} // namespace Fonts
} // namespace Vemra
