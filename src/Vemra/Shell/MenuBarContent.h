#pragma once
// What the system tray panel shows and does, without widgets.
//
// The panel tells whether the store works, whether a refresh runs or when the
// last one finished, and lists the most important rank moves of the last 24
// hours (at most three, grouped by app). Its actions: refresh every keyword,
// open the main window, open the settings, quit. Everything shown is derived
// afresh from the tracking runner, the store state and the newest stored rank
// events; the controller keeps no state of its own beyond the last read of
// the events.
//
// While the panel is shown it follows the store (StoreChangeBatch): a save is
// read by what it names (every named event, and the keywords and apps of the
// events shown), so a save of anything else reads nothing. A failed read keeps
// the moves shown, is reported through the runner and shown in the panel
// (readFailed), and the next save reads everything again. Main thread only.
#include "Platform/Clock.h"
#include "RankingEngine/RankEventKind.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/RankEvent.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TrackedApp.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Vemra {

class ModelContext;
class StoreState;
class TrackingRunner;

// One stored rank event with what the panel shows of its keyword and app.
struct Mover {
    PersistentID eventID = 0;
    QDateTime at;
    RankingEngine::RankEventKind kind = RankingEngine::RankEventKind::moved;
    std::optional<qint64> fromPosition;
    std::optional<qint64> toPosition;
    bool hasKeyword = false;
    QString term;             // empty without a keyword
    QString storefrontCode;   // empty without a keyword
    QString appName;          // the keyword's app, else "Unknown app"

    qint64 importance() const { return kind.importance(fromPosition, toPosition); }
    // Places gained (from − to); absent when either position is.
    std::optional<qint64> delta() const;
    // The storefront's flag; empty without a keyword.
    QString flag() const;
    // "#14 → #8", "250+ → #37".
    QString positionsText() const;
};

struct MoverGroup {
    QString appName;
    std::vector<Mover> events;
};

namespace MenuBarRules {

inline constexpr int eventLimit = 100;       // newest events that take part
inline constexpr int moverLimit = 3;         // events listed
inline constexpr qint64 windowSeconds = 86'400;

// The groups of the panel from the newest events (newest first) at `now`:
// events later than now − 24 h, most important first (the newer first among
// equals), the first three, grouped by app name in order of their first event.
std::vector<MoverGroup> movers(const std::vector<Mover> &newestFirst, const QDateTime &now);

// "Refreshing 3 of 12", "Never refreshed" or "Updated 5 minutes ago".
QString statusText(bool isRefreshing, int completed, int total, const std::optional<QDateTime> &lastRefreshAt,
                   const QDateTime &now);

QString unknownAppName();
QString noMovesText();
QString databaseWarningText();

// The store reads of the panel: the stored rank events that can take part
// (the newest 100 of those later than now − 24 h, newest first), the keywords
// they name and those keywords' apps.
class MoverReads {
public:
    // Everything afresh at `now`.
    static StoreResult<MoverReads> read(const ModelContext &context, const QDateTime &now);

    // What a save of named rows makes of these reads: every event it names
    // (one may be new), the keywords and apps it names that the events shown
    // use, and those of new events. None when the save cannot be followed by
    // name (then everything is read again), or on a failed read; `readCount`
    // counts the records read.
    StoreResult<std::optional<MoverReads>> apply(const ModelContext &context, const StoreChanges &changes,
                                                 const QDateTime &now, int &readCount) const;

    // The events with their keyword's term and storefront and their app's
    // name, newest first (the later row first among equal times).
    std::vector<Mover> movers() const;

private:
    // Keeps the newest `eventLimit` events later than `cutoff`, and only the keywords and apps they use.
    void trim(const QDateTime &cutoff);

    std::vector<RankEvent> m_events;   // newest first
    bool m_complete = true;            // every stored event later than the cutoff is among them
    QHash<PersistentID, std::optional<Keyword>> m_keywords;
    QHash<PersistentID, std::optional<TrackedApp>> m_apps;
};

} // namespace MenuBarRules

class MenuBarContent : public QObject {
    Q_OBJECT
public:
    MenuBarContent(TrackingRunner &runner, const StoreState &storeState, ModelContext &context,
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);

    QString statusText() const;
    bool canRefresh() const;
    bool showsDatabaseWarning() const;
    const std::vector<MoverGroup> &movers() const { return m_movers; }
    // Whether the last read of the moves failed (the moves shown are those read before).
    bool readFailed() const { return m_readFailed; }
    // Reads of everything, and records read by name, since the panel was made.
    int fullReads() const { return m_fullReads; }
    int namedReads() const { return m_namedReads; }

    // While active (the panel is shown) the saves are taken in as they come;
    // becoming active reads everything afresh.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Reads the events again and recomputes the movers.
    void reload();
    // The Refresh action: every keyword, as a full run, in a task of its own.
    void refresh();

signals:
    // Something the panel shows has changed.
    void changed();

private:
    void follow(const StoreChanges &changes);
    void take(MenuBarRules::MoverReads reads, const QDateTime &now);
    void failed(const StoreError &error);

    TrackingRunner &m_runner;
    const StoreState &m_storeState;
    ModelContext &m_context;
    std::shared_ptr<Platform::Clock> m_clock;
    MenuBarRules::MoverReads m_reads;
    std::vector<MoverGroup> m_movers;
    bool m_active = false;
    bool m_current = false;   // false: the next save reads everything (nothing read yet, a failure, saves missed)
    bool m_readFailed = false;
    int m_fullReads = 0;
    int m_namedReads = 0;
};

} // namespace Vemra
