/*
 * Turns listing texts into lower-case keyword material. Each public function first normalises its
 * input through normal(), which composes non-ASCII text canonically. It then either reads the
 * whole text or cuts it into segments at separator characters, and collects word runs with
 * wordsOfNormal, which applies the length and stop-word rules. phrases builds on segments and word
 * runs; brandTokens and titleCandidates build on words and phrases; combinations pairs a seed's
 * head word with new words. The separator strings and the stop-word set are function-local statics
 * built once; nothing else is shared.
 */
#include "Vemra/Discovery/KeywordText.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <unicode/uchar.h>

#include <QHash>

#include <algorithm>

namespace Vemra::KeywordText {

using KeywordDiscovery::CandidateSource;
using KeywordDiscovery::KeywordCandidate;

namespace {

// Gates the fast path: walking UTF-16 units gives the same characters as walking grapheme clusters
// only when every unit is below 0x80.
bool isAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// In ASCII only letters and digits count, so "_" or "'" end a word. Beyond ASCII, ICU's Alphabetic
// property or any numeric type decides, so "é" and "٣" both count.
bool isWordScalar(char32_t scalar) {
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The words of an already normalised text: runs of word characters of at
// least 3 characters that are not stop words.
QStringList wordsOfNormal(const QString &text) {
    QStringList result;
    QString run;
    qsizetype length = 0;
    // Ends the current run and keeps it only with at least 3 characters and when it is not a stop
    // word. "my to-do app" gives nothing: "my", "to" and "do" are too short and "app" is a stop
    // word.
    const auto close = [&] {
        if (length >= 3 && !stopwords().contains(run))
            result.append(run);
        run.clear();
        length = 0;
    };
    if (isAscii(text)) {
        for (const QChar c : text) {
            if (isWordScalar(c.unicode())) {
                run += c;
                ++length;
            } else {
                close();
            }
        }
    } else {
        // Here length counts clusters, not code units, so a letter with a combining mark is one
        // character; its first scalar (the base letter) decides whether it belongs to a word.
        for (const QString &character : Platform::Text::graphemes(text)) {
            if (isWordScalar(Platform::Text::firstScalar(character))) {
                run += character;
                ++length;
            } else {
                close();
            }
        }
    }
    // Flushes a run that reaches the end of the text, which no separator closed.
    close();
    return result;
}

// The normalised text cut at any of `separators`; empty segments dropped.
QStringList segments(const QString &normal, const QString &separators) {
    QStringList result;
    QString current;
    // Every separator is a single UTF-16 unit, so matching per QChar finds each one; the blanks
    // around a cut stay in the segments and wordsOfNormal drops them.
    for (const QChar c : normal) {
        if (separators.contains(c)) {
            if (!current.isEmpty())
                result.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

const QString &nameSeparators() {
    static const QString separators = QStringLiteral(":\u2013\u2014-|");
    return separators;
}

const QString &phraseSeparators() {
    // Unlike the name separators this set includes "&", so "Tips & Tricks" splits into two phrase
    // segments. In brandTokens it stays one name segment with two words and so yields no token.
    static const QString separators = QStringLiteral(":\u2013\u2014-|&");
    return separators;
}

// The normal form, canonically composed (so "für" is one word however its
// accent was encoded).
QString normal(const QString &text) {
    const QString normalised = RankingEngine::KeywordNormalizer::normalize(text);
    // Canonical composition cannot change ASCII text, so it is skipped there.
    return isAscii(normalised) ? normalised : Platform::Text::canonical(normalised);
}

} // namespace

const QSet<QString> &stopwords() {
    static const QSet<QString> words{
        QStringLiteral("the"),  QStringLiteral("and"),     QStringLiteral("for"),       QStringLiteral("your"),
        QStringLiteral("with"), QStringLiteral("app"),     QStringLiteral("apps"),      QStringLiteral("pro"),
        QStringLiteral("free"), QStringLiteral("best"),    QStringLiteral("new"),       QStringLiteral("you"),
        QStringLiteral("der"),  QStringLiteral("die"),     QStringLiteral("das"),       QStringLiteral("und"),
        QStringLiteral("f\u00fcr"), QStringLiteral("mit"), QStringLiteral("dein"),      QStringLiteral("deine"),
        QStringLiteral("kostenlos"), QStringLiteral("gratis"),
    };
    return words;
}

QStringList words(const QString &text) { return wordsOfNormal(normal(text)); }

// Pairs are formed only inside a segment and from the filtered word list, so a dropped stop word
// joins its neighbours. "Budget for Family: Kids" gives "budget", "family", "budget family",
// "kids".
QStringList phrases(const QString &text) {
    QStringList result;
    for (const QString &segment : segments(normal(text), phraseSeparators())) {
        const QStringList list = wordsOfNormal(segment);
        result += list;
        for (qsizetype i = 1; i < list.size(); ++i)
            result.append(list[i - 1] + QLatin1Char(' ') + list[i]);
    }
    return result;
}

// For name "Notely: Notes & Lists" and developer "Acme Labs", this gives {"acme", "labs",
// "notely"}; the second segment holds two words and adds none.
QSet<QString> brandTokens(const QString &name, const QString &developer) {
    const QStringList developerWords = words(developer);
    QSet<QString> tokens(developerWords.cbegin(), developerWords.cend());
    for (const QString &segment : segments(normal(name), nameSeparators())) {
        const QStringList list = wordsOfNormal(segment);
        if (list.size() == 1)
            tokens.insert(list.front());
    }
    return tokens;
}

QList<KeywordCandidate> titleCandidates(const QStringList &titles, const QString &term, const QString &appName) {
    const QStringList termList = words(term);
    const QSet<QString> termWords(termList.cbegin(), termList.cend());
    const QStringList nameList = words(appName);
    const QSet<QString> nameWords(nameList.cbegin(), nameList.cend());

    QHash<QString, int> counts;
    // Each title adds at most one to a phrase's count through `distinct`, so a phrase repeated
    // within one title still counts once.
    for (const QString &title : titles) {
        const QStringList list = phrases(title);
        QSet<QString> distinct;
        for (const QString &phrase : list) {
            const QStringList parts = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (std::any_of(parts.cbegin(), parts.cend(), [&](const QString &w) { return nameWords.contains(w); }))
                continue;
            distinct.insert(phrase);
        }
        for (const QString &phrase : std::as_const(distinct))
            ++counts[phrase];
    }

    QStringList kept;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= 2) {
            kept.append(it.key());
            continue;
        }
        const QStringList parts = it.key().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (std::any_of(parts.cbegin(), parts.cend(), [&](const QString &w) { return termWords.contains(w); }))
            kept.append(it.key());
    }
    // QHash iteration order is unspecified, so sorting makes the output order repeatable. Example:
    // titles "Habit Tracker: Daily Goals" and "Daily Habit Planner" with term "habit" keep "daily"
    // and "habit" (two titles each) and "habit tracker" (shares "habit"), but drop "daily goals".
    std::sort(kept.begin(), kept.end(), Platform::Text::scalarOrderLess);

    QList<KeywordCandidate> result;
    result.reserve(kept.size());
    for (const QString &phrase : std::as_const(kept))
        result.append(KeywordCandidate::make(phrase, {CandidateSource::competitorTitle}, std::nullopt, 3.25));
    return result;
}

QList<KeywordCandidate> combinations(const QString &seed, const QStringList &texts, const QSet<QString> &excluding,
                                     int limit) {
    const QStringList seedWords = words(seed);
    // A seed without words, such as "to do", gives no pairs at all.
    if (seedWords.isEmpty())
        return {};
    const QString &head = seedWords.front();
    QSet<QString> used(seedWords.cbegin(), seedWords.cend());
    used.unite(excluding);

    QList<KeywordCandidate> result;
    for (const QString &text : texts) {
        for (const QString &word : words(text)) {
            if (used.contains(word))
                continue;
            // The substring test runs both ways, so head "photo" skips both "photos" and
            // "photographer".
            if (head.contains(word) || word.contains(head))
                continue;
            // Marking the word as used lets it make its two pairs only once across all texts.
            used.insert(word);
            result.append(KeywordCandidate::make(head + QLatin1Char(' ') + word, {}, std::nullopt, 1.0));
            result.append(KeywordCandidate::make(word + QLatin1Char(' ') + head, {}, std::nullopt, 1.0));
            // The limit is checked only after both pairs are added, so an odd limit is overshot by
            // one: limit 5 returns 6 candidates.
            if (result.size() >= limit)
                return result;
        }
    }
    return result;
}

} // namespace Vemra::KeywordText
