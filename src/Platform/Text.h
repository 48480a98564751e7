#pragma once
// Unicode text rules shared by every module.
//
// - Case mapping is Unicode's full mapping applied to each scalar on its own,
//   independent of locale and neighbours ('İ' lower-cases to "i̇", 'ß'
//   upper-cases to "SS", a lone 'Σ' to 'σ').
// - Equality, hashing and duplicate tests follow canonical equivalence: compare
//   (or hash) the canonical composition (NFC) of the texts.
// - Plain text order is the order of Unicode scalar values after canonical
//   composition: case-sensitive and independent of the user's locale.
// - Lengths the user sees are counted in extended grapheme clusters (a flag
//   emoji or an accented letter written with a combining mark is one).
// - Counts in texts read as English, one rule for all of them: the singular
//   for exactly one, the plural for every other number, zero included
//   ("1 keyword", "0 keywords", "2 keywords").
#include <QString>
#include <QStringList>

namespace Platform::Text {

QString lowercasedFull(const QString &text);
QString uppercasedFull(const QString &text);

// The canonical composition: use it as the key for equality and hashing.
QString canonical(const QString &text);
bool canonicallyEqual(const QString &a, const QString &b);

// <0, 0, >0 by scalar values after canonical composition.
int compareScalarOrder(const QString &a, const QString &b);
inline bool scalarOrderLess(const QString &a, const QString &b) { return compareScalarOrder(a, b) < 0; }

// Extended grapheme clusters of the text, in order.
QStringList graphemes(const QString &text);
qsizetype graphemeCount(const QString &text);
// The first `count` grapheme clusters of the text.
QString leftGraphemes(const QString &text, qsizetype count);

// `one` for a count of exactly 1, else `other`: pick the whole sentence when a
// verb or pronoun agrees with the count ("1 keyword is", "2 keywords are").
inline QString plural(qint64 count, const QString &one, const QString &other) { return count == 1 ? one : other; }
// The count in plain decimal, a blank and the noun in the form for it: "1 app", "0 apps".
QString counted(qint64 count, const QString &one, const QString &other);

// Unicode White_Space property of one scalar.
bool isWhiteSpace(char32_t scalar);
// The first scalar of a text (0 for the empty text).
char32_t firstScalar(const QString &text);

} // namespace Platform::Text
