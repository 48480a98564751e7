#pragma once
// What the Data tab of the settings shows and does, without widgets: the
// number of stored apps and keywords, the CSV export of every app, and
// deleting all data.
//
// The numbers are counted when the tab is made and again when a save names
// apps or keywords. A count that fails keeps the numbers counted last (none
// before the first count that worked), is reported through the runner and
// shown (readFailed); the next save counts again.
//
// Deleting all data removes every row of the nine record types and the view
// preferences of every deleted app. The deletes and their save are one unit
// of work: a failure keeps the store exactly as it was (nothing deleted), the
// preferences stay, the failure goes to the tracking runner's reporter and
// the tab shows "The data could not be deleted.". Before it deletes, it stops
// whatever would write afterwards: the running refresh (and the queued ones),
// and every queued or running discovery, competitor scan and measurement.
// Main thread only.
#include "Vemra/Analytics/AnalyticsEventName.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/TrackedApp.h"

#include "Analytics/AnalyticsEvent.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace Vemra {

class AnalyticsService;
class CompetitorScanner;
class DiscoveryService;
class MetricsService;
class ModelContext;
class SavePanel;
class TrackingRunner;

class DataSettings : public QObject {
    Q_OBJECT
public:
    using TrackEvent = std::function<void(AnalyticsEventName, const Analytics::AnalyticsParams &)>;

    DataSettings(ModelContext &context, TrackingRunner *runner, AnalyticsService *analytics,
                 Platform::UserDefaults &defaults = Platform::UserDefaults::standard(), QObject *parent = nullptr);

    void setTrackEvent(TrackEvent track) { m_track = std::move(track); }
    // The other services whose work writes to the store (each may be absent).
    void setServices(DiscoveryService *discovery, CompetitorScanner *scanner, MetricsService *metrics);

    // Every stored app, oldest first.
    StoreResult<std::vector<TrackedApp>> apps() const;
    // The numbers as counted last; none before a count worked.
    std::optional<qint64> appCount() const;
    std::optional<qint64> keywordCount() const;
    // Whether the last count failed (the numbers are those counted before).
    bool readFailed() const { return m_readFailed; }
    // "%1 apps and %2 keywords are stored on this computer."; empty before a count worked.
    QString caption() const;
    // The problem of the last export or delete.
    const std::optional<QString> &message() const { return m_message; }

    // Counts "export_csv" (before the panel opens, so a cancelled export counts
    // too), then shows the save panel and writes the CSV of every app.
    void exportAll(SavePanel &panel);
    // Stops the work that writes to the store, then deletes every record and
    // the apps' view preferences (see above).
    bool deleteAll();

signals:
    // Counts or the message changed.
    void changed();

private:
    struct Counts {
        qint64 apps = 0;
        qint64 keywords = 0;
    };
    // Counts both numbers before taking either.
    void recount();
    void setMessage(std::optional<QString> message);
    void stopWork();

    ModelContext &m_context;
    TrackingRunner *m_runner;
    QPointer<DiscoveryService> m_discovery;
    QPointer<CompetitorScanner> m_scanner;
    QPointer<MetricsService> m_metrics;
    Platform::UserDefaults &m_defaults;
    TrackEvent m_track;
    std::optional<QString> m_message;
    std::optional<Counts> m_counts;
    bool m_readFailed = false;
};

} // namespace Vemra
