#pragma once
// The vocabulary against which discovery judges autocomplete answers: the
// useful single words (in the singular) and the two-word phrases of the app's
// own name and subtitle and of its competitors' names and subtitles. Pure.
#include "AppStoreClient/AppSummary.h"
#include "KeywordDiscovery/TermFilter.h"
#include "KeywordDiscovery/Word.h"

#include <QList>
#include <QSet>
#include <QString>

namespace KeywordDiscovery {

struct Vocabulary {
    QSet<QString> words;     // singular forms of the useful words
    QSet<QString> phrases;   // normalised two-word phrases, main and bridge

    friend bool operator==(const Vocabulary &, const Vocabulary &) = default;
};

Vocabulary vocabulary(const AppStoreClient::AppSummary &app, const QList<AppStoreClient::AppSummary> &competitors,
                      const TermFilter &filter);
// The adding step: every useful word's singular into `words`, every phrase of
// each list (normalised) into `phrases`.
void addVocabulary(const QList<QList<Word>> &wordLists, QSet<QString> &words, QSet<QString> &phrases,
                   const TermFilter &filter);
// True when the singular of one of the term's words is in `words`.
bool sharesWord(const QString &term, const QSet<QString> &words);

} // namespace KeywordDiscovery
