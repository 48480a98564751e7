#pragma once
// Helpers of the shell tests: where screenshots go (<build>/screenshots/) and a
// few store writes.
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/NotificationCenter.h"
#include "Vemra/Store/PackedResultList.h"

#include <QDir>
#include <gtest/gtest.h>

namespace ShellTests {

// A notification service that refuses: no alert is posted.
class SilentNotificationCenter : public Vemra::NotificationCenter {
public:
    QCoro::Task<Vemra::NotificationAuthorizationStatus> authorizationStatus() override {
        co_return Vemra::NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

inline QString screenshotPath(const QString &name) {
    QDir().mkpath(QStringLiteral(VEMRA_SCREENSHOT_DIR));
    return QStringLiteral(VEMRA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

// 200 result ids with `appID` at `position`.
inline QList<qint64> resultList(qint64 appID, qint64 position) {
    QList<qint64> ids;
    for (qint64 i = 1; i <= 200; ++i)
        ids << (i == position ? appID : 9'000'000 + i);
    return ids;
}

// Store writes of the shell tests; each saves.
struct Seed {
    Vemra::ModelContext &context;

    Vemra::TrackedApp app(qint64 adamID, const QString &name, const QDateTime &at) {
        Vemra::TrackedApp app(adamID, name, "Dev", std::nullopt, std::nullopt, std::nullopt, {}, at, "us");
        auto writer = context.writer();
        EXPECT_TRUE(writer.insert(app));
        EXPECT_TRUE(writer.save());
        return app;
    }
    Vemra::Keyword keyword(const Vemra::TrackedApp &app, const QString &term, const QString &code,
                           const QDateTime &at) {
        Vemra::Keyword keyword(term, code, at, false);
        keyword.appID = app.persistentID;
        auto writer = context.writer();
        EXPECT_TRUE(writer.insert(keyword));
        EXPECT_TRUE(writer.save());
        return keyword;
    }
    // A suggestion of the app found at `at`: a window opened soon after
    // finds the app's discovery fresh and asks the App Store nothing.
    void freshSuggestion(const Vemra::TrackedApp &app, const QString &term, const QDateTime &at) {
        Vemra::KeywordSuggestion suggestion(term, app.storefrontCode, {"title"}, std::nullopt, 50, at, false, false);
        suggestion.appID = app.persistentID;
        auto writer = context.writer();
        EXPECT_TRUE(writer.insert(suggestion));
        EXPECT_TRUE(writer.save());
    }
    void event(const Vemra::Keyword &keyword, const QDateTime &at, RankingEngine::RankEventKind kind,
               std::optional<qint64> from, std::optional<qint64> to) {
        Vemra::RankEvent event(at, kind, from, to, true);
        event.keywordID = keyword.persistentID;
        auto writer = context.writer();
        EXPECT_TRUE(writer.insert(event));
        EXPECT_TRUE(writer.save());
    }
    // A check with a full result list in which the app stands at `position`.
    void snapshot(const Vemra::Keyword &keyword, const QDateTime &at, qint64 position, qint64 appID) {
        Vemra::RankSnapshot snapshot(at, position, 200, Vemra::packResultIDs(resultList(appID, position)));
        snapshot.keywordID = keyword.persistentID;
        auto writer = context.writer();
        EXPECT_TRUE(writer.insert(snapshot));
        EXPECT_TRUE(writer.save());
    }
};

} // namespace ShellTests
