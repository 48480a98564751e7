/*
 * Cuts text into lower-case letter words, each tagged with the break that came before it, and
 * builds two-word phrases and term sets from such word lists. split puts the text in composed
 * form, strips possessive "'s", walks user-perceived characters and collects letters into words.
 * It sets each word's break from the signs that came before it. phrases groups words into runs
 * joined only by spaces and emits neighbour pairs, then bridges across a joining sign. keepWords
 * drops words through a callback and carries their breaks onto the next kept word, so its output
 * feeds phrases and terms like split's does.
 */
#include "KeywordDiscovery/Word.h"

#include "KeywordDiscovery/TextSupport.h"

#include <unicode/uchar.h>

namespace KeywordDiscovery {

namespace TextSupport {

// Pure ASCII is cut into single UTF-16 units, which skips the grapheme segmentation; any other
// text is cut into grapheme clusters.
QStringList characters(const QString &text) {
    if (!isAscii(text))
        return Platform::Text::graphemes(text);
    QStringList result;
    result.reserve(text.size());
    for (QChar c : text)
        result.append(QString(c));
    return result;
}

} // namespace TextSupport

namespace {

// Below 0x80 only A-Z and a-z count, so digits and ASCII punctuation end a word. Above that, the
// ICU Alphabetic property decides.
bool isLetter(char32_t scalar) {
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z');
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC);
}

bool isApostrophe(char32_t scalar) { return scalar == U'\'' || scalar == U'\u2019'; }

bool isJoiningSign(char32_t scalar) {
    // These signs give a conjunction break instead of a hard one, so phrases may bridge across
    // them.
    return scalar == U'&' || scalar == U'+' || scalar == U'/' || scalar == U',' || scalar == U'\u00B7';
}

// One user-perceived character of the text being split: where it starts, how
// long it is and its first scalar.
struct Character {
    qsizetype start;
    qsizetype length;
    char32_t first;
};

// Offsets are in UTF-16 units into `text`, so split can lift the exact cluster with mid(). On the
// grapheme path, `start` is the running sum of the earlier cluster sizes.
QList<Character> charactersOf(const QString &text) {
    QList<Character> result;
    result.reserve(text.size());
    if (TextSupport::isAscii(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append({i, 1, char32_t(text.at(i).unicode())});
        return result;
    }
    qsizetype start = 0;
    for (const QString &cluster : Platform::Text::graphemes(text)) {
        result.append({start, cluster.size(), Platform::Text::firstScalar(cluster)});
        start += cluster.size();
    }
    return result;
}

} // namespace

QList<Word> Word::split(const QString &input) {
    QString text = TextSupport::composed(input);
    // Removes every case-sensitive "'s", not only the one at a word's end: "Apple's notes" becomes
    // "Apple notes" and "it's" becomes "it".
    text.remove(QStringLiteral("'s"), Qt::CaseSensitive);
    text.remove(QStringLiteral("\u2019s"), Qt::CaseSensitive);

    const QList<Character> characters = charactersOf(text);
    QList<Word> words;
    QString current;
    // The break owed to the word being built; the first word keeps start unless a sign comes
    // before it, for example "- apple" gives apple a hard break.
    WordBreak pending = WordBreak::start;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const Character &c = characters[i];
        if (isLetter(c.first)) {
            // A single ASCII letter is known to be a letter here, so anything up to 'Z' is upper
            // case and +32 lowers it. Other clusters get full Unicode lowercasing, which may
            // change their length.
            if (c.length == 1 && c.first < 0x80)
                current += QChar(c.first <= 'Z' ? char16_t(c.first + 32) : char16_t(c.first));
            else
                current += Platform::Text::lowercasedFull(text.mid(c.start, c.length));
            continue;
        }
        // The apostrophe is dropped only between letters, so "don't" gives "dont", while a leading
        // or trailing apostrophe ends the word.
        if (isApostrophe(c.first) && !current.isEmpty() && i + 1 < characters.size()
            && isLetter(characters[i + 1].first))
            continue;   // "don't" is one word
        // Any non-letter ends the current word, and the next word's break is reset to space. Signs
        // that follow can only raise it.
        if (!current.isEmpty()) {
            words.append({current, pending});
            current.clear();
            pending = WordBreak::space;
        }
        if (Platform::Text::isWhiteSpace(c.first))
            continue;
        // Once the break is hard, a joining sign cannot lower it. For "salt & pepper", pepper gets
        // conjunction, while "salt - & pepper" gives hard.
        if (isJoiningSign(c.first))
            pending = pending == WordBreak::hard ? WordBreak::hard : WordBreak::conjunction;
        else
            pending = WordBreak::hard;
    }
    // Flushes a word that runs to the end of the text.
    if (!current.isEmpty())
        words.append({current, pending});
    return words;
}

QStringList Word::texts(const QString &text) {
    QStringList result;
    for (const Word &word : split(text))
        result.append(word.text);
    return result;
}

QStringList Word::phrases(const QList<Word> &words) {
    QStringList main;
    QStringList bridge;
    QString head;
    bool hasHead = false;
    // Handles the run words[from, to): it emits each neighbour pair, and a multi-word run makes
    // its first word the head. A one-word run after a conjunction is bridged to the head: "sea
    // salt & pepper" gives "sea salt", then the bridge "sea pepper".
    auto finish = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k + 1 < to; ++k)
            main.append(words[k].text + QLatin1Char(' ') + words[k + 1].text);
        const qsizetype length = to - from;
        if (words[from].leadingBreak == WordBreak::conjunction && length == 1 && hasHead)
            bridge.append(head + QLatin1Char(' ') + words[from].text);
        if (length >= 2) {
            head = words[from].text;
            hasHead = true;
        }
    };
    // Needed because finish indexes words[from] even for an empty range.
    if (words.isEmpty())
        return main;
    qsizetype runStart = 0;
    // Only a space keeps a run going, and the first word's own break is never looked at.
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i].leadingBreak == WordBreak::space)
            continue;
        finish(runStart, i);
        // A hard break clears the head before the next run is finished, so no bridge crosses it. A
        // one-word run leaves the head in place.
        if (words[i].leadingBreak == WordBreak::hard)
            hasHead = false;
        runStart = i;
    }
    finish(runStart, words.size());

    if (bridge.isEmpty())
        return main;
    // Bridge phrases come after all in-run pairs and are skipped when a run already holds the same
    // pair.
    const QSet<QString> mainSet(main.cbegin(), main.cend());
    for (const QString &phrase : bridge)
        if (!mainSet.contains(phrase))
            main.append(phrase);
    return main;
}

QSet<QString> Word::terms(const QList<Word> &words) {
    QSet<QString> result;
    for (const Word &word : words)
        result.insert(word.text);
    for (const QString &phrase : phrases(words))
        result.insert(phrase);
    return result;
}

// Plural fold; for example "apps" becomes "app" and "news" becomes "new", while "bus" (too short),
// "glass", "status" and "analysis" stay as they are.
QString Word::singular(const QString &word) {
    if (TextSupport::characterCount(word) < 4 || !word.endsWith(QLatin1Char('s')) || word.endsWith(QLatin1String("ss"))
        || word.endsWith(QLatin1String("us")) || word.endsWith(QLatin1String("is")))
        return word;
    return word.chopped(1);
}

const QSet<QString> &conjunctionWords() {
    static const QSet<QString> words{"and", "und", "or", "oder", "et", "y"};
    return words;
}

// For "sea salt and pepper" with "and" removed, "and" turns its space break into carried
// conjunction, so pepper keeps conjunction and phrases can bridge "sea pepper". A removed ordinary
// word would give hard.
QList<Word> keepWords(const QList<Word> &words, const std::function<bool(const QString &)> &removed) {
    QList<Word> kept;
    WordBreak carried = WordBreak::start;
    for (const Word &word : words) {
        // WordBreak is ordered, so max picks the stronger of the word's own break and the break
        // carried over removed words.
        const WordBreak merged = std::max(carried, word.leadingBreak);
        if (removed(word.text)) {
            carried = conjunctionWords().contains(word.text) && merged != WordBreak::hard ? WordBreak::conjunction
                                                                                           : WordBreak::hard;
            continue;
        }
        // The first kept word gets start even when removed words came before it.
        kept.append({word.text, kept.isEmpty() ? WordBreak::start : merged});
        carried = WordBreak::start;
    }
    return kept;
}

} // namespace KeywordDiscovery
