#pragma once
// Turns the rank alerts of a tracking run into desktop notifications.
//
// Alerts are grouped by app name; the groups are posted in name order. An app
// with one to three alerts gets one notification per alert, most important
// first; an app with more gets one summary. deliver() returns the event ids
// whose alerts were posted (singly or inside a summary); the caller marks
// exactly those events notified. Nothing is posted while the user default
// "notificationsEnabled" is false, in the preview host, or without permission
// (here: without a reachable notification service). Main thread only.
#include "RankingEngine/RankEventKind.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Tracking/NotificationCenter.h"

#include "Platform/UserDefaults.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Vemra {

class AnalyticsService;

// One stored rank event offered to the user.
struct RankAlert {
    QUuid id = QUuid::createUuid();   // identity in lists only
    PersistentID eventID = 0;          // the stored RankEvent
    QString appName;                   // alerts are grouped by it
    QString term;
    QString storefrontCode;            // lower case, as stored
    RankingEngine::RankEventKind kind = RankingEngine::RankEventKind::moved;
    std::optional<qint64> from;
    std::optional<qint64> to;

    qint64 importance() const { return kind.importance(from, to); }
};

// "notificationsEnabled": a stored Boolean as it is; missing or not Boolean counts as true.
bool notificationsEnabledSetting(const Platform::UserDefaults &defaults = Platform::UserDefaults::standard());

class NotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int summaryThreshold = 3;   // more alerts of one app than this: one summary

    explicit NotificationService(std::shared_ptr<NotificationCenter> center,
                                 Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                                 QObject *parent = nullptr);

    NotificationAuthorizationStatus authorizationStatus() const { return m_status; }
    // Asks the notification center for the current permission.
    QCoro::Task<void> refreshStatus();
    // Asks for permission (alerts and sound); whether it was granted.
    QCoro::Task<bool> requestAuthorization();
    // Posts the alerts; the ids of the events whose alerts were posted.
    QCoro::Task<QSet<PersistentID>> deliver(QList<RankAlert> alerts);

    // Records "alert_delivered" for every delivered alert while set.
    void setAnalytics(AnalyticsService *analytics) { m_analytics = analytics; }
    AnalyticsService *analytics() const { return m_analytics; }

    // The texts of a single alert and of an app's summary.
    static QString title(const RankAlert &alert);
    static QString body(const RankAlert &alert);
    static QString summaryTitle(const QString &appName, qsizetype count);
    static QString summaryBody(const RankAlert &mostImportant);

signals:
    void authorizationStatusChanged();

private:
    void setStatus(NotificationAuthorizationStatus status);
    QCoro::Task<bool> post(QString title, QString body);
    void recordDelivered(const QList<RankAlert> &alerts, const QSet<PersistentID> &delivered);

    std::shared_ptr<NotificationCenter> m_center;
    Platform::UserDefaults &m_defaults;
    NotificationAuthorizationStatus m_status = NotificationAuthorizationStatus::notDetermined;
    AnalyticsService *m_analytics = nullptr;
};

} // namespace Vemra
