#pragma once
// Builds the store at launch: on disk first, in memory when the disk store is
// unavailable, a fatal stop when neither works. The format and the unit of work
// are described in ModelContext.h.
//
// Opening a store file never changes a file that is not ours: before SQLite
// touches an existing file, its header is read directly. A file that is not an
// SQLite database, carries another application id or schema, or was written by
// a newer schema version is left byte-for-byte as it is and the open fails. An
// empty (zero-length) file or a missing one gets the schema.
//
// The store of an earlier release is copied in before the open (StoreMigrator)
// and checked on its private copy by the same rules: a copy without our header
// is adopted when it passes SQLite's quick check and has every table, column,
// reference and unique key of the schema (it gets the missing indexes and our
// header); otherwise it is not placed at all, the original stays as it was and
// a new store starts. Either way the launch ends with a store on disk.
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/StoreError.h"

#include <QString>

#include <memory>

namespace Vemra {

class ModelContainer {
public:
    ~ModelContainer();
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    struct AppContainer {
        std::unique_ptr<ModelContainer> container;
        bool isInMemory = false;
    };

    // The application's container: makeOnDiskContainer(); on failure logs
    // "Store on disk unavailable, continuing in memory: <error>" (error, category
    // persistence) and returns makeInMemoryContainer() with isInMemory true. When
    // that fails too the process stops: "Model container could not be created: <error>".
    static AppContainer makeAppContainer();
    // Prepares the store location (the application folder, the one-time copy of
    // an earlier release's store), logs "Store prepared: <outcome>" (info), then
    // opens <data home>/com.velquarisoft.Vemra/Vemra.store.
    static std::unique_ptr<ModelContainer> makeOnDiskContainer(StoreError *error);
    static std::unique_ptr<ModelContainer> makeInMemoryContainer(StoreError *error);
    // Opens (or creates) the store file at `path`; the folder must exist. A
    // store of this schema written before one of its indexes existed gets the
    // index here (a warning is logged if it cannot be made; reads still work).
    static std::unique_ptr<ModelContainer> open(const QString &path, StoreError *error);

    ModelContext &mainContext() { return *m_context; }
    const ModelContext &mainContext() const { return *m_context; }
    bool isInMemory() const { return m_path.isEmpty(); }
    QString storePath() const { return m_path; }   // empty for the in-memory store

private:
    ModelContainer(std::unique_ptr<ModelContext> context, QString path);

    std::unique_ptr<ModelContext> m_context;
    QString m_path;
};

// Whether the application runs on an in-memory store (the disk store could not
// be opened): nothing changed in this run outlasts it. Fixed at construction.
class StoreState {
public:
    explicit StoreState(bool isTemporary) : m_isTemporary(isTemporary) {}
    bool isTemporary() const { return m_isTemporary; }

private:
    const bool m_isTemporary;
};

} // namespace Vemra
