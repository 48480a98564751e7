/*
 * Builds keyword material from competitors' App Store listings. A CompetitorDocument holds a
 * listing's name and subtitle texts together with its brand tokens. filteredWords strips short,
 * stop, noise and brand words from each text, and sharedTerms counts each word or phrase once per
 * document, keeping those found in two or more. The CompetitorASOExtractor functions each read a
 * single listing: keywordsOf feeds the title and subtitle lists, descriptionKeywords counts
 * plural-folded words, reconstructedKeywordField merges ranked terms and description words that
 * are absent from the title, and aboveTheFold trims the description to its first lines.
 */
#include "KeywordDiscovery/CompetitorDocument.h"

#include "KeywordDiscovery/TextSupport.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>

#include <algorithm>

namespace KeywordDiscovery {

using AppStoreClient::AppSummary;
using TextSupport::characterCount;

CompetitorDocument::CompetitorDocument(const AppSummary &summary, const QSet<QString> &stopwords) {
    if (!summary.name.isEmpty())
        texts.append(summary.name);
    if (summary.subtitle && !summary.subtitle->isEmpty())
        texts.append(*summary.subtitle);
    brandTokens = TermFilter::brandTokens(summary.name, stopwords);
    // The developer name adds a brand token only when Word::texts splits it into exactly one word;
    // a developer name of two or more words adds nothing.
    const QStringList developerWords = Word::texts(summary.developer);
    if (developerWords.size() == 1)
        brandTokens.insert(developerWords.first());
}

QList<CompetitorDocument> CompetitorDocument::documents(const QList<AppSummary> &summaries,
                                                        const QSet<QString> &stopwords) {
    QList<CompetitorDocument> result;
    result.reserve(summaries.size());
    for (const AppSummary &summary : summaries)
        result.append(CompetitorDocument(summary, stopwords));
    return result;
}

QList<CompetitorDocument> CompetitorDocument::documents(const AppStoreClient::SearchRanking &ranking, int count,
                                                        const QSet<QString> &stopwords) {
    QList<CompetitorDocument> result;
    // Clamps count into the range 0 to appIDs.size(): a negative count reads no ids, and a count
    // of 10 with 4 ids reads 4.
    const qsizetype taken = std::min<qsizetype>(std::max(count, 0), ranking.appIDs.size());
    for (qsizetype i = 0; i < taken; ++i) {
        const auto listing = ranking.apps.constFind(ranking.appIDs[i]);
        // An id that has no entry in apps is skipped, so the result can hold fewer than `taken`
        // documents.
        if (listing != ranking.apps.cend())
            result.append(CompetitorDocument(*listing, stopwords));
    }
    return result;
}

QList<QList<Word>> CompetitorDocument::filteredWords(const TermFilter &filter) const {
    QList<QList<Word>> lists;
    lists.reserve(texts.size());
    // Besides the filter's lists, this drops the document's own brand tokens, so a competitor's
    // brand words never come from its own texts.
    const auto dropped = [&](const QString &word) {
        return characterCount(word) < 3 || filter.stopwords().contains(word)
            || TermFilter::noiseWords().contains(word) || filter.nameBrandTokens().contains(word)
            || filter.developerTokens().contains(word) || brandTokens.contains(word);
    };
    for (const QString &text : texts)
        lists.append(keepWords(Word::split(text), dropped));
    return lists;
}

QStringList CompetitorDocument::sharedTerms(const QList<CompetitorDocument> &documents, const TermFilter &filter) {
    QHash<QString, int> counts;
    for (const CompetitorDocument &document : documents) {
        // A set per document, so a term repeated inside one competitor still adds only 1. For
        // example, "puzzle" in two documents counts 2 and is kept, while "puzzle" twice in one
        // document counts 1 and is dropped.
        QSet<QString> terms;
        for (const QList<Word> &words : document.filteredWords(filter))
            terms.unite(Word::terms(words));
        for (const QString &term : std::as_const(terms))
            ++counts[term];
    }
    QList<std::pair<QString, int>> shared;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 2)
            shared.append({it.key(), it.value()});
    return TextSupport::bestFirst(std::move(shared));
}

namespace CompetitorASOExtractor {

namespace {

// Removes stopwords and words under 2 characters, then lists the phrases of the kept words ahead
// of the single words of 3 or more characters, so the phrases come first in the result.
QStringList keywordsOf(const QString &text) {
    const QList<Word> kept = keepWords(Word::split(text), [](const QString &word) {
        return isStopword(word) || characterCount(word) < 2;
    });
    QStringList entries = Word::phrases(kept);
    for (const Word &word : kept)
        if (characterCount(word.text) >= 3)
            entries.append(word.text);
    QStringList result;
    QSet<QString> seen;
    for (const QString &entry : std::as_const(entries)) {
        const QString normalized = RankingEngine::KeywordNormalizer::normalize(entry);
        // An entry that normalises to empty or to a form already listed is skipped. When two
        // entries collapse to the same text, the earlier one (a phrase, if any) keeps its place.
        if (normalized.isEmpty() || seen.contains(normalized))
            continue;
        seen.insert(normalized);
        result.append(normalized);
    }
    return result;
}

} // namespace

bool isStopword(const QString &word) {
    // Compares the full lower-case form against all three lists, so "The" and "the" are treated
    // alike.
    const QString lower = Platform::Text::lowercasedFull(word);
    return TermFilter::englishStopwords().contains(lower) || TermFilter::germanStopwords().contains(lower)
        || TermFilter::noiseWords().contains(lower);
}

QStringList titleKeywords(const QString &name) { return keywordsOf(name); }

QStringList subtitleKeywords(const std::optional<QString> &subtitle) {
    if (!subtitle || subtitle->isEmpty())
        return {};
    return keywordsOf(*subtitle);
}

QList<TermCount> descriptionKeywords(const std::optional<QString> &description, int limit) {
    // A limit of 0 or less returns empty before any counting.
    if (!description || description->isEmpty() || limit <= 0)
        return {};
    QHash<QString, int> counts;
    for (const QString &word : Word::texts(*description)) {
        if (characterCount(word) < 3 || isStopword(word))
            continue;
        // Discovery's plural fold: "photos" counts as "photo".
        ++counts[Word::singular(word)];
    }
    QList<TermCount> result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 2)
            result.append({it.key(), it.value()});
    std::sort(result.begin(), result.end(), [](const TermCount &a, const TermCount &b) {
        // Equal counts are ordered by textLess, so which terms survive the cut at `limit` does not
        // depend on hash order.
        return a.count != b.count ? a.count > b.count : TextSupport::textLess(a.term, b.term);
    });
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

KeywordField reconstructedKeywordField(const QString &name, const std::optional<QString> &subtitle,
                                       const std::optional<QString> &description, const QStringList &rankedTerms,
                                       int limit) {
    QSet<QString> titleWords;
    for (const QString &word : Word::texts(name + QLatin1Char(' ') + subtitle.value_or(QString()))) {
        const QString lower = Platform::Text::lowercasedFull(word);
        titleWords.insert(lower);
        // Both the lower-case word and its singular are stored. A title "Photos Editor" therefore
        // blocks a candidate "photo" as well as "photos".
        titleWords.insert(Word::singular(lower));
    }

    QStringList candidates;
    // Ranked terms come first, split into single words, then up to 20 description words. This
    // order decides which keywords get room within the limit.
    for (const QString &term : rankedTerms)
        candidates.append(Word::texts(term));
    for (const TermCount &entry : descriptionKeywords(description, 20))
        candidates.append(entry.term);

    QStringList keywords;
    QSet<QString> taken;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString word = Platform::Text::lowercasedFull(candidate);
        const QString form = Word::singular(word);
        if (characterCount(word) < 3 || isStopword(word) || titleWords.contains(word) || titleWords.contains(form)
            || taken.contains(form))
            continue;
        taken.insert(form);
        keywords.append(word);
    }

    KeywordField field;
    qsizetype length = 0;
    for (const QString &keyword : std::as_const(keywords)) {
        // Every keyword after the first costs one more character for its comma. With limit 10,
        // "puzzle" (6) fits; "maze" (4+1) would make 11 and is skipped; a later "fun" (3+1) still
        // fits, because the loop continues rather than stopping.
        const qsizetype cost = characterCount(keyword) + (field.keywords.isEmpty() ? 0 : 1);
        if (length + cost > limit)
            continue;
        field.keywords.append(keyword);
        length += cost;
    }
    field.text = field.keywords.join(QLatin1Char(','));
    return field;
}

QString aboveTheFold(const std::optional<QString> &description, int maxLines, int maxCharacters) {
    if (!description || description->isEmpty() || maxLines <= 0)
        return {};
    QStringList lines;
    QString current;
    auto endLine = [&] {
        // Lines holding only whitespace are dropped, so blank lines, and the empty line between
        // the \r and \n of a CRLF pair, never count toward maxLines.
        if (!current.trimmed().isEmpty())
            lines.append(current);
        current.clear();
    };
    for (const QChar c : *description) {
        switch (c.unicode()) {
        // Vertical tab, form feed, NEL and the Unicode line and paragraph separators all end a
        // line, not only \n.
        case u'\n': case u'\v': case u'\f': case u'\r': case u'\u0085': case u'\u2028': case u'\u2029':
            endLine();
            break;
        default:
            current += c;
        }
    }
    // Flushes the last line, which has no terminator.
    endLine();
    const QString joined = lines.mid(0, maxLines).join(QLatin1Char('\n'));
    if (characterCount(joined) <= maxCharacters)
        return joined;
    // A negative maxCharacters is clamped to 0, leaving only "…"; it always takes this branch
    // because even an empty text has a count above a negative limit.
    return Platform::Text::leftGraphemes(joined, std::max(maxCharacters, 0)) + QStringLiteral("\u2026");
}

} // namespace CompetitorASOExtractor

} // namespace KeywordDiscovery
