#include "Vemra/Views/Keywords/KeywordSortState.h"

#include "Vemra/Views/Components/StoredJson.h"

#include <QJsonObject>

namespace Vemra {

QString rawValue(KeywordSortField field) {
    switch (field) {
    case KeywordSortField::term: return QStringLiteral("term");
    case KeywordSortField::market: return QStringLiteral("market");
    case KeywordSortField::rank: return QStringLiteral("rank");
    case KeywordSortField::daily: return QStringLiteral("daily");
    case KeywordSortField::weekly: return QStringLiteral("weekly");
    case KeywordSortField::popularity: return QStringLiteral("popularity");
    case KeywordSortField::difficulty: return QStringLiteral("difficulty");
    case KeywordSortField::opportunity: return QStringLiteral("opportunity");
    }
    return {};
}

std::optional<KeywordSortField> keywordSortField(const QString &raw) {
    for (KeywordSortField field : allKeywordSortFields)
        if (rawValue(field) == raw)
            return field;
    return std::nullopt;
}

QByteArray KeywordSortState::toJsonData() const {
    return StoredJson::OrderedObject()
        .add(QStringLiteral("field"), rawValue(field))
        .add(QStringLiteral("isAscending"), isAscending)
        .toJson();
}

KeywordSortState KeywordSortState::fromJsonData(const QByteArray &data) {
    const QJsonObject object = StoredJson::object(data);
    const QString raw = StoredJson::requiredString(object, QStringLiteral("field"));
    const auto field = keywordSortField(raw);
    if (!field)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is no sort field.").arg(raw));
    return {*field, StoredJson::requiredBool(object, QStringLiteral("isAscending"))};
}

} // namespace Vemra
