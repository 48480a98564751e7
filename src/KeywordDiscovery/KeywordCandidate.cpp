/*
 * Builds keyword candidates and the two rules that value them. make runs the brand test once and
 * stores its result with the other four fields. score adds fixed weights per source and then
 * adjusts for word count and length. isBrandLike normalises and composes the term before it looks
 * for separators, long phrases, number words or a leading brand token. toJson and fromJson use the
 * same keys, and a missing isBrandLike is recomputed on reading. qHash combines the sources so
 * that their order does not matter.
 */
#include "KeywordDiscovery/KeywordCandidate.h"

#include "KeywordDiscovery/TextSupport.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QJsonArray>
#include <QJsonValue>

#include <unicode/uchar.h>

#include <cmath>

namespace KeywordDiscovery {

namespace {

// ASCII takes a fast path that accepts only 0–9. Above ASCII, the ICU categories for decimal
// digits, letter numbers and other numbers all count, so "²" or "Ⅻ" is numeric.
bool isNumeric(char32_t scalar) {
    if (scalar < 0x80)
        return scalar >= '0' && scalar <= '9';
    const int8_t type = u_charType(UChar32(scalar));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// «2048», «4x4», «1080x1920», «10×10»: at least one numeral, nothing but
// numerals, "x" and "×".
bool isNumberWord(const QString &word) {
    // "x" or "×" alone leaves numeral false, so it is not a number word. "4x4" sets numeral at its
    // first 4 and passes. Only lowercase x is accepted between numerals.
    bool numeral = false;
    for (const char32_t scalar : word.toUcs4()) {
        if (isNumeric(scalar))
            numeral = true;
        else if (scalar != U'x' && scalar != U'\u00D7')
            return false;
    }
    return numeral;
}

} // namespace

KeywordCandidate KeywordCandidate::make(QString term, CandidateSources sources, std::optional<qint64> autocompleteRank,
                                        double score, const QSet<QString> &brandTokens) {
    // The brand test reads term before it is moved into the result.
    const bool brandLike = KeywordDiscovery::isBrandLike(term, brandTokens);
    return {std::move(term), std::move(sources), autocompleteRank, score, brandLike};
}

qsizetype KeywordCandidate::wordCount(const QString &term) {
    // Example: "photo  editor" splits into two non-empty pieces. "photo\teditor" is a single
    // piece.
    return term.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

double score(const QString &term, const CandidateSources &sources,
                               std::optional<qint64> autocompleteRank) {
    // Worked example: "photo editor" from title and autocomplete at rank 1 scores 4 + 2 + (10 − 1)
    // × 0.9 / 9 = 6.9, plus 0.5 for two words, giving 7.4. Ranks of 10 or more are clamped to 10
    // and add nothing.
    double total = sources.contains(CandidateSource::title) ? 4.0 : 0.0;
    if (sources.contains(CandidateSource::description))
        total += 1.0;
    if (sources.contains(CandidateSource::autocomplete)) {
        total += 2.0;
        if (autocompleteRank)
            total += (10.0 - double(std::min<qint64>(*autocompleteRank, 10))) * 0.9 / 9.0;
    }
    if (sources.contains(CandidateSource::competitorTitle))
        total += 2.75;
    // Terms of two or more words return here, so the single-word penalties never reach them. A
    // term with no words gets no adjustment.
    const qsizetype words = KeywordCandidate::wordCount(term);
    if (words >= 2)
        return total + 0.5;
    if (words == 1) {
        // Example: "map" with description as its only source scores 1 − 1.5 − 1 = −1.5. Adding any
        // other source removes the −1.5.
        if (sources == CandidateSources{CandidateSource::description})
            total -= 1.5;
        if (TextSupport::characterCount(term) < 5)
            total -= 1.0;
    }
    return total;
}

bool isBrandLike(const QString &term, const QSet<QString> &brandTokens) {
    // Composing after normalising lets the separator and token comparisons match precomposed text.
    // A term that normalises to nothing is never brand-like.
    const QString normalized = TextSupport::composed(RankingEngine::KeywordNormalizer::normalize(term));
    if (normalized.isEmpty())
        return false;
    // The dashes count only with blanks around them, so a hyphenated word such as "to-do" does not
    // match. The list is built once and shared by every call.
    static const QStringList separators{
        QStringLiteral(":"),   QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 "), QStringLiteral(" - "),
        QStringLiteral(" | "), QStringLiteral("|"),        QStringLiteral("&"),        QStringLiteral("\u30FB"),
    };
    for (const QString &separator : separators)
        if (normalized.contains(separator))
            return true;
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 5)
        return true;
    for (const QString &word : words)
        if (isNumberWord(word))
            return true;
    // Only the first word is checked against the brand tokens; with no tokens, this step never
    // matches.
    return !words.isEmpty() && brandTokens.contains(words.first());
}

QJsonObject KeywordCandidate::toJson() const {
    QJsonArray sourceNames;
    for (const CandidateSource source : sources)
        sourceNames.append(rawValue(source));
    // JSON numbers are doubles, so the rank is written as a double; fromJson accepts it back only
    // if it is a whole number.
    QJsonObject object{{"term", term}, {"sources", sourceNames}, {"score", score}, {"isBrandLike", isBrandLike}};
    if (autocompleteRank)
        object.insert("autocompleteRank", double(*autocompleteRank));
    return object;
}

std::optional<KeywordCandidate> KeywordCandidate::fromJson(const QJsonObject &object, QString *error) {
    // The reason is written only when the caller passed an error pointer.
    auto fail = [error](const QString &why) -> std::optional<KeywordCandidate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Treats a missing key and JSON null the same, which keeps reading lenient for the optional
    // fields.
    auto present = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    };

    const QJsonValue termValue = object.value(QLatin1String("term"));
    // The term is required: an absent term fails with "missing", and a null or non-string term
    // fails with "not a text".
    if (termValue.isUndefined())
        return fail(QStringLiteral("missing \"term\""));
    if (!termValue.isString())
        return fail(QStringLiteral("\"term\" is not a text"));
    KeywordCandidate candidate;
    candidate.term = termValue.toString();

    if (present("sources")) {
        const QJsonValue value = object.value(QLatin1String("sources"));
        if (!value.isArray())
            return fail(QStringLiteral("\"sources\" is not a list"));
        for (const QJsonValue &entry : value.toArray()) {
            if (!entry.isString())
                return fail(QStringLiteral("a source is not a text"));
            // A source name that is not known fails the whole read. A repeated name collapses in
            // the set.
            const std::optional<CandidateSource> source = candidateSource(entry.toString());
            if (!source)
                return fail(QStringLiteral("unknown source \"%1\"").arg(entry.toString()));
            candidate.sources.insert(*source);
        }
    }
    if (present("autocompleteRank")) {
        const QJsonValue value = object.value(QLatin1String("autocompleteRank"));
        const double rank = value.toDouble();
        // Accepts only whole numbers within ±9.0e15: 3.0 gives 3, while 3.5 or a string fails. A
        // non-number also fails here, because isDouble is checked first.
        if (!value.isDouble() || std::trunc(rank) != rank || std::abs(rank) > 9.0e15)
            return fail(QStringLiteral("\"autocompleteRank\" is not an integer"));
        candidate.autocompleteRank = qint64(rank);
    }
    if (present("score")) {
        const QJsonValue value = object.value(QLatin1String("score"));
        if (!value.isDouble())
            return fail(QStringLiteral("\"score\" is not a number"));
        candidate.score = value.toDouble();
    }
    if (present("isBrandLike")) {
        const QJsonValue value = object.value(QLatin1String("isBrandLike"));
        if (!value.isBool())
            return fail(QStringLiteral("\"isBrandLike\" is not a Boolean"));
        candidate.isBrandLike = value.toBool();
    } else {
        // Without tokens, only the separators, the word count and number words can mark the term
        // as brand-like.
        candidate.isBrandLike = KeywordDiscovery::isBrandLike(candidate.term, {});
    }
    return candidate;
}

size_t qHash(const KeywordCandidate &candidate, size_t seed) noexcept {
    // Each source is hashed with a fixed seed and the results are added. Addition ignores order,
    // so equal sets hash alike however they were filled.
    size_t sources = 0;
    for (const CandidateSource source : candidate.sources)
        sources += qHash(source, 0x9e3779b9);
    // Presence of the rank is hashed separately, so an absent rank and rank 0 differ. Mapping a
    // score of 0 to 0.0 makes -0.0 and 0.0, which compare equal, also hash alike.
    return qHashMulti(seed, candidate.term, sources, candidate.autocompleteRank.has_value(),
                      candidate.autocompleteRank.value_or(0), candidate.score == 0 ? 0.0 : candidate.score,
                      candidate.isBrandLike);
}

} // namespace KeywordDiscovery
