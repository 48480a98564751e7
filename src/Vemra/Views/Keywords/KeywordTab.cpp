/*
 * Converts a keyword tab to and from its raw text and the JSON string stored for it, and picks the
 * tab the keyword column opens with for an app. Decoding runs from bytes to a JSON value, then to
 * text, then to a tab, and throws StoredValueError where a step rejects the value.
 */
#include "Vemra/Views/Keywords/KeywordTab.h"

#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/StoredJson.h"

namespace Vemra {

QString KeywordTab::rawValue() const {
    switch (m_value) {
    case tracking: return QStringLiteral("tracking");
    case research: return QStringLiteral("research");
    case competitors: return QStringLiteral("competitors");
    case insights: return QStringLiteral("insights");
    }
    // Reached only with a value outside the four cases, and then gives an empty string.
    return {};
}

std::optional<KeywordTab> KeywordTab::fromRawValue(const QString &raw) {
    // caseNamed compares raw with the raw value of each entry in allCases.
    const auto value = StoredJson::caseNamed(allCases, [](Value v) { return KeywordTab(v).rawValue(); }, raw);
    return value ? std::optional<KeywordTab>(*value) : std::nullopt;
}

QByteArray KeywordTab::toJsonData() const {
    return StoredJson::write(rawValue());
}

KeywordTab KeywordTab::fromJsonData(const QByteArray &data) {
    const QJsonValue value = StoredJson::parse(data);
    if (!value.isString())
        throw StoredValueError::malformed(QStringLiteral("A tab is a string."));
    const auto tab = fromRawValue(value.toString());
    if (!tab)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is no tab.").arg(value.toString()));
    return *tab;
}

KeywordTab initialKeywordTab(PerAppPreferences &preferences, qint64 appID, qint64 keywordCount) {
    // Example: an app with 2 keywords opens on research whatever is stored; with 3 or more the
    // stored tab is read.
    if (keywordCount < 3)
        return KeywordTab::research;
    // When load finds no stored tab, value_or falls back to tracking.
    return preferences.load<KeywordTab>(PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, appID))
        .value_or(KeywordTab::tracking);
}

} // namespace Vemra
