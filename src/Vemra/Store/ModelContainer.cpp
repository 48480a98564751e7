#include "Vemra/Store/ModelContainer.h"

#include "Vemra/Store/SQLite.h"
#include "Vemra/Store/Schema.h"

#include "Platform/AppPaths.h"
#include "StoreMigration/StoreMigrator.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

namespace Vemra {

namespace {

constexpr char sqliteMagic[] = "SQLite format 3";   // 16 bytes with its NUL

// Reads the header of an existing store file without SQLite, so that a file we
// must not touch is never opened for writing. Returns true when the file is
// empty or carries our application id and a schema version we can open.
bool checkHeader(const QString &path, StoreError *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = {QStringLiteral("The store file “%1” could not be opened: %2").arg(path, file.errorString()),
                  SQLITE_CANTOPEN};
        return false;
    }
    const QByteArray header = file.read(100);
    if (header.isEmpty() && file.size() == 0)
        return true;   // an empty file is an empty database
    if (header.size() < 100 || !header.startsWith(QByteArray(sqliteMagic, sizeof sqliteMagic))) {
        *error = {QStringLiteral("The store file “%1” is not a database.").arg(path), SQLITE_NOTADB};
        return false;
    }
    const qint32 userVersion = qFromBigEndian<qint32>(header.constData() + 60);
    const qint32 applicationID = qFromBigEndian<qint32>(header.constData() + 68);
    if (applicationID != VemraSchemaV1::applicationID) {
        *error = {QStringLiteral("The store file “%1” is not a Vemra store (it has another schema).").arg(path),
                  SQLITE_NOTADB};
        return false;
    }
    const int ours = VemraSchemaV1::versionIdentifier.userVersion();
    if (userVersion > ours) {
        *error = {QStringLiteral("The store file “%1” was written by a newer version of Vemra (schema %2).")
                      .arg(path, SchemaVersion::fromUserVersion(userVersion).text()),
                  SQLITE_NOTADB};
        return false;
    }
    if (userVersion != ours) {
        *error = {QStringLiteral("The store file “%1” has an unknown schema version (%2).")
                      .arg(path, SchemaVersion::fromUserVersion(userVersion).text()),
                  SQLITE_NOTADB};
        return false;
    }
    return true;
}

// Settings of every connection.
bool configure(SQLite::Database &db, bool onDisk, QString *message, int *code) {
    if (!db.exec("PRAGMA foreign_keys = ON", message, code))
        return false;
    sqlite3_busy_timeout(db.handle(), 5000);
    // A 32 MB page cache keeps the indexes of a few years of history in memory.
    if (onDisk && !db.exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -32000", message, code))
        return false;
    return true;
}

// Makes the staged copy of an earlier release's store ours (see ModelContainer.h).
bool adoptLegacyStore(const QString &path, QString *problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return false;
    }
    const QByteArray header = file.read(100);
    file.close();
    if (header.size() < 100 || !header.startsWith(QByteArray(sqliteMagic, sizeof sqliteMagic))) {
        *problem = QStringLiteral("it is not a database");
        return false;
    }
    const qint32 userVersion = qFromBigEndian<qint32>(header.constData() + 60);
    const qint32 applicationID = qFromBigEndian<qint32>(header.constData() + 68);
    if (applicationID == VemraSchemaV1::applicationID && userVersion == VemraSchemaV1::versionIdentifier.userVersion())
        return true;   // already ours
    if (applicationID != 0 || userVersion != 0) {
        *problem = QStringLiteral("it has another schema (application id %1, version %2)").arg(applicationID).arg(userVersion);
        return false;
    }
    SQLite::Database db;
    QString message;
    int code = 0;
    if (!db.open(path, SQLITE_OPEN_READWRITE, &message, &code) || !configure(db, true, &message, &code)) {
        *problem = message;
        return false;
    }
    SQLite::Statement check(db, "PRAGMA quick_check");
    if (!check.isValid() || check.step() != SQLITE_ROW || check.text(0) != QLatin1String("ok")) {
        *problem = check.isValid() ? QStringLiteral("it is damaged (%1)").arg(check.text(0)) : db.errorMessage();
        return false;
    }
    check.reset();
    return Schema::isCompatible(db, problem) && Schema::adopt(db, problem);
}

// The number of schema objects: 0 for a new or empty database.
int schemaObjectCount(SQLite::Database &db, QString *message, int *code) {
    SQLite::Statement count(db, "SELECT COUNT(*) FROM sqlite_master");
    if (!count.isValid() || count.step() != SQLITE_ROW) {
        *message = db.errorMessage();
        *code = db.errorCode();
        return -1;
    }
    return int(count.int64(0));
}

} // namespace

ModelContainer::ModelContainer(std::unique_ptr<ModelContext> context, QString path)
    : m_context(std::move(context)), m_path(std::move(path)) {}

ModelContainer::~ModelContainer() = default;

std::unique_ptr<ModelContainer> ModelContainer::open(const QString &path, StoreError *error) {
    StoreError failure;
    const auto fail = [&](const QString &message, int code) {
        if (error)
            *error = {message, code};
        return nullptr;
    };
    const bool exists = QFileInfo::exists(path);
    if (exists && !checkHeader(path, &failure))
        return fail(failure.message, failure.sqliteCode);

    auto db = std::make_unique<SQLite::Database>();
    QString message;
    int code = 0;
    // The connection is only ever used on the main thread: no mutex around each call.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    if (!db->open(path, flags, &message, &code))
        return fail(QStringLiteral("The store file “%1” could not be opened: %2").arg(path, message), code);
    // A new store is the user's alone; SQLite gives its "-wal" and "-shm" files the same mode.
    if (!exists)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    if (!configure(*db, true, &message, &code))
        return fail(QStringLiteral("The store file “%1” could not be opened: %2").arg(path, message), code);

    const int objects = schemaObjectCount(*db, &message, &code);
    if (objects < 0)
        return fail(QStringLiteral("The store file “%1” could not be read: %2").arg(path, message), code);
    if (objects == 0) {
        // A new file: stamp and create the schema before switching to WAL, so the
        // header (application id, version) is in the main file from the start.
        if (!Schema::create(*db, &message))
            return fail(QStringLiteral("The store “%1” could not be created: %2").arg(path, message), db->errorCode());
    } else if (!Schema::hasAllTables(*db, &message)) {
        return fail(QStringLiteral("The store file “%1” does not have Vemra's schema: %2").arg(path, message),
                    SQLITE_NOTADB);
    } else if (!Schema::addMissingIndexes(*db, &message)) {
        // A store written before an index existed gets it here. Without it every
        // read still works, only slower, so the store opens all the same.
        qCWarning(Platform::Log::persistence).noquote()
            << QStringLiteral("Store index not created: %1").arg(message);
    }
    // WAL mode; the first read afterwards opens the "-wal" and "-shm" side files.
    if (!db->exec("PRAGMA journal_mode = WAL", &message, &code) || schemaObjectCount(*db, &message, &code) < 0)
        return fail(QStringLiteral("The store file “%1” could not be opened: %2").arg(path, message), code);

    auto context = std::make_unique<ModelContext>(std::move(db));
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(context), path));
}

std::unique_ptr<ModelContainer> ModelContainer::makeInMemoryContainer(StoreError *error) {
    auto db = std::make_unique<SQLite::Database>();
    QString message;
    int code = 0;
    if (!db->open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, &message,
                  &code) ||
        !configure(*db, false, &message, &code) || !Schema::create(*db, &message)) {
        if (error)
            *error = {QStringLiteral("The in-memory store could not be created: %1").arg(message), code};
        return nullptr;
    }
    auto context = std::make_unique<ModelContext>(std::move(db));
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(context), QString()));
}

std::unique_ptr<ModelContainer> ModelContainer::makeOnDiskContainer(StoreError *error) {
    const StoreMigration::StoreLocation location(Platform::AppPaths::dataHome());
    StoreMigration::StoreMigrator::Outcome outcome;
    try {
        outcome = StoreMigration::StoreMigrator::prepare(location, adoptLegacyStore);
    } catch (const StoreMigration::StoreMigrator::MigrationError &failure) {
        if (error)
            *error = {QString::fromUtf8(failure.what()), failure.code()};
        return nullptr;
    } catch (const std::exception &failure) {
        if (error)
            *error = {QString::fromUtf8(failure.what()), 0};
        return nullptr;
    }
    qCInfo(Platform::Log::persistence).noquote()
        << QStringLiteral("Store prepared: %1").arg(StoreMigration::StoreMigrator::toString(outcome));
    return open(location.storeURL(), error);
}

ModelContainer::AppContainer ModelContainer::makeAppContainer() {
    StoreError diskError;
    if (auto container = makeOnDiskContainer(&diskError))
        return {std::move(container), false};
    qCCritical(Platform::Log::persistence).noquote()
        << QStringLiteral("Store on disk unavailable, continuing in memory: %1").arg(diskError.localizedDescription());
    StoreError memoryError;
    if (auto container = makeInMemoryContainer(&memoryError))
        return {std::move(container), true};
    qFatal("Model container could not be created: %s", qPrintable(memoryError.localizedDescription()));
    return {};
}

} // namespace Vemra
