/*
 * Encodes the keyword filter to and from its stored JSON object and tests rows of the tracking and
 * research tables against it. The integer bounds are reached through tables of member pointers, so
 * encoding and decoding handle every bound with one loop each. Matching runs through Matcher,
 * which folds the search text once and then tests the market, text and word count shared by both
 * tables before the rules of the table at hand. KeywordFilter::matches builds a fresh Matcher for
 * each call, so a caller testing many rows keeps one Matcher instead; that Matcher holds a
 * reference to the filter and must not outlive it.
 */
#include "Vemra/Views/Keywords/KeywordFilter.h"

#include "Vemra/Views/Keywords/KeywordRow.h"

#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/StoredJson.h"

#include <QJsonObject>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace Vemra {

namespace {

// The optional integer fields with their keys, in declaration order.
struct IntegerField {
    // The JSON key of one bound, paired with a pointer to its member so the same entry serves both
    // writing and reading.
    const char *key;
    std::optional<qint64> KeywordFilter::*member;
};

// Split in two so the loops can place the rank keys after marketCode and the metric keys after
// wordCount, keeping the stored key order.
constexpr std::array<IntegerField, 2> rankFields = {{{"minRank", &KeywordFilter::minRank},
                                                     {"maxRank", &KeywordFilter::maxRank}}};
constexpr std::array<IntegerField, 6> metricFields = {{{"minPopularity", &KeywordFilter::minPopularity},
                                                       {"maxPopularity", &KeywordFilter::maxPopularity},
                                                       {"minDifficulty", &KeywordFilter::minDifficulty},
                                                       {"maxDifficulty", &KeywordFilter::maxDifficulty},
                                                       {"minOpportunity", &KeywordFilter::minOpportunity},
                                                       {"maxOpportunity", &KeywordFilter::maxOpportunity}}};

} // namespace

// The names written to JSON; the trailing empty return is reached only for a value outside the
// four enumerators.
QString KeywordFilter::rawValue(WordCount count) {
    switch (count) {
    case WordCount::any: return QStringLiteral("any");
    case WordCount::one: return QStringLiteral("one");
    case WordCount::two: return QStringLiteral("two");
    case WordCount::threePlus: return QStringLiteral("threePlus");
    }
    return {};
}

// Looks raw up among allWordCounts by their rawValue; an unknown name gives none, which
// fromJsonData turns into an error.
std::optional<KeywordFilter::WordCount> KeywordFilter::wordCountFromRawValue(const QString &raw) {
    return StoredJson::caseNamed(allWordCounts, [](WordCount count) { return rawValue(count); }, raw);
}

QByteArray KeywordFilter::toJsonData() const {
    StoredJson::OrderedObject object;
    const auto addInteger = [&](const IntegerField &field) {
        // An absent bound writes no key at all rather than a null.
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

// Starts from a default filter, so every absent key keeps its default; marketCode and the bounds
// are assigned directly, so their absence means none.
KeywordFilter KeywordFilter::fromJsonData(const QByteArray &data) {
    using namespace StoredJson;
    const QJsonObject object = StoredJson::object(data);
    KeywordFilter filter;
    filter.text = optionalString(object, QStringLiteral("text")).value_or(filter.text);
    filter.marketCode = optionalString(object, QStringLiteral("marketCode"));
    for (const IntegerField &field : rankFields)
        filter.*field.member = optionalInteger(object, QLatin1String(field.key));
    filter.includesUnranked = optionalBool(object, QStringLiteral("includesUnranked")).value_or(filter.includesUnranked);
    // An absent wordCount key keeps any, but a present, unknown name such as "four" throws instead
    // of silently widening the filter.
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

namespace {

// Both ends are inclusive and an absent end is open: with lower 10 and upper 50, 10 and 50 pass
// and 51 fails.
bool inRange(qint64 value, const std::optional<qint64> &lower, const std::optional<qint64> &upper) {
    return (!lower || value >= *lower) && (!upper || value <= *upper);
}

// Without bounds every row passes, even one whose metric was never measured; once either bound is
// set, an unmeasured metric fails.
bool matchesMetric(const std::optional<qint64> &value, const std::optional<qint64> &lower,
                   const std::optional<qint64> &upper) {
    if (!lower && !upper)
        return true;
    return value && inRange(*value, lower, upper);
}

// The three Unicode mark categories; these are what foldedForSearch strips after decomposition.
bool isCombiningMark(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

} // namespace

// The market is left out, and so is text made only of white space; includesUnranked counts when it
// is off, since on is its default.
bool KeywordFilter::isActive() const {
    return !text.trimmed().isEmpty() || minRank || maxRank || !includesUnranked || wordCount != WordCount::any ||
           source || includesBrandLike || onlyCompetitorGaps || minPopularity || maxPopularity || minDifficulty ||
           maxDifficulty || minOpportunity || maxOpportunity;
}

bool KeywordFilter::matchesMetrics(std::optional<qint64> popularity, std::optional<qint64> difficulty,
                                   std::optional<qint64> opportunity) const {
    return matchesMetric(popularity, minPopularity, maxPopularity) &&
           matchesMetric(difficulty, minDifficulty, maxDifficulty) &&
           matchesMetric(opportunity, minOpportunity, maxOpportunity);
}

bool KeywordFilter::matches(const KeywordRow &row) const {
    return Matcher(*this).matches(row);
}

bool KeywordFilter::matches(const SuggestionFacts &row) const {
    return Matcher(*this).matches(row);
}

// Example: "Café" decomposes to "Cafe" plus a combining acute, the mark is dropped, and folding
// gives "cafe".
QString KeywordFilter::foldedForSearch(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const uint scalar : decomposed.toUcs4())
        if (!isCombiningMark(char32_t(scalar)))
            kept.append(QChar::fromUcs4(char32_t(scalar)));
    // Full case folding ("Straße" and "STRASSE" fold alike), not locale-dependent.
    QString folded(kept.size() + 8, Qt::Uninitialized);
    // The buffer has 8 spare units because full folding can lengthen text, as "ß" becomes "ss";
    // when that is still too short, ICU reports the needed length, the buffer grows to it and the
    // fold runs again.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                                   reinterpret_cast<const UChar *>(kept.constData()), int32_t(kept.size()),
                                   U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(length);
        status = U_ZERO_ERROR;
        length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                               reinterpret_cast<const UChar *>(kept.constData()), int32_t(kept.size()),
                               U_FOLD_CASE_DEFAULT, &status);
    }
    // Should ICU still fail, Qt's own folding of the unmarked text is used instead.
    if (U_FAILURE(status))
        return kept.toCaseFolded();
    // Trims the unused spare units so the folded text compares exactly.
    folded.resize(length);
    return folded;
}

// An empty folded text switches the text criterion off, so matchesShared never folds a term for
// it.
KeywordFilter::Matcher::Matcher(const KeywordFilter &filter) : m_filter(filter) {
    // QString::trimmed() trims white space and line breaks at both ends.
    const QString trimmed = filter.text.trimmed();
    if (!trimmed.isEmpty())
        m_foldedText = foldedForSearch(trimmed);
}

// The term is folded anew for each row, and the test is a substring one: "cafe" is found in "Best
// Café App".
bool KeywordFilter::Matcher::matchesShared(const QString &storefrontCode, const QString &term,
                                           qint64 wordCount) const {
    if (m_filter.marketCode && storefrontCode != *m_filter.marketCode)
        return false;
    // A text made only of marks folds to nothing and is found in every term.
    if (!m_foldedText.isEmpty() && !foldedForSearch(term).contains(m_foldedText))
        return false;
    switch (m_filter.wordCount) {
    case WordCount::any: return true;
    case WordCount::one: return wordCount == 1;
    case WordCount::two: return wordCount == 2;
    case WordCount::threePlus: return wordCount >= 3;
    }
    return true;
}

// A ranked row is tested against the bounds, while an unranked one ignores them and passes only
// when includesUnranked is set.
bool KeywordFilter::Matcher::matchesRank(const std::optional<qint64> &position) const {
    if (position)
        return inRange(*position, m_filter.minRank, m_filter.maxRank);
    return m_filter.includesUnranked;
}

bool KeywordFilter::Matcher::matches(const KeywordRow &row) const {
    return matchesShared(row.storefrontCode, row.term, row.wordCount) && matchesRank(row.position) &&
           m_filter.matchesMetrics(row.popularity, row.difficulty, row.opportunity);
}

// includesBrandLike is a parameter so that countHidden can ask whether the brand-like rule alone
// hid a row.
bool KeywordFilter::Matcher::matchesSuggestion(const SuggestionFacts &row, bool includesBrandLike) const {
    if (!matchesShared(row.storefrontCode, row.term, row.wordCount))
        return false;
    if (!m_filter.matchesMetrics(row.popularity, row.difficulty, row.opportunity))
        return false;
    if (m_filter.source && !row.sources.contains(*m_filter.source))
        return false;
    if (row.isBrandLike && !includesBrandLike)
        return false;
    // A gap is a row with competitor evidence in which the user's own position is absent.
    if (m_filter.onlyCompetitorGaps && !(row.hasRivals && !row.ownAmongRivals))
        return false;
    // An unanalysed row has no position to judge, so it passes only while neither rank bound is
    // set; includesUnranked plays no part for it.
    if (row.isAnalyzed)
        return matchesRank(row.position);
    return !m_filter.minRank && !m_filter.maxRank;
}

bool KeywordFilter::Matcher::matches(const SuggestionFacts &row) const {
    return matchesSuggestion(row, m_filter.includesBrandLike);
}

// counts.first collects rows that would pass if brand-like terms were shown, counts.second every
// other rejected row; a matching row adds to neither.
void KeywordFilter::Matcher::countHidden(const SuggestionFacts &row, std::pair<int, int> &counts) const {
    if (matches(row))
        return;
    if (row.isBrandLike && !m_filter.includesBrandLike && matchesSuggestion(row, true))
        ++counts.first;
    else
        ++counts.second;
}

// A missing stored filter gives the default one.
KeywordFilter storedKeywordFilter(PerAppPreferences &preferences, qint64 appID) {
    return preferences.load<KeywordFilter>(PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, appID))
        .value_or(KeywordFilter());
}

} // namespace Vemra
