/*
 * Gathers the useful words (in the singular) and the normalised phrases of the app's own name and
 * subtitle, and of each competitor's filtered listing words. Both sources pass through
 * addVocabulary into one Vocabulary. sharesWord later tests a term against that word set.
 */
#include "KeywordDiscovery/ListingVocabulary.h"

#include "KeywordDiscovery/CompetitorDocument.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace KeywordDiscovery {

Vocabulary vocabulary(const AppStoreClient::AppSummary &app, const QList<AppStoreClient::AppSummary> &competitors,
                      const TermFilter &filter) {
    Vocabulary vocabulary;
    // The name and the subtitle are separate lists, so no phrase spans from the name into the
    // subtitle.
    QList<QList<Word>> own{filter.keptWords(Word::split(app.name))};
    if (app.subtitle)
        own.append(filter.keptWords(Word::split(*app.subtitle)));
    addVocabulary(own, vocabulary.words, vocabulary.phrases, filter);
    for (const AppStoreClient::AppSummary &competitor : competitors) {
        const CompetitorDocument document(competitor, filter.stopwords());
        addVocabulary(document.filteredWords(filter), vocabulary.words, vocabulary.phrases, filter);
    }
    return vocabulary;
}

void addVocabulary(const QList<QList<Word>> &wordLists, QSet<QString> &words, QSet<QString> &phrases,
                   const TermFilter &filter) {
    for (const QList<Word> &list : wordLists) {
        for (const Word &word : list)
            if (filter.isUsefulWord(word.text))
                words.insert(Word::singular(word.text));
        // Phrases come from the whole kept list, so a word that isUsefulWord refuses alone can
        // still appear inside a phrase.
        for (const QString &phrase : Word::phrases(list))
            phrases.insert(RankingEngine::KeywordNormalizer::normalize(phrase));
    }
}

bool sharesWord(const QString &term, const QSet<QString> &words) {
    // An empty set answers before the term is split.
    if (words.isEmpty())
        return false;
    for (const QString &word : Word::texts(term))
        if (words.contains(Word::singular(word)))
            return true;
    return false;
}

} // namespace KeywordDiscovery
