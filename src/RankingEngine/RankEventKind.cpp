/*
 * Maps each RankEventKind case to and from its stored name, and decodes one from JSON, throwing
 * DecodingError for a non-string or an unknown name.
 */
#include "RankingEngine/RankEventKind.h"

namespace RankingEngine {

QString RankEventKind::rawValue() const
{
    // Without a default label, compilers can warn when a case is added without a name here.
    switch (m_value) {
    case firstRanked: return QStringLiteral("firstRanked");
    case enteredTop10: return QStringLiteral("enteredTop10");
    case leftTop10: return QStringLiteral("leftTop10");
    case enteredTop50: return QStringLiteral("enteredTop50");
    case leftTop50: return QStringLiteral("leftTop50");
    case moved: return QStringLiteral("moved");
    case droppedOut: return QStringLiteral("droppedOut");
    }
    // Reached only for a value outside the seven cases; the empty text matches no name in
    // fromRawValue.
    return {};
}

std::optional<RankEventKind> RankEventKind::fromRawValue(const QString &name)
{
    // Linear scan over allCases: a text matching none of the seven names exactly, such as "Moved",
    // gives nullopt.
    for (Value kind : allCases)
        if (RankEventKind(kind).rawValue() == name)
            return RankEventKind(kind);
    return std::nullopt;
}

RankEventKind RankEventKind::fromJson(const QJsonValue &value)
{
    if (!value.isString())
        throw DecodingError("A rank event kind must be a string");
    if (const auto kind = fromRawValue(value.toString()))
        return *kind;
    throw DecodingError(QStringLiteral("Unknown rank event kind \"%1\"").arg(value.toString()).toStdString());
}

} // namespace RankingEngine
