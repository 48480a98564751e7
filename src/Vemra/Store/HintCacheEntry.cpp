/*
 * Builds a cache row, lower-casing only the storefront code: the prefix and the hints are kept
 * exactly as given.
 */
#include "Vemra/Store/HintCacheEntry.h"

#include "Platform/Text.h"

namespace Vemra {

HintCacheEntry::HintCacheEntry(QString prefix_, const QString &storefrontCode_, QStringList hints_, QDateTime fetchedAt_)
    : prefix(std::move(prefix_)),
      storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      hints(std::move(hints_)),
      fetchedAt(std::move(fetchedAt_)) {}

} // namespace Vemra
