#pragma once
// The tracking table's sort: a field and a direction. Stored per app as the
// JSON object {"field": <raw value>, "isAscending": <Boolean>}; both keys are
// required when decoding. Default: rank, ascending. (The comparators come with
// the tracking table.)
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

enum class KeywordSortField { term, market, rank, daily, weekly, popularity, difficulty, opportunity };

inline constexpr std::array<KeywordSortField, 8> allKeywordSortFields = {
    KeywordSortField::term,       KeywordSortField::market,     KeywordSortField::rank,
    KeywordSortField::daily,      KeywordSortField::weekly,     KeywordSortField::popularity,
    KeywordSortField::difficulty, KeywordSortField::opportunity};

QString rawValue(KeywordSortField field);
std::optional<KeywordSortField> keywordSortField(const QString &raw);

struct KeywordSortState {
    KeywordSortField field = KeywordSortField::rank;
    bool isAscending = true;

    QByteArray toJsonData() const;
    // Throws StoredValueError for a missing key, a wrong type or an unknown field.
    static KeywordSortState fromJsonData(const QByteArray &data);
    bool operator==(const KeywordSortState &) const = default;
};

} // namespace Vemra
