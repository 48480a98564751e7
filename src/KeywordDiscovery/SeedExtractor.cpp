/*
 * Produces discovery's seed terms. Phrases of the app's kept title and subtitle words come first,
 * in listing order. After them come the terms of rankedTerms, which tallies weighted word counts
 * from the title, the subtitle, the description prefix, competitor listings and genre names. seeds
 * normalises and composes each candidate, drops empty, repeated and rejected ones, and stops at
 * the limit. Both functions share the one TermFilter that seeds builds from the title, the
 * developer and the storefront.
 */
#include "KeywordDiscovery/SeedExtractor.h"

#include "KeywordDiscovery/CompetitorDocument.h"
#include "KeywordDiscovery/TextSupport.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace KeywordDiscovery::SeedExtractor {

using AppStoreClient::AppSummary;

namespace {

// Only this many leading user-perceived characters of a description are split into words, for the
// app and for every competitor.
constexpr qsizetype descriptionPrefix = 1200;

// Scores are keyed by the singular form, so plural and singular spellings add up. The forms map
// counts each surface spelling, so the ranked list shows a spelling actually seen.
struct Tally {
    QHash<QString, double> scores;                // folded word → summed weight
    QHash<QString, QHash<QString, int>> forms;    // folded word → surface word → count
    QHash<QString, double> phrases;               // competitor phrase → summed weight

    void word(const QString &surface, double weight, int formCount) {
        const QString folded = Word::singular(surface);
        scores[folded] += weight;
        // Title and subtitle words pass 1000 here. A single title occurrence therefore outweighs
        // up to 999 single counts from descriptions, competitors or genres when the shown spelling
        // is chosen.
        forms[folded][surface] += formCount;
    }
    void words(const QList<Word> &list, double weight, int formCount) {
        for (const Word &w : list)
            word(w.text, weight, formCount);
    }
};

QList<Word> descriptionWords(const std::optional<QString> &text, const TermFilter &filter) {
    // A missing description adds nothing to the tally.
    if (!text)
        return {};
    return filter.keptWords(Word::split(TextSupport::leftCharacters(*text, descriptionPrefix)));
}

} // namespace

QStringList rankedTerms(const QList<Word> &titleWords, const QList<Word> &subtitleWords,
                        const std::optional<QString> &descriptionText, const QStringList &genres,
                        const QList<AppSummary> &competitors, const TermFilter &filter) {
    Tally tally;
    tally.words(titleWords, 3.0, 1000);
    tally.words(subtitleWords, 2.0, 1000);
    tally.words(descriptionWords(descriptionText, filter), 1.0, 1);
    for (const AppSummary &competitor : competitors) {
        const CompetitorDocument document(competitor, filter.stopwords());
        for (const QList<Word> &list : document.filteredWords(filter)) {
            // Each competitor word counts 2. Its phrases are tallied by their exact text, not
            // folded to the singular, and are never normalised here.
            tally.words(list, 2.0, 1);
            for (const QString &phrase : Word::phrases(list))
                tally.phrases[phrase] += 2.0;
        }
        tally.words(descriptionWords(competitor.descriptionText, filter), 1.0, 1);
    }
    for (const QString &genre : genres) {
        for (const Word &word : filter.keptWords(Word::split(genre))) {
            // Genre words that are generic title words, as written or in the singular, are
            // skipped. Every other kept genre word adds 0.5.
            if (TermFilter::genericTitleWords().contains(word.text)
                || TermFilter::genericTitleWords().contains(Word::singular(word.text)))
                continue;
            tally.word(word.text, 0.5, 1);
        }
    }

    QList<std::pair<QString, double>> ranked;
    ranked.reserve(tally.phrases.size() + tally.scores.size());
    for (auto it = tally.phrases.cbegin(); it != tally.phrases.cend(); ++it)
        ranked.append({it.key(), it.value()});
    for (auto it = tally.scores.cbegin(); it != tally.scores.cend(); ++it) {
        // Example: a word in the app's title (3), once in a competitor's name (2) and twice in the
        // app's description (1 each) scores 7. It is shown under its title spelling, because that
        // spelling's count of 1000 beats any form counted 1.
        const QHash<QString, int> &forms = tally.forms[it.key()];
        QString surface;
        int best = -1;
        for (auto form = forms.cbegin(); form != forms.cend(); ++form) {
            // best starts at -1, so the first form always wins. Equal counts go to the textually
            // smaller spelling, which keeps the choice independent of hash order.
            if (form.value() > best || (form.value() == best && TextSupport::textLess(form.key(), surface))) {
                surface = form.key();
                best = form.value();
            }
        }
        ranked.append({surface, it.value()});
    }
    return TextSupport::bestFirst(std::move(ranked));
}

QStringList seeds(const QString &title, const std::optional<QString> &subtitle,
                  const std::optional<QString> &descriptionText, const QString &developer, const QStringList &genres,
                  const QList<AppSummary> &competitors, const AppStoreClient::Storefront &storefront, int limit) {
    // A limit below 1 returns nothing, before the filter is even built.
    if (limit < 1)
        return {};
    const TermFilter filter(title, developer, storefront);
    const QList<Word> titleWords = filter.keptWords(Word::split(title));
    const QList<Word> subtitleWords = subtitle ? filter.keptWords(Word::split(*subtitle)) : QList<Word>{};

    // Title and subtitle phrases lead, so they fill the limit before any ranked term is
    // considered.
    QStringList candidates = Word::phrases(titleWords);
    candidates.append(Word::phrases(subtitleWords));
    candidates.append(rankedTerms(titleWords, subtitleWords, descriptionText, genres, competitors, filter));

    QStringList taken;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        // Normalising and composing before the seen check makes the same term from two sources
        // count once, for example a title phrase that a competitor also uses.
        const QString term = TextSupport::composed(RankingEngine::KeywordNormalizer::normalize(candidate));
        // rejects judges the normalised, composed form. An empty result is skipped before that.
        if (term.isEmpty() || seen.contains(term) || filter.rejects(term))
            continue;
        seen.insert(term);
        taken.append(term);
        // Stops at exactly `limit` distinct terms; the remaining candidates are not examined.
        if (taken.size() == limit)
            break;
    }
    return taken;
}

} // namespace KeywordDiscovery::SeedExtractor
