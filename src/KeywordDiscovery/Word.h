#pragma once
// The text layer of discovery: listing texts cut into lower-case words, each
// remembering what separated it from the word before (its break). The break
// decides which neighbours may form a two-word phrase: words separated only by
// white space belong together, words joined by "&", ",", "+", "/", "·" or a
// dropped "and" may be bridged, anything else (a dash, a colon, a digit, a
// dropped ordinary word) keeps them apart.
//
// Pure functions, any thread. Texts are put in canonical composition first, so
// a word is the same word however its accents were encoded.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace KeywordDiscovery {

// Ordered: a later case is the stronger break.
enum class WordBreak { start, space, conjunction, hard };

struct Word {
    QString text;   // lower case, letters only, never empty, no blank
    WordBreak leadingBreak = WordBreak::start;

    friend bool operator==(const Word &, const Word &) = default;

    // The tokenizer: the words of `text` in text order.
    static QList<Word> split(const QString &text);
    // The `text` of every word split() gives, in order.
    static QStringList texts(const QString &text);
    // The two-word phrases of a word list: neighbours within a run of blanks
    // first, then bridge phrases across a joining sign not already listed.
    static QStringList phrases(const QList<Word> &words);
    // Every word text of the list and every phrase of it.
    static QSet<QString> terms(const QList<Word> &words);
    // The plural fold of discovery: a word of at least 4 characters ending in "s"
    // but not in "ss", "us" or "is" loses its last character.
    static QString singular(const QString &word);
};

// "and", "und", "or", "oder", "et", "y": removed, they leave a conjunction break.
const QSet<QString> &conjunctionWords();

// The dropping rule: `words` without those for which `removed` is true, the
// breaks carried across the removed ones (a removed conjunction word leaves
// `conjunction` unless the break was already hard, any other removed word
// `hard`); the first word kept has `start`.
QList<Word> keepWords(const QList<Word> &words, const std::function<bool(const QString &)> &removed);

} // namespace KeywordDiscovery
