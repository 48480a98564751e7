#pragma once
// Keyword material from competitors' listings.
//
// CompetitorDocument: the indexed texts (name, then subtitle) of one competitor
// with the words that name its brand, and the terms that several competitors
// share. CompetitorASOExtractor: what the competitor listing inspector shows of
// one competitor (its title and subtitle keywords, the words its description
// repeats, the description above the fold, a guess at its hidden keyword field).
//
// Pure functions of their arguments and the fixed word lists; any thread.
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/SearchRanking.h"
#include "KeywordDiscovery/TermFilter.h"
#include "KeywordDiscovery/Word.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace KeywordDiscovery {

struct CompetitorDocument {
    QStringList texts;           // the name, then the subtitle, each only when not empty
    QSet<QString> brandTokens;   // words that name the competitor's brand

    // Brand tokens: those of the name (TermFilter::brandTokens with `stopwords`)
    // and the developer's name when it is one word.
    CompetitorDocument(const AppStoreClient::AppSummary &summary, const QSet<QString> &stopwords);
    CompetitorDocument() = default;

    static QList<CompetitorDocument> documents(const QList<AppStoreClient::AppSummary> &summaries,
                                               const QSet<QString> &stopwords);
    // The listings of the ranking's first `count` results (ids without a listing
    // passed over), in result order.
    static QList<CompetitorDocument> documents(const AppStoreClient::SearchRanking &ranking, int count,
                                               const QSet<QString> &stopwords);

    // One word list per text: the tokenizer's words without those the filter
    // drops (shorter than 3 characters, stop, noise, name brand and developer
    // words) and without the document's brand tokens, breaks carried.
    QList<QList<Word>> filteredWords(const TermFilter &filter) const;

    // The words and phrases found in at least two documents, most shared first,
    // equal counts in plain text order.
    static QStringList sharedTerms(const QList<CompetitorDocument> &documents, const TermFilter &filter);

    friend bool operator==(const CompetitorDocument &, const CompetitorDocument &) = default;
};

namespace CompetitorASOExtractor {

struct TermCount {
    QString term;
    int count = 0;
    friend bool operator==(const TermCount &, const TermCount &) = default;
};

struct KeywordField {
    QStringList keywords;
    QString text;   // the keywords joined by "," without blanks
    friend bool operator==(const KeywordField &, const KeywordField &) = default;
};

// English, German and noise words count, whatever the market's language.
bool isStopword(const QString &word);
// Phrases of the name's kept words, then its words of at least 3 characters,
// normalised, each once.
QStringList titleKeywords(const QString &name);
QStringList subtitleKeywords(const std::optional<QString> &subtitle);
// Words (plural-folded) met at least twice, most frequent first, at most `limit`.
QList<TermCount> descriptionKeywords(const std::optional<QString> &description, int limit);
// Words of the ranked terms and of the description that the name and subtitle
// do not carry, fitted into `limit` characters with commas.
KeywordField reconstructedKeywordField(const QString &name, const std::optional<QString> &subtitle,
                                       const std::optional<QString> &description, const QStringList &rankedTerms,
                                       int limit);
// The first `maxLines` non-blank lines, cut after `maxCharacters` characters
// with "…".
QString aboveTheFold(const std::optional<QString> &description, int maxLines, int maxCharacters);

} // namespace CompetitorASOExtractor

} // namespace KeywordDiscovery
