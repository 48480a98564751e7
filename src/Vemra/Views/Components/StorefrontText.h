#pragma once
// How the apps views write a market: its flag (a regional-indicator pair, which
// only a colour emoji font draws; without one the upper-cased code stands in)
// and its country name in the user's language (ICU, see countryName()).
#include "AppStoreClient/Storefront.h"

#include <QString>

#include <optional>

namespace Vemra::StorefrontText {

// Whether the desktop has a colour emoji font to draw flags with (looked up once).
bool canDrawFlags();
// Tests: pretend the font is there (true) or missing (false); nothing = look.
void overrideFlagSupport(std::optional<bool> drawable);

// The flag, or the upper-cased code without a colour emoji font.
QString flag(const AppStoreClient::Storefront &storefront);
// "🇩🇪 DE", or "DE" without a colour emoji font.
QString flagAndCode(const AppStoreClient::Storefront &storefront);
// "🇩🇪  Germany" (two blanks), or "DE  Germany" without a colour emoji font;
// the name in the user's language.
QString flagAndCountry(const AppStoreClient::Storefront &storefront);

} // namespace Vemra::StorefrontText
