#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Insights::InsightText {

// The 56 English and German words the store's index ignores, in lower case.
// Built once on first use; membership is exact text equality.
const QSet<QString>& ignoredWords();

// The normalised text split at blanks, empty pieces dropped; duplicates stay.
QStringList words(const QString& text);

// A word of more than three characters ending in "s" (but not "ss", "us" or
// "is") loses its last character; any other word is returned unchanged.
QString foldPlural(const QString& word);

// Every word of every term, normalised and plural-folded.
QSet<QString> foldedWords(const QStringList& terms);

} // namespace Insights::InsightText
