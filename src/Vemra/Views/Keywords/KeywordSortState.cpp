/*
 * Maps each keyword sort field to its raw text, which spells the enumerator's own name, e.g.
 * opportunity gives "opportunity".
 */
#include "Vemra/Views/Keywords/KeywordSortState.h"

namespace Vemra {

QString rawValue(KeywordSortField field) {
    switch (field) {
    case KeywordSortField::term: return QStringLiteral("term");
    case KeywordSortField::market: return QStringLiteral("market");
    case KeywordSortField::rank: return QStringLiteral("rank");
    case KeywordSortField::daily: return QStringLiteral("daily");
    case KeywordSortField::weekly: return QStringLiteral("weekly");
    case KeywordSortField::popularity: return QStringLiteral("popularity");
    case KeywordSortField::difficulty: return QStringLiteral("difficulty");
    case KeywordSortField::opportunity: return QStringLiteral("opportunity");
    }
    // Reached only with a value outside the enum, and then yields an empty string.
    return {};
}

} // namespace Vemra
