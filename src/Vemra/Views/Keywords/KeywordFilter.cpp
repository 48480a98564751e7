#include "Vemra/Views/Keywords/KeywordFilter.h"

#include "Vemra/Views/Components/StoredJson.h"

#include <QJsonObject>

namespace Vemra {

namespace {

// The optional integer fields with their keys, in declaration order.
struct IntegerField {
    const char *key;
    std::optional<qint64> KeywordFilter::*member;
};

constexpr std::array<IntegerField, 2> rankFields = {{{"minRank", &KeywordFilter::minRank},
                                                     {"maxRank", &KeywordFilter::maxRank}}};
constexpr std::array<IntegerField, 6> metricFields = {{{"minPopularity", &KeywordFilter::minPopularity},
                                                       {"maxPopularity", &KeywordFilter::maxPopularity},
                                                       {"minDifficulty", &KeywordFilter::minDifficulty},
                                                       {"maxDifficulty", &KeywordFilter::maxDifficulty},
                                                       {"minOpportunity", &KeywordFilter::minOpportunity},
                                                       {"maxOpportunity", &KeywordFilter::maxOpportunity}}};

} // namespace

QString KeywordFilter::rawValue(WordCount count) {
    switch (count) {
    case WordCount::any: return QStringLiteral("any");
    case WordCount::one: return QStringLiteral("one");
    case WordCount::two: return QStringLiteral("two");
    case WordCount::threePlus: return QStringLiteral("threePlus");
    }
    return {};
}

std::optional<KeywordFilter::WordCount> KeywordFilter::wordCountFromRawValue(const QString &raw) {
    return StoredJson::caseNamed(allWordCounts, [](WordCount count) { return rawValue(count); }, raw);
}

QByteArray KeywordFilter::toJsonData() const {
    StoredJson::OrderedObject object;
    const auto addInteger = [&](const IntegerField &field) {
        if (const auto &value = this->*field.member)
            object.add(QLatin1String(field.key), QJsonValue(*value));
    };
    object.add(QStringLiteral("text"), text);
    if (marketCode)
        object.add(QStringLiteral("marketCode"), *marketCode);
    for (const IntegerField &field : rankFields)
        addInteger(field);
    object.add(QStringLiteral("includesUnranked"), includesUnranked);
    object.add(QStringLiteral("wordCount"), rawValue(wordCount));
    for (const IntegerField &field : metricFields)
        addInteger(field);
    if (source)
        object.add(QStringLiteral("source"), KeywordDiscovery::rawValue(*source));
    object.add(QStringLiteral("includesBrandLike"), includesBrandLike);
    object.add(QStringLiteral("onlyCompetitorGaps"), onlyCompetitorGaps);
    return object.toJson();
}

KeywordFilter KeywordFilter::fromJsonData(const QByteArray &data) {
    using namespace StoredJson;
    const QJsonObject object = StoredJson::object(data);
    KeywordFilter filter;
    filter.text = optionalString(object, QStringLiteral("text")).value_or(filter.text);
    filter.marketCode = optionalString(object, QStringLiteral("marketCode"));
    for (const IntegerField &field : rankFields)
        filter.*field.member = optionalInteger(object, QLatin1String(field.key));
    filter.includesUnranked = optionalBool(object, QStringLiteral("includesUnranked")).value_or(filter.includesUnranked);
    if (const auto raw = optionalString(object, QStringLiteral("wordCount"))) {
        const auto count = wordCountFromRawValue(*raw);
        if (!count)
            throw StoredValueError::malformed(QStringLiteral("\"%1\" is no word count.").arg(*raw));
        filter.wordCount = *count;
    }
    for (const IntegerField &field : metricFields)
        filter.*field.member = optionalInteger(object, QLatin1String(field.key));
    if (const auto raw = optionalString(object, QStringLiteral("source"))) {
        filter.source = KeywordDiscovery::candidateSource(*raw);
        if (!filter.source)
            throw StoredValueError::malformed(QStringLiteral("\"%1\" is no source.").arg(*raw));
    }
    filter.includesBrandLike = optionalBool(object, QStringLiteral("includesBrandLike")).value_or(filter.includesBrandLike);
    filter.onlyCompetitorGaps =
        optionalBool(object, QStringLiteral("onlyCompetitorGaps")).value_or(filter.onlyCompetitorGaps);
    return filter;
}

} // namespace Vemra
