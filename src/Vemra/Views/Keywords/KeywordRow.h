#pragma once
// What the tracking table shows, filters and sorts for one tracked keyword: a
// value copied out of the Keyword record and its history, holding only the
// record's id. Rows are equal when every field is equal, and identified by id.
//
// Built from the keyword, its checks and a reference time `now`:
//   position / positionLabel  of the latest check: "—" before the first check,
//                             "250+" when it did not find the app, else "#7"
//   dailyDelta / weeklyDelta  RankHistory::changeSince now − 86,400 / 604,800 s
//   wordCount                 blank-separated pieces (U+0020 only)
//   opportunity               from popularity, difficulty and the position,
//                             only when both metrics are known
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreResult.h"

#include "RankingEngine/RankObservation.h"

#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace Vemra {

class ModelContext;
struct Keyword;

struct KeywordRow {
    PersistentID id = 0;
    QString term;                          // as stored (normal form)
    QString flag;                          // of the keyword's market
    QString storefrontCode;                // as stored
    QString storefrontName;                // country name of the market
    QString positionLabel;                 // "—", "250+" or "#7"
    std::optional<qint64> position;        // of the latest check; absent before one or when unranked
    bool isPaused = false;
    bool hasRecentEvent = false;           // newest event less than a day old
    std::optional<qint64> dailyDelta;      // places gained over 86,400 s
    std::optional<qint64> weeklyDelta;     // places gained over 604,800 s
    // Ascending time: the checks of the last 30 days (the trend's window), and
    // every check when those do not reach back a week (see read()).
    QList<RankingEngine::RankObservation> observations;
    qint64 wordCount = 0;                  // blank-separated words of the term
    bool isPending = false;                // no check stored yet
    std::optional<qint64> difficulty;
    std::optional<qint64> popularity;
    std::optional<qint64> opportunity;     // only when popularity and difficulty are known
    QList<TopAppIcon> topApps;             // the first apps of the term's search, as handed in

    // The keys the sortable columns compare; a missing value sorts as noted.
    qint64 rankSortKey() const { return position.value_or(std::numeric_limits<qint64>::max()); }
    qint64 dailySortKey() const { return dailyDelta.value_or(std::numeric_limits<qint64>::min()); }
    qint64 weeklySortKey() const { return weeklyDelta.value_or(std::numeric_limits<qint64>::min()); }
    qint64 popularitySortKey() const { return popularity.value_or(-1); }
    qint64 difficultySortKey() const { return difficulty.value_or(-1); }
    qint64 opportunitySortKey() const { return opportunity.value_or(-1); }

    // The row of a keyword; `observations` in any order, `topApps` kept as given.
    static KeywordRow make(const Keyword &keyword, QList<RankingEngine::RankObservation> observations,
                           bool hasRecentEvent, const QDateTime &now, QList<TopAppIcon> topApps = {});
    // The row read from the store with recentObservations() and whether the
    // keyword's newest event is less than a day older than `now`.
    static StoreResult<KeywordRow> read(const ModelContext &context, const Keyword &keyword, const QDateTime &now,
                                        QList<TopAppIcon> topApps = {});
    // The checks a row needs, ascending: those of the last 30 days when they
    // include one at or before the weekly cut-off (so both baselines and the
    // latest check lie among them), else every check of the keyword. A year
    // of daily checks is not read on every rebuild.
    static StoreResult<QList<RankingEngine::RankObservation>> recentObservations(const ModelContext &context,
                                                                                const Keyword &keyword,
                                                                                const QDateTime &now);
    // When a row built at `now` from these checks would next read differently
    // with nothing stored in between: a check crossing the one-day or the
    // seven-day cut-off or leaving the trend's window, or the newest event (at
    // `newestEventAt`) ceasing to be recent. Invalid when nothing would.
    static QDateTime nextChange(const QList<RankingEngine::RankObservation> &observations,
                                const std::optional<QDateTime> &newestEventAt, const QDateTime &now);

    static constexpr int trendDays = 30;

    friend bool operator==(const KeywordRow &, const KeywordRow &) = default;
};

} // namespace Vemra
