#include "Vemra/Views/Research/SuggestionSortState.h"

#include "Vemra/Views/Components/StoredJson.h"

#include <QJsonObject>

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
    for (SuggestionSortField field : allSuggestionSortFields)
        if (rawValue(field) == raw)
            return field;
    return std::nullopt;
}

QByteArray SuggestionSortState::toJsonData() const {
    return StoredJson::OrderedObject()
        .add(QStringLiteral("field"), rawValue(field))
        .add(QStringLiteral("isAscending"), isAscending)
        .toJson();
}

SuggestionSortState SuggestionSortState::fromJsonData(const QByteArray &data) {
    const QJsonObject object = StoredJson::object(data);
    const QString raw = StoredJson::requiredString(object, QStringLiteral("field"));
    const auto field = suggestionSortField(raw);
    if (!field)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is no sort field.").arg(raw));
    return {*field, StoredJson::requiredBool(object, QStringLiteral("isAscending"))};
}

} // namespace Vemra
