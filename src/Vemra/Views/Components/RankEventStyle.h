#pragma once
// The look of a rank event: its kind's symbol (through the symbol table) and
// tint (a palette role) for the positions before and after. Title, sentence and
// importance live with the kind (RankingEngine::RankEventKind).
#include "Vemra/Views/Look/Palette.h"

#include "RankingEngine/RankEventKind.h"

#include <optional>

namespace Vemra {

// Success or Warning, as RankEventKind::tint names it.
PaletteRole rankEventTint(RankingEngine::RankEventKind kind, std::optional<qint64> from, std::optional<qint64> to);

} // namespace Vemra
