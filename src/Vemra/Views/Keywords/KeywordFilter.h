#pragma once
// The filter of the keyword and suggestion tables, stored per app
// (PerAppPreferences) as one JSON object keyed by the field names below, in
// this order. Encoding writes every non-optional field and each optional one
// only when it has a value; decoding reads every key as optional (absent or
// null keeps the default), and a value of the wrong type, an unknown word count
// or an unknown source is an error. (Matching rules come with the tables.)
#include "KeywordDiscovery/CandidateSource.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

struct KeywordFilter {
    enum class WordCount { any, one, two, threePlus };

    QString text;
    std::optional<QString> marketCode;   // none: all markets
    std::optional<qint64> minRank;
    std::optional<qint64> maxRank;
    bool includesUnranked = true;
    WordCount wordCount = WordCount::any;
    std::optional<qint64> minPopularity;
    std::optional<qint64> maxPopularity;
    std::optional<qint64> minDifficulty;
    std::optional<qint64> maxDifficulty;
    std::optional<qint64> minOpportunity;
    std::optional<qint64> maxOpportunity;
    std::optional<KeywordDiscovery::CandidateSource> source;
    bool includesBrandLike = false;
    bool onlyCompetitorGaps = false;

    static constexpr std::array<WordCount, 4> allWordCounts = {WordCount::any, WordCount::one, WordCount::two,
                                                               WordCount::threePlus};
    // "any", "one", "two", "threePlus".
    static QString rawValue(WordCount count);
    static std::optional<WordCount> wordCountFromRawValue(const QString &raw);

    QByteArray toJsonData() const;
    // Throws StoredValueError (see above).
    static KeywordFilter fromJsonData(const QByteArray &data);

    bool operator==(const KeywordFilter &) const = default;
};

} // namespace Vemra
