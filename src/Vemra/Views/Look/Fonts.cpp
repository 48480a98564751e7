/*
 * Finds the font files of each resource name and hands them one by one to a registrar function,
 * logging names that are missing and files that are refused. Registration holds the bundle root
 * and the registrar, and runs its loop at most once. registerAppFonts() builds one over the Qt
 * resource root with the font-database registrar, behind a once flag, so concurrent first calls
 * also register only once.
 */
#include "Vemra/Views/Look/Fonts.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <mutex>

namespace Vemra {

namespace Fonts {

namespace {

QStringList filesIn(const QString &folder, const QString &name) {
    // A single file named after the resource wins over a folder of the same name.
    const QString single = folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
    if (QFileInfo(single).isFile())
        return {single};
    const QDir group(folder + QLatin1Char('/') + name);
    QStringList files;
    // A missing folder lists nothing, so the result is empty. QDir::Name keeps the registration
    // order stable.
    for (const QString &file : group.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        files << group.filePath(file);
    return files;
}

} // namespace

QStringList filesFor(const QString &bundleRoot, const QString &name) {
    QStringList files = filesIn(bundleRoot, name);
    if (files.isEmpty())
        files = filesIn(bundleRoot + QStringLiteral("/Fonts"), name);
    return files;
}

Registration::Registration(QString bundleRoot, FileRegistrar registrar)
    : m_bundleRoot(std::move(bundleRoot)), m_registrar(std::move(registrar)) {}

void Registration::run() {
    if (m_done)
        return;
    m_done = true;   // set before any file is touched: a failure is not retried
    for (const QString &name : resourceNames) {
        const QStringList files = filesFor(m_bundleRoot, name);
        if (files.isEmpty()) {
            qCCritical(Platform::Log::fonts).noquote() << QStringLiteral("Font file missing in bundle: %1.ttf").arg(name);
            continue;
        }
        for (const QString &file : files) {
            QString error;
            if (!m_registrar(file, error)) {
                if (error.isEmpty())
                    error = QStringLiteral("unknown error");
                qCCritical(Platform::Log::fonts).noquote()
                    << QStringLiteral("Could not register %1: %2 (%3)").arg(name, error, QFileInfo(file).fileName());
            }
        }
    }
}

bool registerWithFontDatabase(const QString &path, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // addApplicationFontFromData() returns -1 for data it refuses and gives no reason, so error
    // stays empty and run() logs it as an unknown error.
    return QFontDatabase::addApplicationFontFromData(file.readAll()) >= 0;
}

} // namespace Fonts

void registerAppFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        Fonts::Registration registration(QStringLiteral(":/vemra"), &Fonts::registerWithFontDatabase);
        registration.run();
    });
}

} // namespace Vemra
