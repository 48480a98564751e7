#pragma once
// Reads the module's fixture files from tests/data/AppStoreClient.
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray appStoreFixture(const QString &name) {
    QFile file(QStringLiteral(VEMRA_TEST_DATA_DIR "/AppStoreClient/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
