#pragma once
// A store in a temporary data home (XDG_DATA_HOME), raw SQL helpers and
// injected store failures.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Store/SQLite.h"

#include "support/TempHome.h"

#include <QDir>
#include <string>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace StoreTest {

inline QDateTime at(int day, int hour = 9, int minute = 0) {
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(hour, minute), Qt::UTC);
}

// Inserts and saves one record in a unit of its own.
template <class R> bool insertSaved(Vemra::ModelContext &context, R &record) {
    auto writer = context.writer();
    return writer.insert(record) && writer.save();
}
template <class R> bool updateSaved(Vemra::ModelContext &context, const R &record) {
    auto writer = context.writer();
    return writer.update(record) && writer.save();
}
template <class R> bool removeSaved(Vemra::ModelContext &context, const R &record) {
    auto writer = context.writer();
    return writer.remove(record) && writer.save();
}
// The stored row of `record` (fails the test when it cannot be read).
template <class R> std::optional<R> stored(const Vemra::ModelContext &context, const R &record) {
    auto row = context.fetch<R>(record.persistentID);
    EXPECT_TRUE(row.ok()) << row.error().message.toStdString();
    return row.valueOr(std::nullopt);
}
// The value of a read that must succeed.
template <class T> T read(Vemra::StoreResult<T> result) {
    EXPECT_TRUE(result.ok()) << result.error().message.toStdString();
    return std::move(result).valueOr(T{});
}

// While it lives, reads on the context's connection fail ("not authorized"):
// every read, or only those of `table`. Writes keep working.
class RefusedReads {
public:
    explicit RefusedReads(const Vemra::ModelContext &context, const char *table = nullptr)
        : m_db(context.database().handle()), m_table(table) {
        sqlite3_set_authorizer(m_db, &RefusedReads::authorize, this);
    }
    ~RefusedReads() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    RefusedReads(const RefusedReads &) = delete;
    RefusedReads &operator=(const RefusedReads &) = delete;

private:
    static int authorize(void *self, int action, const char *first, const char *, const char *, const char *) {
        const auto *refused = static_cast<const RefusedReads *>(self);
        if (!refused->m_table)
            return action == SQLITE_SELECT ? SQLITE_DENY : SQLITE_OK;
        return action == SQLITE_READ && first && std::string(first) == refused->m_table ? SQLITE_DENY : SQLITE_OK;
    }
    sqlite3 *m_db;
    const char *m_table;
};

// Another connection that holds the store's write lock while it lives; the
// context stops waiting for it at once.
class WriteLockHolder {
public:
    WriteLockHolder(Vemra::ModelContext &context, const QString &path) {
        sqlite3_busy_timeout(context.database().handle(), 0);
        EXPECT_TRUE(m_other.open(path, SQLITE_OPEN_READWRITE, nullptr));
        EXPECT_TRUE(m_other.exec("BEGIN IMMEDIATE"));
    }
    ~WriteLockHolder() { m_other.exec("ROLLBACK"); }

private:
    Vemra::SQLite::Database m_other;
};

// Lets the store file grow by only a few pages: a larger write fails as on a
// full disk, and SQLite abandons the whole open transaction.
inline void fillDisk(Vemra::ModelContext &context) {
    Vemra::SQLite::Statement pages(context.database(), "PRAGMA page_count");
    ASSERT_EQ(pages.step(), SQLITE_ROW);
    const QByteArray limit = "PRAGMA max_page_count = " + QByteArray::number(pages.int64(0) + 2);
    ASSERT_TRUE(context.database().exec(limit.constData()));
}

// The number of rows of `table`, by raw SQL on the context's connection.
inline qint64 rows(const Vemra::ModelContext &context, const char *table) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    Vemra::SQLite::Statement count(context.database(), sql.c_str());
    EXPECT_TRUE(count.isValid()) << table;
    if (!count.isValid() || count.step() != SQLITE_ROW)
        return -1;
    return count.int64(0);
}

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(home.applicationFolder());
        path = QDir(home.applicationFolder()).filePath(QStringLiteral("Vemra.store"));
        reopen();
    }
    void reopen() {
        container.reset();
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(path, &error);
        ASSERT_TRUE(container) << error.message.toStdString();
    }
    Vemra::ModelContext &context() { return container->mainContext(); }

    // Records stored and saved, each in a unit of its own.
    Vemra::TrackedApp addApp(qint64 adamID = 100, const QString &code = QStringLiteral("us")) {
        Vemra::TrackedApp app(adamID, QStringLiteral("App %1").arg(adamID), QStringLiteral("Dev"), std::nullopt,
                              std::nullopt, std::nullopt, {}, at(0), code);
        EXPECT_TRUE(insertSaved(context(), app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              QDateTime createdAt = at(0)) {
        Vemra::Keyword keyword(term, code, createdAt, false);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(insertSaved(context(), keyword));
        return keyword;
    }
    Vemra::RankSnapshot addSnapshot(const Vemra::Keyword &keyword, QDateTime fetchedAt, std::optional<qint64> position) {
        Vemra::RankSnapshot snapshot(fetchedAt, position, 500, std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(insertSaved(context(), snapshot));
        return snapshot;
    }

    TestSupport::TempHome home;
    QString path;
    std::unique_ptr<Vemra::ModelContainer> container;
};

} // namespace StoreTest
