/*
 * Posts rank alerts through a NotificationCenter and keeps the last permission status it read.
 * deliver() checks the setting and the preview host, refreshes the status and asks for permission
 * when it is undetermined. It then groups the alerts by app name and posts each group singly or as
 * one summary through post(), which logs and swallows errors. The returned event ids cover only
 * posts that succeeded, and analytics records those same alerts.
 */
#include "Vemra/Tracking/NotificationService.h"

#include "Platform/Log.h"
#include "Platform/Text.h"
#include "RankingEngine/RankFormatter.h"
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Tracking/PreviewHost.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace Vemra {

namespace {

QString label(std::optional<qint64> position) { return RankingEngine::RankFormatter::label(position, 250, true); }

// Storefront codes are stored lower case and shown upper case: "us" becomes "US".
QString upperCode(const QString &code) { return Platform::Text::uppercasedFull(code); }

} // namespace

bool notificationsEnabledSetting(const Platform::UserDefaults &defaults) {
    // A missing or non-Boolean value gives no Boolean and falls back to enabled.
    return Platform::asBoolean(defaults.value(TrackingSettingsKeys::notificationsEnabled)).value_or(true);
}

NotificationService::NotificationService(std::shared_ptr<NotificationCenter> center, Platform::UserDefaults &defaults,
                                         QObject *parent)
    : QObject(parent), m_center(std::move(center)), m_defaults(defaults) {}

void NotificationService::setStatus(NotificationAuthorizationStatus status) {
    // The signal fires only on a real change, so repeated refreshes with the same answer stay
    // quiet.
    if (status == m_status)
        return;
    m_status = status;
    emit authorizationStatusChanged();
}

QCoro::Task<void> NotificationService::refreshStatus() {
    if (isRunningForPreviews())
        co_return;
    setStatus(co_await m_center->authorizationStatus());
}

QCoro::Task<bool> NotificationService::requestAuthorization() {
    if (isRunningForPreviews())
        co_return false;
    // A thrown request leaves `granted` false; the status is refreshed either way, so m_status
    // follows the center after a failure too.
    bool granted = false;
    try {
        granted = co_await m_center->requestAuthorization();
    } catch (const std::exception &error) {
        qCCritical(Platform::Log::notifications()).noquote()
            << QStringLiteral("Notification authorization failed: %1").arg(QString::fromUtf8(error.what()));
    }
    co_await refreshStatus();
    co_return granted;
}

QString NotificationService::title(const RankAlert &alert) { return alert.kind.sentence(alert.appName); }

QString NotificationService::body(const RankAlert &alert) {
    return tr("‘%1’ (%2): %3 → %4").arg(alert.term, upperCode(alert.storefrontCode), label(alert.from), label(alert.to));
}

QString NotificationService::summaryTitle(const QString &appName, qsizetype count) {
    return tr("%1: %2").arg(appName, Platform::Text::counted(count, tr("ranking change"), tr("ranking changes")));
}

QString NotificationService::summaryBody(const RankAlert &alert) {
    return tr("Biggest move: ‘%1’ (%2) %3 → %4")
        .arg(alert.term, upperCode(alert.storefrontCode), label(alert.from), label(alert.to));
}

QCoro::Task<bool> NotificationService::post(QString title, QString body) {
    try {
        // Each post gets a fresh random identifier; any exception from the center is logged and
        // becomes false, so one failed post does not stop the rest of a delivery.
        co_await m_center->add(QUuid::createUuid().toString(QUuid::WithoutBraces), title, body);
        co_return true;
    } catch (const std::exception &error) {
        qCCritical(Platform::Log::notifications()).noquote()
            << QStringLiteral("Notification could not be delivered: %1").arg(QString::fromUtf8(error.what()));
        co_return false;
    }
}

void NotificationService::recordDelivered(const QList<RankAlert> &alerts, const QSet<PersistentID> &delivered) {
    // One event per delivered alert, including each alert folded into a summary.
    if (!m_analytics)
        return;
    for (const RankAlert &alert : alerts)
        if (delivered.contains(alert.eventID))
            m_analytics->track(AnalyticsEventName::alertDelivered, {{QStringLiteral("kind"), alert.kind.rawValue()}});
}

QCoro::Task<QSet<PersistentID>> NotificationService::deliver(QList<RankAlert> alerts) {
    QSet<PersistentID> delivered;
    if (alerts.isEmpty() || !notificationsEnabledSetting(m_defaults) || isRunningForPreviews())
        co_return delivered;

    co_await refreshStatus();
    // Only an undetermined status leads to a request; a denied one is not asked again here.
    if (m_status == NotificationAuthorizationStatus::notDetermined)
        co_await requestAuthorization();
    if (m_status != NotificationAuthorizationStatus::authorized &&
        m_status != NotificationAuthorizationStatus::provisional)
        co_return delivered;

    // Groups by app name (plain text equality), in first-seen order, then ordered by name.
    QList<QList<RankAlert>> groups;
    // Maps an app name to its index in `groups`, so each app's alerts gather in arrival order.
    QHash<QString, qsizetype> groupOf;
    for (const RankAlert &alert : alerts) {
        auto it = groupOf.find(alert.appName);
        if (it == groupOf.end()) {
            it = groupOf.insert(alert.appName, groups.size());
            groups.append(QList<RankAlert>());
        }
        groups[*it].append(alert);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const QList<RankAlert> &a, const QList<RankAlert> &b) {
        return Platform::Text::scalarOrderLess(a.first().appName, b.first().appName);
    });

    for (QList<RankAlert> &group : groups) {
        // Most important first; equal importance keeps arrival order, and the summary below names
        // the first alert.
        std::stable_sort(group.begin(), group.end(),
                         [](const RankAlert &a, const RankAlert &b) { return a.importance() > b.importance(); });
        // With a threshold of 3, an app with 5 alerts gets one summary naming its top alert, and
        // all 5 event ids count as delivered if it posts; an app with 3 gets three posts, each
        // counted alone.
        if (group.size() > summaryThreshold) {
            if (co_await post(summaryTitle(group.first().appName, group.size()), summaryBody(group.first())))
                for (const RankAlert &alert : group)
                    delivered.insert(alert.eventID);
        } else {
            for (const RankAlert &alert : group)
                if (co_await post(title(alert), body(alert)))
                    delivered.insert(alert.eventID);
        }
    }

    recordDelivered(alerts, delivered);
    co_return delivered;
}

} // namespace Vemra
