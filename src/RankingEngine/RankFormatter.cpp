/*
 * Turns an optional rank into its label, testing knowledge first and then ranking, so a position
 * given while unknown still shows the dash.
 */
#include "RankingEngine/RankFormatter.h"

namespace RankingEngine::RankFormatter {

QString label(std::optional<qint64> position, qint64 limit, bool known)
{
    if (!known)
        return QStringLiteral("\u2014");
    if (!position)
        return QString::number(limit) + QLatin1Char('+');
    return QLatin1Char('#') + QString::number(*position);
}

} // namespace RankingEngine::RankFormatter
