#pragma once
// The research table's sort: a field and a direction. Stored per app as the
// JSON object {"field": <raw value>, "isAscending": <Boolean>}; both keys are
// required when decoding. Default: opportunity, descending. (The comparators
// come with the research table.)
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

enum class SuggestionSortField { term, market, popularity, difficulty, opportunity, rank, rivals, score };

inline constexpr std::array<SuggestionSortField, 8> allSuggestionSortFields = {
    SuggestionSortField::term,        SuggestionSortField::market, SuggestionSortField::popularity,
    SuggestionSortField::difficulty,  SuggestionSortField::opportunity, SuggestionSortField::rank,
    SuggestionSortField::rivals,      SuggestionSortField::score};

QString rawValue(SuggestionSortField field);
std::optional<SuggestionSortField> suggestionSortField(const QString &raw);

struct SuggestionSortState {
    SuggestionSortField field = SuggestionSortField::opportunity;
    bool isAscending = false;

    QByteArray toJsonData() const;
    // Throws StoredValueError for a missing key, a wrong type or an unknown field.
    static SuggestionSortState fromJsonData(const QByteArray &data);
    bool operator==(const SuggestionSortState &) const = default;
};

} // namespace Vemra
