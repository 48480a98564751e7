#pragma once
// Keyword material from listing texts (app names, developer names, the names
// of the apps that rank for a term, the app's own keywords): words, short
// phrases, brand tokens and ready-made candidates. Every function works on the
// normal form of its input (lower case, blanks collapsed), so everything it
// returns is lower case.
//
// A word here is a run of letters and numbers (a character counts by its first
// scalar: Unicode Alphabetic, or any numeric type) of at least 3 characters
// (grapheme clusters) that is not one of the 22 stop words below. These are not
// the words of the discovery engine's tokenizer (KeywordDiscovery::Word), which
// keeps letters only and knows word breaks.
//
// Pure functions, any thread.
#include "KeywordDiscovery/KeywordCandidate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Vemra::KeywordText {

// "the", "and", "for", "your", "with", "app", "apps", "pro", "free", "best",
// "new", "you", "der", "die", "das", "und", "für", "mit", "dein", "deine",
// "kostenlos", "gratis".
const QSet<QString> &stopwords();

// The words of the text in order, duplicates kept.
QStringList words(const QString &text);
// Per segment (cut at ":", "–", "—", "-", "|" and "&"): its words, then each
// pair of neighbouring words joined by a blank. Duplicates kept.
QStringList phrases(const QString &text);
// The developer name's words, plus every name segment (cut at ":", "–", "—",
// "-", "|") that holds exactly one word.
QSet<QString> brandTokens(const QString &name, const QString &developer);
// The phrases of the titles that occur in at least two titles, or in one title
// and share a word with `term`; never one that holds a word of `appName`. In
// plain text order, each with the source competitorTitle and score 3.25.
QList<KeywordDiscovery::KeywordCandidate> titleCandidates(const QStringList &titles, const QString &term,
                                                          const QString &appName);
// Pairs of the seed's first word with the new words of `texts` (not a seed
// word, not excluded, neither containing the other): "head w", then "w head",
// score 1.0, no sources. Stops once `limit` or more candidates are made.
QList<KeywordDiscovery::KeywordCandidate> combinations(const QString &seed, const QStringList &texts,
                                                       const QSet<QString> &excluding, int limit);

} // namespace Vemra::KeywordText
