#include "Platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace Platform::AppPaths {

QString applicationSupport() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString applicationFolder() {
    return QDir(applicationSupport()).filePath(QString::fromLatin1(bundleIdentifier));
}

bool ensureApplicationFolder(QString *error) {
    const QString folder = applicationFolder();
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("Could not create the folder %1").arg(folder);
    return false;
}

} // namespace Platform::AppPaths
