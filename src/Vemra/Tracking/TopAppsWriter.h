#pragma once
// Keeps, per searched term and storefront, the top apps of the latest result
// list and the whole list of result ids, so views can show who ranks for a
// term without asking the App Store again. One row per (term, storefront),
// updated in place. Never saves: the caller's writer does.
#include "AppStoreClient/SearchRanking.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Store/TermTopApps.h"

#include <optional>
#include <vector>

namespace Vemra {

class ModelContext;
class StoreWriter;

namespace TopAppsWriter {

// The entries store() would write: the ranking's top apps (at most 10), in result order.
std::vector<TopAppEntry> entries(const AppStoreClient::SearchRanking &ranking);
// Writes the ranking's top apps and packed result ids under its term and
// storefront code through `writer`. A ranking without top apps writes nothing.
// False (and the failure logged) when the stored row could not be read (then
// nothing is written over it) or the write failed (then the writer has failed).
bool store(const AppStoreClient::SearchRanking &ranking, const ModelContext &context, StoreWriter &writer);
// The stored row of exactly this term and storefront code, or nothing.
StoreResult<std::optional<TermTopApps>> existing(const QString &term, const QString &storefrontCode,
                                                 const ModelContext &context);

} // namespace TopAppsWriter

} // namespace Vemra
