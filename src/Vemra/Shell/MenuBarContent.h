#pragma once
// What the system tray panel shows and does, without widgets.
//
// The panel tells whether the store works, whether a refresh runs or when the
// last one finished, and lists the most important rank moves of the last 24
// hours (at most three, grouped by app). Its actions: refresh every keyword,
// open the main window, open the settings, quit. Everything shown is derived
// afresh from the tracking runner, the store state and the newest stored rank
// events; the controller keeps no state of its own beyond the last read of
// the events. Main thread only.
#include "Platform/Clock.h"
#include "RankingEngine/RankEventKind.h"
#include "Vemra/Store/RecordTypes.h"

#include <QDateTime>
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

// The store read of the panel: the stored rank events that can take part at
// `now` (the newest 100 of those later than now − 24 h, newest first), each
// with its keyword's term and storefront and its app's name.
std::vector<Mover> recentMovers(const ModelContext &context, const QDateTime &now);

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

    // While active (the panel is shown) saved rank events are read again at
    // once; becoming active reads them afresh.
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
    TrackingRunner &m_runner;
    const StoreState &m_storeState;
    ModelContext &m_context;
    std::shared_ptr<Platform::Clock> m_clock;
    std::vector<MoverGroup> m_movers;
    bool m_active = false;
};

} // namespace Vemra
