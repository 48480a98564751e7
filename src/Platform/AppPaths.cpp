/*
 * Finds the application folder under the data home, then creates it or tightens it so that only
 * the owning account can use it. Creation makes the parents with default permissions and the
 * folder itself with owner-only rights. A separate check removes group and other access from a
 * folder that already exists.
 */
#include "Platform/AppPaths.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform::AppPaths {

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;

} // namespace

QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString applicationFolder() {
    return QDir(dataHome()).filePath(QString::fromLatin1(bundleIdentifier));
}

bool ensureApplicationFolder(QString *error) {
    const QString folder = applicationFolder();
    // An existing folder is accepted as it is; only secureApplicationFolder looks at its
    // permissions.
    if (QFileInfo(folder).isDir())
        return true;
    // The parents as usual; the folder itself private from its first moment.
    if (QDir().mkpath(dataHome()) && QDir().mkdir(folder, ownerOnly))
        return true;
    if (QFileInfo(folder).isDir())
        return true;   // made meanwhile by another process
    if (error)
        *error = QStringLiteral("Could not create the folder %1").arg(folder);
    return false;
}

bool secureApplicationFolder() {
    const QString folder = applicationFolder();
    const QFileInfo info(folder);
    // A missing folder has nothing to secure, so it counts as success.
    if (!info.isDir())
        return true;
    const QFile::Permissions permissions = info.permissions();
    if (!(permissions & others))
        return true;
    // The owner bits are added as well as the others being cleared, so the owner keeps full use of
    // the folder: 0775 becomes 0700.
    if (!QFile::setPermissions(folder, (permissions & ~others) | ownerOnly)) {
        qCCritical(Log::persistence).noquote()
            << QStringLiteral("The folder %1 is open to other accounts and could not be made private.").arg(folder);
        return false;
    }
    qCInfo(Log::persistence).noquote()
        << QStringLiteral("The folder %1 was open to other accounts; it is private now.").arg(folder);
    return true;
}

} // namespace Platform::AppPaths
