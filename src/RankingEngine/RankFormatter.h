#pragma once
// The one way a rank is written as text.
#include <QString>

#include <optional>

namespace RankingEngine::RankFormatter {

// "—" when nothing is known, "<limit>+" when not ranked (limit 250: "250+"),
// else "#<position>" ("#7"), in plain digits.
QString label(std::optional<qint64> position, qint64 limit, bool known);

} // namespace RankingEngine::RankFormatter
