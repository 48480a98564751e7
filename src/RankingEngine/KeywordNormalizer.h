#pragma once
// The one normal form of a search term, the splitting of a pasted block into
// terms, and word coverage of a term in a text. Pure functions, any thread.
//
// Normal form: every scalar lower-cased by its full mapping, every run of white
// space (including line breaks and no-break spaces) made one blank, trimmed,
// and the result in canonical composition (NFC), so that canonically equal
// terms have byte-equal normal forms. Accents, punctuation, digits, symbols
// and emoji stay; there is no folding.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace RankingEngine {

namespace KeywordNormalizer {

QString normalize(const QString &text);

// Splits a typed or pasted block at line breaks (LF, CR LF or a lone CR) and
// commas, normalises the pieces and keeps each distinct non-empty term once, in
// input order. Semicolons, tabs and full-width commas do not separate.
QStringList split(const QString &bulk);

} // namespace KeywordNormalizer

namespace KeywordMatching {

// The words of the text's normal form, in order, duplicates kept.
QStringList words(const QString &text);

// True when every word of `term` occurs somewhere in the normalised text (a
// substring test: 'edit' is covered by 'photo editor'). A term without words is
// never covered.
bool containsAllWords(const QString &term, const QString &text);

// The present texts joined with one blank, then as above.
bool containsAllWords(const QString &term, const QList<std::optional<QString>> &texts);

} // namespace KeywordMatching

} // namespace RankingEngine
