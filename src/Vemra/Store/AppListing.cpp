#include "Vemra/Store/AppListing.h"

#include "Platform/Text.h"

namespace Vemra {

AppListing::AppListing(const QString &storefrontCode_, QString name_, QString subtitle_, QString keywordField_,
                       QDateTime updatedAt_)
    : storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      name(std::move(name_)),
      subtitle(std::move(subtitle_)),
      keywordField(std::move(keywordField_)),
      updatedAt(std::move(updatedAt_)) {}

bool AppListing::hasKeywordField() const {
    // White space and line breaks: tab, U+000A–U+000D, U+0085 and the separators
    // Zs, Zl, Zp (all of them in the Basic Multilingual Plane).
    for (const QChar c : keywordField) {
        const ushort u = c.unicode();
        const bool blank = u == 0x09 || (u >= 0x0A && u <= 0x0D) || u == 0x85 ||
                           c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
                           c.category() == QChar::Separator_Paragraph;
        if (!blank)
            return true;
    }
    return false;
}

} // namespace Vemra
