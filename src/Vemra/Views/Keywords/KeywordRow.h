#pragma once
// What the tracking table shows, filters and sorts for one tracked keyword: a
// value copied out of the Keyword record and its history, holding only the
// record's id. Rows are equal when every field is equal, and identified by id.
//
// Built from the keyword, its checks and a reference time `now`:
//   position / positionLabel  of the latest check: "—" before the first check,
//                             "250+" when it did not find the app, else "#7"
//   dailyDelta / weeklyDelta  rankChange over 86,400 / 604,800 s
//   wordCount                 blank-separated pieces (U+0020 only)
//   opportunity               from popularity, difficulty and the position,
//                             only when both metrics are known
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

// Places gained between the latest check and the baseline: the latest check
// dated at or before `now` minus the window (the first of equal dates). Absent
// without a baseline, when the baseline is not older than the latest check
// (no check since the cut-off), or when either of the two is unranked.
std::optional<qint64> rankChange(const QList<RankingEngine::RankObservation> &observations, qint64 windowSeconds,
                                 const QDateTime &now);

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
    QList<RankingEngine::RankObservation> observations;   // every check, ascending time
    qint64 wordCount = 0;                  // blank-separated words of the term
    bool isPending = false;                // no check stored yet
    std::optional<qint64> difficulty;
    std::optional<qint64> popularity;
    std::optional<qint64> opportunity;     // only when popularity and difficulty are known

    // The keys the sortable columns compare; a missing value sorts as noted.
    qint64 rankSortKey() const { return position.value_or(std::numeric_limits<qint64>::max()); }
    qint64 dailySortKey() const { return dailyDelta.value_or(std::numeric_limits<qint64>::min()); }
    qint64 weeklySortKey() const { return weeklyDelta.value_or(std::numeric_limits<qint64>::min()); }
    qint64 popularitySortKey() const { return popularity.value_or(-1); }
    qint64 difficultySortKey() const { return difficulty.value_or(-1); }
    qint64 opportunitySortKey() const { return opportunity.value_or(-1); }

    // The row of a keyword; `observations` in any order.
    static KeywordRow make(const Keyword &keyword, QList<RankingEngine::RankObservation> observations,
                           bool hasRecentEvent, const QDateTime &now);
    // The row read from the store: the keyword's checks and whether its newest
    // event is less than a day older than `now`.
    static StoreResult<KeywordRow> read(const ModelContext &context, const Keyword &keyword, const QDateTime &now);

    friend bool operator==(const KeywordRow &, const KeywordRow &) = default;
};

} // namespace Vemra
