#include "Vemra/Views/Keywords/KeywordSortState.h"

#include "Vemra/Views/Components/StoredJson.h"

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
    return StoredJson::caseNamed(allKeywordSortFields, [](KeywordSortField f) { return rawValue(f); }, raw);
}

QByteArray KeywordSortState::toJsonData() const {
    return StoredJson::writeSort(rawValue(field), isAscending);
}

KeywordSortState KeywordSortState::fromJsonData(const QByteArray &data) {
    const auto [raw, ascending] = StoredJson::readSort(data);
    const auto field = keywordSortField(raw);
    if (!field)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is no sort field.").arg(raw));
    return {*field, ascending};
}

} // namespace Vemra
