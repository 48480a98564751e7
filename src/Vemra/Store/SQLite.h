#pragma once
// Thin RAII layer over the SQLite C API, used only inside the store. Values
// always travel as bound parameters; SQL text is fixed at compile time.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace Vemra::SQLite {

// One connection. Closes on destruction.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens `path` with the given sqlite3_open_v2 flags; false with `error` on failure
    // (the handle is closed again). ":memory:" opens a private in-memory database.
    bool open(const QString &path, int flags, QString *error, int *code = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs SQL without parameters (schema, pragmas, transaction control).
    bool exec(const char *sql, QString *error = nullptr, int *code = nullptr);
    QString errorMessage() const;
    int errorCode() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement. Bind indexes start at 1, column indexes at 0.
class Statement {
public:
    Statement(const Database &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, bool value) { bind(index, qint64(value ? 1 : 0)); }
    void bind(int index, double value);
    void bind(int index, const QString &value);
    void bind(int index, const QByteArray &value);   // a null QByteArray binds NULL
    void bind(int index, const QDateTime &value);    // milliseconds since the epoch, UTC
    void bind(int index, const std::optional<qint64> &value);
    void bind(int index, const std::optional<double> &value);
    void bind(int index, const std::optional<QString> &value);
    void bind(int index, const std::optional<QDateTime> &value);

    // Returns SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    bool boolean(int column) const { return int64(column) != 0; }
    QString text(int column) const;
    QByteArray blob(int column) const;   // NULL reads as a null QByteArray
    QDateTime date(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<QDateTime> optionalDate(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};

QDateTime dateFromMilliseconds(qint64 ms);

} // namespace Vemra::SQLite
