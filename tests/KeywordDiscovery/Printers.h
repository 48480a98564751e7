/*
 * GoogleTest picks these PrintTo overloads by the printed type, so failed expectations show texts
 * in quotes and discovery values in readable form. describe, terms and find shorten assertions on
 * word and candidate lists. TestListings::listing builds an app summary from only the fields a
 * test sets.
 */
#pragma once
// Readable GoogleTest output for texts and the values of the discovery module,
// and small builders shared by its tests.
#include "AppStoreClient/AppSummary.h"
#include "KeywordDiscovery/DiscoveryPipeline.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "KeywordDiscovery/Word.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Quoted so that empty and blank strings stay visible in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace KeywordDiscovery {

// Falls back to "?" for a value outside the four named breaks.
inline const char *breakName(WordBreak b) {
    switch (b) {
    case WordBreak::start: return "start";
    case WordBreak::space: return "space";
    case WordBreak::conjunction: return "conjunction";
    case WordBreak::hard: return "hard";
    }
    return "?";
}

inline void PrintTo(const Word &word, std::ostream *os) {
    *os << word.text.toStdString() << '/' << breakName(word.leadingBreak);
}

inline void PrintTo(const KeywordCandidate &c, std::ostream *os) {
    *os << "{" << c.term.toStdString() << " [";
    // Sources are printed in the order of allCandidateSources, not the set's own order, so equal
    // candidates always print the same.
    for (const CandidateSource s : allCandidateSources())
        if (c.sources.contains(s))
            *os << rawValue(s).toStdString() << ' ';
    *os << "] rank=" << (c.autocompleteRank ? std::to_string(*c.autocompleteRank) : std::string("none"))
        << " score=" << c.score << (c.isBrandLike ? " brand" : "") << "}";
}

inline void PrintTo(const DiscoveryOutcome &o, std::ostream *os) {
    *os << "(" << o.candidates << ", " << o.expanded << ", " << o.fromCompetitors << ", " << o.fromCombinations << ", "
        << (o.message ? o.message->toStdString() : std::string("no message")) << ")";
}

// "text/break" for each word, for compact tables.
inline QStringList describe(const QList<Word> &words) {
    QStringList out;
    for (const Word &w : words)
        out << w.text + "/" + breakName(w.leadingBreak);
    return out;
}

inline QStringList terms(const QList<KeywordCandidate> &candidates) {
    QStringList out;
    for (const KeywordCandidate &c : candidates)
        out << c.term;
    return out;
}

// Returns a pointer into the given list, valid only while that list lives unchanged. Returns
// nullptr when no candidate has exactly this term, so the result works directly as a test
// condition.
inline const KeywordCandidate *find(const QList<KeywordCandidate> &candidates, const QString &term) {
    for (const KeywordCandidate &c : candidates)
        if (c.term == term)
            return &c;
    return nullptr;
}

} // namespace KeywordDiscovery

namespace TestListings {

// Arguments not passed stay empty: no subtitle, description or genres. Every other AppSummary
// field keeps its default.
inline AppStoreClient::AppSummary listing(qint64 id, QString name, QString developer,
                                          std::optional<QString> subtitle = std::nullopt,
                                          std::optional<QString> description = std::nullopt,
                                          QStringList genres = {}) {
    AppStoreClient::AppSummary app;
    app.id = id;
    app.name = std::move(name);
    app.developer = std::move(developer);
    app.subtitle = std::move(subtitle);
    app.descriptionText = std::move(description);
    app.genres = std::move(genres);
    return app;
}

} // namespace TestListings
