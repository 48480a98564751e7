#pragma once
// The keyword column's tab. Stored per app (PerAppPreferences) as a JSON string
// of its raw value, which equals the case name; the raw value is also the "tab"
// parameter of the "tab_selected" usage event.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

class KeywordTab {
public:
    // In this order wherever the tabs are listed.
    enum Value { tracking, research, competitors, insights };

    constexpr KeywordTab(Value value) : m_value(value) {}   // NOLINT: implicit by design
    constexpr operator Value() const { return m_value; }    // NOLINT: switch and compare like the enum

    static constexpr std::array<Value, 4> allCases = {tracking, research, competitors, insights};

    QString rawValue() const;
    // The tab of a raw value; nothing for any other text (case-sensitive).
    static std::optional<KeywordTab> fromRawValue(const QString &raw);

    // "\"research\""; decoding anything else throws StoredValueError.
    QByteArray toJsonData() const;
    static KeywordTab fromJsonData(const QByteArray &data);

private:
    Value m_value;
};

class PerAppPreferences;

// The tab the keyword column opens with: research while the app tracks fewer
// than 3 keywords, else the stored tab ("keywordTab.<id>"), else tracking.
KeywordTab initialKeywordTab(PerAppPreferences &preferences, qint64 appID, qint64 keywordCount);

} // namespace Vemra
