#include "Vemra/Views/Research/SuggestionSortState.h"

#include "Vemra/Views/Components/StoredJson.h"

namespace Vemra {

QString rawValue(SuggestionSortField field) {
    switch (field) {
    case SuggestionSortField::term: return QStringLiteral("term");
    case SuggestionSortField::market: return QStringLiteral("market");
    case SuggestionSortField::popularity: return QStringLiteral("popularity");
    case SuggestionSortField::difficulty: return QStringLiteral("difficulty");
    case SuggestionSortField::opportunity: return QStringLiteral("opportunity");
    case SuggestionSortField::rank: return QStringLiteral("rank");
    case SuggestionSortField::rivals: return QStringLiteral("rivals");
    case SuggestionSortField::score: return QStringLiteral("score");
    }
    return {};
}

std::optional<SuggestionSortField> suggestionSortField(const QString &raw) {
    return StoredJson::caseNamed(allSuggestionSortFields, [](SuggestionSortField f) { return rawValue(f); }, raw);
}

QByteArray SuggestionSortState::toJsonData() const {
    return StoredJson::writeSort(rawValue(field), isAscending);
}

SuggestionSortState SuggestionSortState::fromJsonData(const QByteArray &data) {
    const auto [raw, ascending] = StoredJson::readSort(data);
    const auto field = suggestionSortField(raw);
    if (!field)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is no sort field.").arg(raw));
    return {*field, ascending};
}

} // namespace Vemra
