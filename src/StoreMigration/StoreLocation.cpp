/*
 * Builds the store paths by joining fixed names onto a cleaned data home; side-file paths are
 * plain string suffixes, so they always sit beside their file.
 */
#include "StoreMigration/StoreLocation.h"

#include <QDir>

namespace StoreMigration {

// Cleaning lets locations built from the same folder written differently compare equal.
StoreLocation::StoreLocation(const QString &dataHome)
    : m_dataHome(QDir::cleanPath(dataHome))
{
}

QString StoreLocation::folder() const
{
    return QDir(m_dataHome).filePath(folderName);
}

QString StoreLocation::storeURL() const
{
    return QDir(folder()).filePath(storeFileName);
}

QString StoreLocation::legacyStoreURL() const
{
    return QDir(m_dataHome).filePath(legacyStoreFileName);
}

QString StoreLocation::sidecar(const QString &storeFile, const QString &suffix)
{
    return storeFile + suffix;
}

QStringList StoreLocation::files(const QString &storeFile)
{
    QStringList result{storeFile};
    for (const QString &suffix : sidecarSuffixes)
        result.append(sidecar(storeFile, suffix));
    return result;
}

} // namespace StoreMigration
