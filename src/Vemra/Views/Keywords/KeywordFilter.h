#pragma once
// The filter of the keyword and suggestion tables, stored per app
// (PerAppPreferences) as one JSON object keyed by the field names below, in
// this order. Encoding writes every non-optional field and each optional one
// only when it has a value; decoding reads every key as optional (absent or
// null keeps the default), and a value of the wrong type, an unknown word count
// or an unknown source is an error.
//
// Matching. Both tables test, in order: the market (exact code), the text (the
// trimmed text found anywhere in the term, case and diacritics folded: NFD,
// marks removed, case folded), the word count, then
//   tracked keywords (KeywordRow): the rank (a position within the bounds; no
//     position passes exactly when includesUnranked) and the metric ranges;
//   suggestions (the research row): the metric ranges, the source, brand-like
//     terms (only with includesBrandLike), competitor gaps (evidence present
//     and no own position among it), and the rank: an analysed row like a
//     tracked one, an unanalysed row only while both rank bounds are absent.
// A metric with a bound hides a row whose metric is not measured. The market
// never makes a filter active. The research row is any type with the fields
// storefrontCode, term, wordCount, popularity, difficulty, opportunity,
// sources, isBrandLike, rivals (optional evidence with an optional `own`),
// isAnalyzed and position.
#include "KeywordDiscovery/CandidateSource.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace Vemra {

class PerAppPreferences;
struct KeywordRow;

// A row of the research table, as the filter reads it.
template <class Row>
concept SuggestionRowLike = requires(const Row &row) {
    row.isAnalyzed;
    row.rivals;
    row.sources;
};

// What the research form of the filter reads of a suggestion row.
struct SuggestionFacts {
    QString storefrontCode;
    QString term;
    qint64 wordCount = 0;
    std::optional<qint64> popularity;
    std::optional<qint64> difficulty;
    std::optional<qint64> opportunity;
    KeywordDiscovery::CandidateSources sources;
    bool isBrandLike = false;
    bool hasRivals = false;        // competitor evidence is present
    bool ownAmongRivals = false;   // ... and holds the user's own position
    bool isAnalyzed = false;
    std::optional<qint64> position;

    template <class Row>
    static SuggestionFacts of(const Row &row) {
        SuggestionFacts facts;
        facts.storefrontCode = row.storefrontCode;
        facts.term = row.term;
        facts.wordCount = qint64(row.wordCount);
        facts.popularity = optionalInteger(row.popularity);
        facts.difficulty = optionalInteger(row.difficulty);
        facts.opportunity = optionalInteger(row.opportunity);
        for (const auto &source : row.sources)
            facts.sources.insert(source);
        facts.isBrandLike = row.isBrandLike;
        facts.hasRivals = bool(row.rivals);
        facts.ownAmongRivals = row.rivals && bool(row.rivals->own);
        facts.isAnalyzed = row.isAnalyzed;
        facts.position = optionalInteger(row.position);
        return facts;
    }

private:
    template <class Optional>
    static std::optional<qint64> optionalInteger(const Optional &value) {
        return value ? std::optional<qint64>(qint64(*value)) : std::nullopt;
    }
};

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

    // Whether anything but the market narrows the rows.
    bool isActive() const;
    // The range test of the three metrics.
    bool matchesMetrics(std::optional<qint64> popularity, std::optional<qint64> difficulty,
                        std::optional<qint64> opportunity) const;
    // The tracking form.
    bool matches(const KeywordRow &row) const;
    // The research form.
    bool matches(const SuggestionFacts &row) const;
    template <SuggestionRowLike Row>
    bool matches(const Row &row) const {
        return matches(SuggestionFacts::of(row));
    }
    // Of the suggestion rows the research form rejects: (those that pass with
    // includesBrandLike on, while it is off and they are brand-like; all others).
    template <class Rows>
    std::pair<int, int> hiddenCounts(const Rows &rows) const {
        const Matcher matcher(*this);
        std::pair<int, int> counts{0, 0};
        for (const auto &row : rows)
            matcher.countHidden(SuggestionFacts::of(row), counts);
        return counts;
    }

    // A filter prepared for testing many rows (the text folded once).
    class Matcher {
    public:
        explicit Matcher(const KeywordFilter &filter);
        bool matches(const KeywordRow &row) const;
        bool matches(const SuggestionFacts &row) const;
        template <SuggestionRowLike Row>
        bool matches(const Row &row) const {
            return matches(SuggestionFacts::of(row));
        }
        void countHidden(const SuggestionFacts &row, std::pair<int, int> &counts) const;

    private:
        bool matchesShared(const QString &storefrontCode, const QString &term, qint64 wordCount) const;
        bool matchesRank(const std::optional<qint64> &position) const;
        bool matchesSuggestion(const SuggestionFacts &row, bool includesBrandLike) const;

        const KeywordFilter &m_filter;
        QString m_foldedText;   // empty: the text criterion is off
    };

    // The text as the search compares it: canonical decomposition, combining
    // marks removed, case folded.
    static QString foldedForSearch(const QString &text);

    bool operator==(const KeywordFilter &) const = default;
};

// The app's stored filter ("keywordFilter.<id>"), else the default filter.
KeywordFilter storedKeywordFilter(PerAppPreferences &preferences, qint64 appID);

} // namespace Vemra
