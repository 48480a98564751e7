#pragma once
// A store in a temporary Application Support folder, and raw SQL helpers.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Store/SQLite.h"

#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace StoreTest {

inline QDateTime at(int day, int hour = 9, int minute = 0) {
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(hour, minute), Qt::UTC);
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

    // An app with one keyword, stored and saved.
    Vemra::TrackedApp addApp(qint64 adamID = 100, const QString &code = QStringLiteral("us")) {
        Vemra::TrackedApp app(adamID, QStringLiteral("App %1").arg(adamID), QStringLiteral("Dev"), std::nullopt,
                              std::nullopt, std::nullopt, {}, at(0), code);
        EXPECT_TRUE(context().insert(app));
        return app;
    }
    Vemra::Keyword addKeyword(const Vemra::TrackedApp &app, const QString &term, const QString &code = "us",
                              QDateTime createdAt = at(0)) {
        Vemra::Keyword keyword(term, code, createdAt, false);
        keyword.appID = app.persistentID;
        EXPECT_TRUE(context().insert(keyword));
        return keyword;
    }
    Vemra::RankSnapshot addSnapshot(const Vemra::Keyword &keyword, QDateTime fetchedAt, std::optional<qint64> position) {
        Vemra::RankSnapshot snapshot(fetchedAt, position, 500, std::nullopt);
        snapshot.keywordID = keyword.persistentID;
        EXPECT_TRUE(context().insert(snapshot));
        return snapshot;
    }

    TestSupport::TempHome home;
    QString path;
    std::unique_ptr<Vemra::ModelContainer> container;
};

} // namespace StoreTest
