#pragma once
// Where the application keeps its store: "Vemra.store" (with its "-wal" and
// "-shm" side files) in the folder "com.velquarisoft.Vemra" inside Application
// Support. Earlier releases kept "default.store" directly in Application
// Support; legacyStoreURL() names that file.
//
// Locations are plain local file-system paths (never percent-encoded URLs).
#include <QString>
#include <QStringList>

namespace StoreMigration {

class StoreLocation {
public:
    static inline const QString folderName = QStringLiteral("com.velquarisoft.Vemra");
    static inline const QString storeFileName = QStringLiteral("Vemra.store");
    static inline const QString legacyStoreFileName = QStringLiteral("default.store");
    // The side files of a store, in this order.
    static inline const QStringList sidecarSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm")};

    explicit StoreLocation(const QString &dataHome);

    // The data home (XDG_DATA_HOME) this location is built on.
    const QString &dataHome() const { return m_dataHome; }
    // <data home>/com.velquarisoft.Vemra (also the folder of the assistant socket).
    QString folder() const;
    // <folder>/Vemra.store
    QString storeURL() const;
    // <data home>/default.store
    QString legacyStoreURL() const;

    // The file itself, then its "-wal" and its "-shm" side file, all in the same folder.
    static QStringList files(const QString &storeFile);
    // The side file of a store file for one suffix ("Vemra.store" + "-wal" = "Vemra.store-wal").
    static QString sidecar(const QString &storeFile, const QString &suffix);

    friend bool operator==(const StoreLocation &, const StoreLocation &) = default;

private:
    QString m_dataHome;
};

} // namespace StoreMigration
