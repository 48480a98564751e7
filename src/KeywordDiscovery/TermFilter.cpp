/*
 * Holds the per-app rules that keep brand, developer, stop, noise and generic words out of
 * discovery's terms. The constructor picks the stop-word set from the storefront's language. It
 * then derives the developer's word tokens, the brand tokens after the name's last separator, the
 * normalised and composed name and developer, and whether the whole name counts as a brand.
 * rejects judges whole terms against these. isUsefulWord and keptWords judge single words;
 * keptWords keeps the generic title words that isUsefulWord refuses.
 */
#include "KeywordDiscovery/TermFilter.h"

#include "KeywordDiscovery/TextSupport.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace KeywordDiscovery {

using TextSupport::characterCount;

// Built on the first call. The filter stores a pointer to this static set, which lives as long as
// the program.
const QSet<QString> &TermFilter::englishStopwords() {
    static const QSet<QString> words{
        "and", "or", "the", "a", "an", "for", "with", "without", "your", "yours", "you", "of", "to", "in", "on",
        "at", "by", "from", "is", "are", "was", "were", "be", "been", "am", "it", "this", "that", "these", "those",
        "all", "any", "more", "most", "now", "our", "ours", "we", "us", "they", "them", "their", "its", "into",
        "over", "under", "up", "down", "off", "out", "than", "then", "so", "no", "not", "can", "will", "would",
        "should", "could", "just", "also", "very", "every", "each", "but", "if", "when", "while", "what", "who",
        "whom", "which", "how", "why", "there", "here", "about", "after", "before", "again", "only", "even", "own",
        "same", "such", "some", "both", "few", "other", "others", "because", "per", "via", "his", "her", "him",
        "she", "hers", "himself", "herself", "itself", "myself", "yourself", "themselves", "ourselves", "has",
        "have", "had", "does", "did", "doing", "done", "being", "too", "as", "my", "me", "mine",
    };
    return words;
}

const QSet<QString> &TermFilter::germanStopwords() {
    static const QSet<QString> words{
        "der", "die", "das", "den", "dem", "des", "und", "oder", "aber", "für", "mit", "dein", "deine", "deinen",
        "deinem", "deiner", "du", "dich", "dir", "ein", "eine", "einen", "einem", "einer", "eines", "von", "vom",
        "zu", "zum", "zur", "im", "in", "auf", "an", "am", "aus", "bei", "beim", "nach", "über", "unter", "vor",
        "ist", "sind", "war", "waren", "sein", "seine", "seinen", "es", "sie", "wir", "ihr", "ihre", "ihren",
        "ihrem", "alle", "allen", "mehr", "jetzt", "auch", "noch", "nur", "sehr", "ohne", "wie", "was", "wer",
        "wenn", "weil", "dass", "sich", "kann", "kannst", "wird", "werden", "hat", "haben", "habe", "mich", "mir",
        "uns", "sowie", "bzw", "als", "man", "damit", "dann", "durch", "doch", "schon", "kein", "keine", "keinen",
        "pro",
    };
    return words;
}

const QSet<QString> &TermFilter::noiseWords() {
    static const QSet<QString> words{"app",    "apps", "free", "best", "new", "pro",    "plus",
                                     "lite",   "ios",  "iphone", "ipad", "mac", "version"};
    return words;
}

const QSet<QString> &TermFilter::genericTitleWords() {
    static const QSet<QString> words{
        "tracker", "tracking", "log",   "logger", "planner", "plan",  "app",   "apps",  "free", "pro",
        "plus",    "lite",     "counter", "timer", "manager", "editor", "maker", "guide", "book", "notes",
        "note",    "diary",    "tool",  "tools",  "new",     "best",  "top",   "daily", "simple", "easy",
        "smart",   "mein",     "meine", "dein",   "deine",   "kostenlos", "einfach", "neu", "beste",
    };
    return words;
}

// The stop-word set is chosen in the initialiser, before brandTokens reads it in the body.
// Example: locale "de-DE" selects the German words; "en-US" or an empty locale selects the English
// ones.
TermFilter::TermFilter(const QString &appName, const QString &developer, const AppStoreClient::Storefront &storefront)
    : m_stopwords(language(storefront.locale()) == QLatin1String("de") ? &germanStopwords() : &englishStopwords()) {
    const QStringList developerWords = Word::texts(developer);
    m_developerTokens = QSet<QString>(developerWords.cbegin(), developerWords.cend());
    m_nameBrandTokens = brandTokens(appName, *m_stopwords);
    m_appName = TextSupport::composed(RankingEngine::KeywordNormalizer::normalize(appName));
    m_developer = TextSupport::composed(RankingEngine::KeywordNormalizer::normalize(developer));
    const QStringList nameWords = Word::texts(appName);
    // A name of fewer than two words always counts as a brand, so rejects refuses the name itself.
    // A longer name counts as a brand only when one of its words is a brand token or a developer
    // token. For example, a single word after ": " becomes a brand token and is also one of the
    // name's words.
    if (nameWords.size() < 2) {
        m_appNameIsBrand = true;
    } else {
        for (const QString &word : nameWords)
            if (m_nameBrandTokens.contains(word) || m_developerTokens.contains(word))
                m_appNameIsBrand = true;
    }
}

QString TermFilter::language(const QString &locale) {
    // Empty parts are skipped, so a locale with no text between the dashes falls back to "en".
    const QStringList parts = locale.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("en") : Platform::Text::lowercasedFull(parts.first());
}

QSet<QString> TermFilter::brandTokens(const QString &name, const QSet<QString> &stopwords) {
    static const QStringList separators{QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 "), QStringLiteral(" - "),
                                        QStringLiteral(": "), QStringLiteral(" | ")};
    // Across all five separator kinds, the tail starts after whichever separator occurs last in
    // the name.
    qsizetype tailStart = -1;
    for (const QString &separator : separators) {
        const qsizetype at = name.lastIndexOf(separator);
        if (at >= 0)
            tailStart = std::max(tailStart, at + separator.size());
    }
    if (tailStart < 0)
        return {};
    const QStringList words = Word::texts(name.mid(tailStart));
    // Only a one- or two-word tail gives tokens, and only when neither word is a stop word.
    // Example: "Focus - Study Timer" gives two tokens; "Focus - Timer for Study" gives none.
    if (words.size() != 1 && words.size() != 2)
        return {};
    for (const QString &word : words)
        if (stopwords.contains(word))
            return {};
    return QSet<QString>(words.cbegin(), words.cend());
}

bool TermFilter::rejects(const QString &input) const {
    const QString term = TextSupport::composed(input);
    // Terms shorter than 3 user-perceived characters are refused before any other test.
    if (characterCount(term) < 3)
        return true;
    // The exact app name is refused only when the name counts as a brand.
    if (m_appNameIsBrand && term == m_appName)
        return true;
    if (term == m_developer)
        return true;
    // A plain substring test, so any term containing the developer's text is refused, even across
    // word boundaries. An empty developer is excluded because every text contains it.
    if (!m_developer.isEmpty() && term.contains(m_developer))
        return true;
    const QStringList words = Word::texts(term);
    for (const QString &word : words)
        if (m_nameBrandTokens.contains(word))
            return true;
    // Generic title words and developer tokens refuse only one-word terms; a phrase holding such a
    // word passes this test.
    if (words.size() == 1) {
        const QString &word = words.first();
        if (genericTitleWords().contains(word) || genericTitleWords().contains(Word::singular(word))
            || m_developerTokens.contains(word))
            return true;
    }
    return false;
}

bool TermFilter::isUsefulWord(const QString &word) const {
    // Stricter than keptWords: it also refuses generic title words, as written or in the singular.
    // Such words can therefore appear in phrases but never stand alone as a keyword.
    return characterCount(word) >= 3 && !m_stopwords->contains(word) && !noiseWords().contains(word)
        && !m_nameBrandTokens.contains(word) && !m_developerTokens.contains(word)
        && !genericTitleWords().contains(word) && !genericTitleWords().contains(Word::singular(word));
}

QList<Word> TermFilter::keptWords(const QList<Word> &words) const {
    // The predicate applies the same word tests as isUsefulWord, except the generic title words.
    return keepWords(words, [this](const QString &text) {
        return characterCount(text) < 3 || m_stopwords->contains(text) || noiseWords().contains(text)
            || m_nameBrandTokens.contains(text) || m_developerTokens.contains(text);
    });
}

} // namespace KeywordDiscovery
