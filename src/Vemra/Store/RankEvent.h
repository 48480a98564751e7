#pragma once
// One stored, notable movement of a keyword's rank (distinct from the rank
// rules' value type of the same name). The kind is stored by its name; any
// text can be stored, and a name that is none of the seven kinds reads as
// "moved".
#include "Vemra/Store/RecordTypes.h"

#include "RankingEngine/RankEventKind.h"

#include <QDateTime>

#include <optional>

namespace Vemra {

struct RankEvent {
    PersistentID persistentID = 0;

    QDateTime at = QDateTime::currentDateTimeUtc();
    QString kindRawValue = QStringLiteral("moved");
    std::optional<qint64> fromPosition;
    std::optional<qint64> toPosition;
    bool notified = false;
    PersistentID keywordID = 0;   // the owning Keyword; 0 = none

    RankEvent() = default;
    // A new event, not yet inserted; kindRawValue = the kind's stored name.
    RankEvent(QDateTime at, RankingEngine::RankEventKind kind, std::optional<qint64> fromPosition,
              std::optional<qint64> toPosition, bool notified);
    // The same with the kind given by its stored name (any text).
    RankEvent(QDateTime at, QString kindRawValue, std::optional<qint64> fromPosition,
              std::optional<qint64> toPosition, bool notified);

    // The stored kind; a name that is none of the seven reads as moved.
    RankingEngine::RankEventKind kind() const;

    // Places gained: from − to; absent when either position is absent.
    std::optional<qint64> delta() const;

    VEMRA_RECORD_IDENTITY(RankEvent)
};

} // namespace Vemra
