/*
 * Turns a rank event kind's tint name into a palette role, falling back to Warning when none
 * matches.
 */
#include "Vemra/Views/Components/RankEventStyle.h"

namespace Vemra {

PaletteRole rankEventTint(RankingEngine::RankEventKind kind, std::optional<qint64> from, std::optional<qint64> to) {
    return Palette::role(kind.tint(from, to)).value_or(PaletteRole::Warning);
}

} // namespace Vemra
