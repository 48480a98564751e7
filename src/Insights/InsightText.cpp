/*
 * Word-level text helpers for the insight rules. They hold a fixed set of ignored English and
 * German words and split text into normalised words the same way the ranking engine matches
 * keywords. They also fold simple English plurals so that "photos" and "photo" compare equal.
 * foldedWords chains words and foldPlural into a set that is meant for membership tests.
 */
#include "Insights/InsightText.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Insights::InsightText {

const QSet<QString>& ignoredWords()
{
    // A function-local static is initialised exactly once, also under concurrent first use.
    static const QSet<QString> words{
        QStringLiteral("and"),   QStringLiteral("or"),    QStringLiteral("the"),
        QStringLiteral("a"),     QStringLiteral("an"),    QStringLiteral("for"),
        QStringLiteral("with"),  QStringLiteral("your"),  QStringLiteral("you"),
        QStringLiteral("of"),    QStringLiteral("to"),    QStringLiteral("in"),
        QStringLiteral("on"),    QStringLiteral("at"),    QStringLiteral("by"),
        QStringLiteral("from"),  QStringLiteral("is"),    QStringLiteral("are"),
        QStringLiteral("be"),    QStringLiteral("it"),    QStringLiteral("this"),
        QStringLiteral("that"),  QStringLiteral("all"),   QStringLiteral("any"),
        QStringLiteral("my"),    QStringLiteral("me"),    QStringLiteral("we"),
        QStringLiteral("our"),   QStringLiteral("app"),   QStringLiteral("apps"),
        QStringLiteral("free"),  QStringLiteral("und"),   QStringLiteral("oder"),
        QStringLiteral("der"),   QStringLiteral("die"),   QStringLiteral("das"),
        QStringLiteral("den"),   QStringLiteral("dem"),   QStringLiteral("des"),
        QStringLiteral("für"),   QStringLiteral("mit"),   QStringLiteral("dein"),
        QStringLiteral("deine"), QStringLiteral("ein"),   QStringLiteral("eine"),
        QStringLiteral("einen"), QStringLiteral("von"),   QStringLiteral("zu"),
        QStringLiteral("zum"),   QStringLiteral("zur"),   QStringLiteral("im"),
        QStringLiteral("auf"),   QStringLiteral("aus"),   QStringLiteral("ist"),
        QStringLiteral("sind"),  QStringLiteral("kostenlos"),
    };
    // Entries are lower case and membership is exact, so callers must look up words that are
    // already normalised.
    return words;
}

QStringList words(const QString& text)
{
    // Delegates to the keyword matcher, so insight rules and ranking see the same word boundaries.
    return RankingEngine::KeywordMatching::words(text);
}

QString foldPlural(const QString& word)
{
    // Comparison is case-sensitive. Examples: "photos" becomes "photo", while "glass", "bonus" and
    // "analysis" stay unchanged.
    if (!word.endsWith(u's') || word.endsWith(u"ss") || word.endsWith(u"us")
        || word.endsWith(u"is"))
        return word;
    // Counts grapheme clusters, not UTF-16 units. "cats" (4) becomes "cat", but "ads" (3) is kept.
    if (Platform::Text::graphemeCount(word) <= 3)
        return word;
    // Removes one UTF-16 unit, which here is always the trailing ASCII "s".
    return word.chopped(1);
}

QSet<QString> foldedWords(const QStringList& terms)
{
    // Duplicate words across terms collapse into one entry. Iteration order is unspecified.
    QSet<QString> result;
    for (const QString& term : terms) {
        for (const QString& word : words(term))
            result.insert(foldPlural(word));
    }
    return result;
}

} // namespace Insights::InsightText
