/*
 * Turns the autocomplete hints gathered for a term's prefixes into a score from 5 to 100. The term
 * and every hint are normalised and canonically composed before they are compared, so only text
 * that is equal in that form counts as a match. An exact hit among the first prefix's hints scores
 * highest, one among the second prefix's hints scores less, and a hint that only extends the term
 * scores 15. An empty term, or one that nothing matches, gets the floor of 5.
 */
#include "KeywordMetrics/PopularityEstimate.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <algorithm>
#include <optional>

namespace KeywordMetrics::PopularityEstimate {

namespace {

// Normal form and canonical composition, so that canonically equal texts compare equal.
QString comparable(const QString &text) {
    return Platform::Text::canonical(RankingEngine::KeywordNormalizer::normalize(text));
}

QStringList comparableHints(const QHash<QString, QStringList> &hintsByPrefix, const QString &prefix) {
    QStringList out;
    for (const QString &hint : hintsByPrefix.value(prefix))
        out << comparable(hint);
    return out;
}

std::optional<qsizetype> exactIndex(const QStringList &hints, const QString &term) {
    const qsizetype index = hints.indexOf(term);
    if (index < 0)
        return std::nullopt;
    return index;
}

} // namespace

QStringList prefixes(const QString &term) {
    const QStringList words = RankingEngine::KeywordMatching::words(term);
    if (words.isEmpty())
        return {};
    const QString first = words.front();
    if (words.size() == 1)
        return {first};
    const QStringList leading = words.mid(0, words.size() - 1);
    // Example: "photo editor pro" gives the prefixes "photo" and "photo editor pr".
    const QString second = leading.join(QLatin1Char(' ')) + QLatin1Char(' ')
                           + Platform::Text::leftGraphemes(words.back(), 2);
    return {first, second};
}

int score(const QString &term, const QHash<QString, QStringList> &hintsByPrefix) {
    const QString normalized = RankingEngine::KeywordNormalizer::normalize(term);
    if (normalized.isEmpty())
        return 5;
    const QStringList keys = prefixes(normalized);
    const QString wanted = Platform::Text::canonical(normalized);
    const QStringList first = comparableHints(hintsByPrefix, keys.value(0));
    // A one-word term has no second prefix, so the second list stays empty and only the first list
    // can match.
    const QStringList second = keys.size() > 1 ? comparableHints(hintsByPrefix, keys.value(1)) : QStringList{};

    if (const auto index = exactIndex(first, wanted))
        return int(std::max<qsizetype>(100 - 8 * *index, 40));
    if (const auto index = exactIndex(second, wanted))
        return int(std::max<qsizetype>(60 - 5 * *index, 20));
    // Reached only when neither list has an exact hit; a hint in either list that begins with the
    // term scores 15.
    for (const QStringList *list : {&first, &second}) {
        for (const QString &hint : *list) {
            if (hint.startsWith(wanted))
                return 15;
        }
    }
    return 5;
}

} // namespace KeywordMetrics::PopularityEstimate
