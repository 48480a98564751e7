/*
 * Formats a storefront either with its flag emoji or with its upper-case code only. The choice
 * depends on whether a colour emoji font family is installed. That check runs once and is cached,
 * and an override, when set, is consulted first.
 */
#include "Vemra/Views/Components/StorefrontText.h"

#include <QFontDatabase>

namespace Vemra::StorefrontText {

namespace {

std::optional<bool> &flagOverride() {
    // The value is nullopt while there is no override.
    static std::optional<bool> value;
    return value;
}

} // namespace

bool canDrawFlags() {
    // A set override wins on every call, even after detection has been cached.
    if (flagOverride())
        return *flagOverride();
    // The lambda runs once, on the first call without an override, and its result stays for the
    // rest of the process, so fonts installed later are not seen.
    static const bool found = [] {
        // Colour emoji families ("Noto Color Emoji", "Twemoji", "JoyPixels");
        // a monochrome emoji font has no flags.
        for (const QString &family : QFontDatabase::families()) {
            const bool colourEmoji = family.contains(QLatin1String("Color Emoji"), Qt::CaseInsensitive) ||
                                     family.contains(QLatin1String("Twemoji"), Qt::CaseInsensitive) ||
                                     family.contains(QLatin1String("JoyPixels"), Qt::CaseInsensitive);
            if (colourEmoji)
                return true;
        }
        return false;
    }();
    return found;
}

// Passing nullopt returns to the detected answer.
void overrideFlagSupport(std::optional<bool> drawable) { flagOverride() = drawable; }

QString flag(const AppStoreClient::Storefront &storefront) {
    return canDrawFlags() ? storefront.flag() : AppStoreClient::fullUpperCase(storefront.code());
}

QString flagAndCode(const AppStoreClient::Storefront &storefront) {
    const QString code = AppStoreClient::fullUpperCase(storefront.code());
    // For example "🇩🇪 DE" with flags, else just "DE".
    return canDrawFlags() ? storefront.flag() + QLatin1Char(' ') + code : code;
}

QString flagAndCountry(const AppStoreClient::Storefront &storefront) {
    // Two spaces separate the flag, or the code in its place, from the country name.
    return flag(storefront) + QStringLiteral("  ") + AppStoreClient::countryName(storefront.code());
}

} // namespace Vemra::StorefrontText
