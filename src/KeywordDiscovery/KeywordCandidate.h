#pragma once
// One discovered term: its sources, the best autocomplete rank at which it was
// offered, its score and whether it looks like a brand, product or model name
// rather than a generic search. Equal when all five fields are equal; hashing
// covers all five, the sources independently of their iteration order.
#include "KeywordDiscovery/CandidateSource.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace KeywordDiscovery {

struct KeywordCandidate {
    QString term;   // builders pass it normalised
    CandidateSources sources;
    std::optional<qint64> autocompleteRank;
    double score = 0;
    bool isBrandLike = false;

    friend bool operator==(const KeywordCandidate &, const KeywordCandidate &) = default;

    // Stores the four values unchanged and sets isBrandLike by the brand test of
    // `term` with `brandTokens`.
    static KeywordCandidate make(QString term, CandidateSources sources, std::optional<qint64> autocompleteRank,
                                 double score, const QSet<QString> &brandTokens = {});

    // The identity of a candidate is its term.
    const QString &id() const { return term; }
    // The pieces of the term between blanks (U+0020), empty pieces not counted;
    // other white space does not separate words.
    qsizetype wordCount() const { return wordCount(term); }
    static qsizetype wordCount(const QString &term);

    // Keys "term", "sources" (raw values), "autocompleteRank" (only when present),
    // "score", "isBrandLike".
    QJsonObject toJson() const;
    // Lenient reading: "term" is required; missing or null "sources", "score"
    // and "autocompleteRank" give empty, 0 and absent; a missing "isBrandLike"
    // is the brand test without tokens. A value of the wrong type or an unknown
    // source fails (nothing is returned and `error` says why).
    static std::optional<KeywordCandidate> fromJson(const QJsonObject &object, QString *error = nullptr);
};

size_t qHash(const KeywordCandidate &candidate, size_t seed = 0) noexcept;

// The score rule: 4 for a title source, +1 for description, +2 for autocomplete
// (+0.1 per place above 10 with a rank), +2.75 for a competitor title; then
// +0.5 for two or more words, or, for one word, −1.5 when the only source is
// the description and −1 when shorter than 5 characters.
double score(const QString &term, const CandidateSources &sources, std::optional<qint64> autocompleteRank);
// The brand test on the normalised term: brand separators (":", " – ", " — ",
// " - ", " | ", "|", "&", "・"), five or more words, a number or size word
// («2048», «4x4», «10×10»), or a first word that is a brand token.
bool isBrandLike(const QString &term, const QSet<QString> &brandTokens);

} // namespace KeywordDiscovery
