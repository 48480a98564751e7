/*
 * Wraps the SQLite C API: Database owns one connection handle and Statement owns one prepared
 * statement compiled against that connection. Values go in through bind overloads that map Qt and
 * optional types onto SQLite storage classes, and come out through column readers that mirror
 * them, so NULL, zero-length blobs and dates survive a round trip. A statement is used by binding
 * (indexes from 1), stepping until SQLITE_DONE, reading columns (from 0) on each SQLITE_ROW, and
 * calling reset() before reuse.
 */
#include "Vemra/Store/SQLite.h"

#include <sqlite3.h>

namespace Vemra::SQLite {

Database::~Database() { close(); }

bool Database::open(const QString &path, int flags, QString *error, int *code) {
    // Closing first lets open() be called again on the same object without leaking the previous
    // handle.
    close();
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails; its message is more specific than
        // the generic text for the code, and close() below frees that handle.
        if (error)
            *error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (code)
            *code = rc;
        close();
        return false;
    }
    // With extended result codes on, exec() and step() report codes such as
    // SQLITE_CONSTRAINT_UNIQUE rather than only the primary code.
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void Database::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Database::exec(const char *sql, QString *error, int *code) {
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        if (code)
            *code = rc;
        // The message is allocated by SQLite and must be released with sqlite3_free; it is null
        // when SQLite gave none.
        sqlite3_free(message);
        return false;
    }
    return true;
}

QString Database::errorMessage() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

// Without a connection there is no error state to ask, so misuse is reported.
int Database::errorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE; }

// Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
int Database::changes() const { return sqlite3_changes(m_db); }

Statement::Statement(const Database &db, const char *sql) {
    // On failure the statement stays null, so isValid() is false and callers read the reason from
    // db.errorMessage().
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bindNull(int index) { sqlite3_bind_null(m_stmt, index); }
void Statement::bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
void Statement::bind(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }

void Statement::bind(int index, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this method
    // returns; the explicit byte length avoids relying on a terminating zero.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, const QByteArray &value) {
    // A null QByteArray binds NULL, while an empty but non-null one binds a zero-length blob, so
    // the two stay distinct in the table.
    if (value.isNull())
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, const QDateTime &value) { bind(index, value.toMSecsSinceEpoch()); }

void Statement::bind(int index, const std::optional<qint64> &value) {
    value ? bind(index, *value) : bindNull(index);
}
void Statement::bind(int index, const std::optional<double> &value) {
    value ? bind(index, *value) : bindNull(index);
}
void Statement::bind(int index, const std::optional<QString> &value) {
    value ? bind(index, *value) : bindNull(index);
}
void Statement::bind(int index, const std::optional<QDateTime> &value) {
    value ? bind(index, *value) : bindNull(index);
}

int Statement::step() { return sqlite3_step(m_stmt); }

void Statement::reset() {
    sqlite3_reset(m_stmt);
    // Clearing the bindings after the reset makes any parameter not bound again on the next run
    // read as NULL instead of keeping the previous value.
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
qint64 Statement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString Statement::text(int column) const {
    // The text pointer is fetched before the byte count so that the count describes that UTF-8
    // text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray Statement::blob(int column) const {
    if (isNull(column))
        return {};
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite returns a null pointer for a zero-length blob, so an empty but non-null array is
    // built here to keep it apart from NULL, matching bind().
    if (!data || size == 0)
        return QByteArray("");   // zero-length, but not null
    return QByteArray(static_cast<const char *>(data), size);
}

// A NULL column reads as 0 and so as the epoch; optionalDate() is the reader that tells NULL
// apart.
QDateTime Statement::date(int column) const { return dateFromMilliseconds(int64(column)); }

std::optional<qint64> Statement::optionalInt64(int column) const {
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}
std::optional<double> Statement::optionalReal(int column) const {
    if (isNull(column))
        return std::nullopt;
    return real(column);
}
std::optional<QString> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}
std::optional<QDateTime> Statement::optionalDate(int column) const {
    if (isNull(column))
        return std::nullopt;
    return date(column);
}

QDateTime dateFromMilliseconds(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

} // namespace Vemra::SQLite
