#include "RankingEngine/KeywordNormalizer.h"

#include "Platform/Text.h"

#include <QSet>

#include <algorithm>

namespace RankingEngine {

namespace KeywordNormalizer {

QString normalize(const QString &text) {
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // In ASCII every character is one scalar and one grapheme cluster, but for
        // CR LF, whose two halves are both white space; case mapping is A-Z only.
        // Same result as below without the per-character cost.
        QString result;
        result.reserve(text.size());
        bool pendingBlank = false;
        for (QChar c : text) {
            const char16_t unit = c.unicode();
            if (Platform::Text::isWhiteSpace(unit)) {
                pendingBlank = !result.isEmpty();
                continue;
            }
            if (pendingBlank) {
                result += QLatin1Char(' ');
                pendingBlank = false;
            }
            result += QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
        }
        return result;
    }
    const QString lowered = Platform::Text::lowercasedFull(text);
    QString result;
    result.reserve(lowered.size());
    bool pendingBlank = false;
    for (const QString &character : Platform::Text::graphemes(lowered)) {
        // A character is white space when its first scalar is (this covers line
        // breaks, CR LF included).
        if (Platform::Text::isWhiteSpace(Platform::Text::firstScalar(character))) {
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank) {
            result += QLatin1Char(' ');
            pendingBlank = false;
        }
        result += character;
    }
    // Stored terms are compared byte for byte (in SQL too), so canonically
    // equal spellings must end up as the same text.
    return Platform::Text::canonical(result);
}

QStringList split(const QString &bulk) {
    QStringList pieces;
    QString current;
    for (const QString &character : Platform::Text::graphemes(bulk)) {
        // CR LF and a lone CR end a line just like LF: pasted Windows text must
        // not merge two terms into one.
        if (character == QLatin1String("\n") || character == QLatin1String("\r\n") ||
            character == QLatin1String("\r") || character == QLatin1String(",")) {
            pieces << current;
            current.clear();
        } else {
            current += character;
        }
    }
    pieces << current;

    QStringList terms;
    QSet<QString> seen;
    for (const QString &piece : pieces) {
        const QString term = normalize(piece);
        if (term.isEmpty())
            continue;
        const QString key = Platform::Text::canonical(term);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        terms << term;
    }
    return terms;
}

} // namespace KeywordNormalizer

namespace KeywordMatching {

QStringList words(const QString &text) {
    const QString normal = KeywordNormalizer::normalize(text);
    if (normal.isEmpty())
        return {};
    return normal.split(QLatin1Char(' '));
}

bool containsAllWords(const QString &term, const QString &text) {
    const QStringList termWords = words(term);
    if (termWords.isEmpty())
        return false;
    const QString haystack = Platform::Text::canonical(KeywordNormalizer::normalize(text));
    for (const QString &word : termWords)
        if (!haystack.contains(Platform::Text::canonical(word)))
            return false;
    return true;
}

bool containsAllWords(const QString &term, const QList<std::optional<QString>> &texts) {
    QStringList present;
    for (const auto &text : texts)
        if (text)
            present << *text;
    return containsAllWords(term, present.join(QLatin1Char(' ')));
}

} // namespace KeywordMatching

} // namespace RankingEngine
