/*
 * Backs the data settings: counts of stored apps and keywords, a CSV export of every app, and
 * deleting every stored record. A StoreChangeBatch on tracked-app and keyword records triggers
 * recount, which updates the counts on success and emits changed either way. m_message carries the
 * result of the last export or delete. deleteAll first stops work through the runner and the
 * services given by setServices, then removes the store data and the per-app preferences of the
 * apps that were stored.
 */
#include "Vemra/Views/Settings/DataSettings.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/ExportService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include "Platform/Log.h"

#include <QPointer>

#include <algorithm>

namespace Vemra {

DataSettings::DataSettings(ModelContext &context, TrackingRunner *runner, AnalyticsService *analytics,
                           Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_context(context), m_runner(runner), m_defaults(defaults) {
    // The QPointer turns to null if the service is destroyed first; the lambda checks it on every
    // call and drops the event then.
    QPointer<AnalyticsService> service(analytics);
    m_track = [service](AnalyticsEventName name, const Analytics::AnalyticsParams &params) {
        if (service)
            service->track(name, params);
    };
    // The batch is parented to this object, and saves of other record types do not trigger a
    // recount.
    auto *saves = new StoreChangeBatch(m_context, RecordTypes(RecordType::TrackedApp) | RecordType::Keyword, this);
    connect(saves, &StoreChangeBatch::changed, this, &DataSettings::recount);
    recount();
}

void DataSettings::setServices(DiscoveryService *discovery, CompetitorScanner *scanner, MetricsService *metrics) {
    // Any of these may be null; stopWork skips the null ones.
    m_discovery = discovery;
    m_scanner = scanner;
    m_metrics = metrics;
}

void DataSettings::stopWork() {
    if (m_runner)
        m_runner->stopRun();
    if (m_discovery)
        m_discovery->cancelAll();
    if (m_scanner)
        m_scanner->stopAll();
    if (m_metrics)
        m_metrics->cancelAll();
}

StoreResult<std::vector<TrackedApp>> DataSettings::apps() const {
    return m_context.fetchAll<TrackedApp>().map([](std::vector<TrackedApp> apps) {
        // stable_sort keeps the store order for apps with the same addedAt.
        std::stable_sort(apps.begin(), apps.end(),
                         [](const TrackedApp &a, const TrackedApp &b) { return a.addedAt < b.addedAt; });
        return apps;
    });
}

std::optional<qint64> DataSettings::appCount() const {
    return m_counts ? std::optional<qint64>(m_counts->apps) : std::nullopt;
}

std::optional<qint64> DataSettings::keywordCount() const {
    return m_counts ? std::optional<qint64>(m_counts->keywords) : std::nullopt;
}

QString DataSettings::caption() const {
    return m_counts ? SettingsTexts::storedCaption(m_counts->apps, m_counts->keywords) : QString();
}

void DataSettings::recount() {
    auto apps = m_context.count<TrackedApp>();
    // Keywords are counted only when the app count succeeded; otherwise the app error is carried
    // forward, so a single report covers both.
    auto keywords = apps.ok() ? m_context.count<Keyword>() : StoreResult<qint64>(apps.error());
    if (!keywords.ok()) {
        // The numbers counted last stay; the next save counts again.
        m_readFailed = true;
        if (m_runner)
            m_runner->report(keywords.error());
        else
            qCWarning(Platform::Log::persistence).noquote() << keywords.error().message;
        // changed fires on failure too, so a view can read m_readFailed.
        emit changed();
        return;
    }
    m_readFailed = false;
    m_counts = Counts{*apps, *keywords};
    emit changed();
}

void DataSettings::setMessage(std::optional<QString> message) {
    // An equal message emits nothing, so setting the same message twice causes no redraw.
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit changed();
}

void DataSettings::exportAll(SavePanel &panel) {
    // The previous message is cleared first, so a failed export never shows the earlier result.
    setMessage(std::nullopt);
    if (m_track)
        m_track(AnalyticsEventName::exportCSV, {{QStringLiteral("scope"), QStringLiteral("all")}});
    const QString name = ExportService::fileName(std::nullopt);
    auto stored = apps();
    if (!stored.ok()) {
        // Never an empty file for apps that could not be read.
        if (m_runner)
            m_runner->report(stored.error());
        setMessage(ExportService::notReadMessage());
        return;
    }
    // Whatever exportApps returns, a message or nullopt, becomes the new message.
    setMessage(ExportService::exportApps(*stored, name, m_context, panel));
}

bool DataSettings::deleteAll() {
    // Nothing that is under way may write after the delete: what it stored
    // before goes with the rest.
    stopWork();
    // The apps whose view preferences go with them; without them nothing is deleted.
    auto all = m_context.fetchAll<TrackedApp>();
    if (!all.ok()) {
        if (m_runner)
            m_runner->report(all.error());
        setMessage(SettingsTexts::deleteFailedMessage());
        return false;
    }
    // IDs are collected before the delete, because the apps can no longer be read afterwards.
    QList<qint64> adamIDs;
    for (const TrackedApp &app : *all)
        adamIDs.append(app.adamID);
    auto writer = m_context.writer();
    // save runs only when deleteAllData succeeded. Either failure returns before the preferences
    // are touched, so they are removed only after the store delete is saved.
    if (!writer.deleteAllData() || !writer.save()) {
        if (m_runner)
            m_runner->report(writer.error());
        else
            qCWarning(Platform::Log::persistence).noquote() << writer.error().message;
        setMessage(SettingsTexts::deleteFailedMessage());
        return false;
    }
    PerAppPreferences preferences(m_defaults);
    for (qint64 adamID : adamIDs)
        preferences.removeAll(adamID);
    setMessage(std::nullopt);
    // Counts again at once, so the caption shows the emptied store without waiting for the change
    // batch.
    recount();
    return true;
}

} // namespace Vemra
