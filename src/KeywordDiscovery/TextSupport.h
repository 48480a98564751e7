#pragma once
// Small text helpers of the discovery module over the shared Platform::Text
// rules, with fast paths for ASCII texts (the common case of store listings).
#include "Platform/Text.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace KeywordDiscovery::TextSupport {

inline bool isAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// User-perceived characters (grapheme clusters).
inline qsizetype characterCount(const QString &text) {
    return isAscii(text) ? text.size() : Platform::Text::graphemeCount(text);
}

// The canonical composition (ASCII is its own).
inline QString composed(const QString &text) {
    return isAscii(text) ? text : Platform::Text::canonical(text);
}

// The first `count` user-perceived characters.
inline QString leftCharacters(const QString &text, qsizetype count) {
    return isAscii(text) ? text.left(std::max<qsizetype>(count, 0)) : Platform::Text::leftGraphemes(text, count);
}

// The text cut into grapheme clusters.
QStringList characters(const QString &text);

// Stable sort helper: plain text order (scalar values after canonical composition).
inline bool textLess(const QString &a, const QString &b) {
    if (isAscii(a) && isAscii(b))
        return a < b;
    return Platform::Text::scalarOrderLess(a, b);
}

// The texts of (text, weight) entries, highest weight first, equal weights in
// plain text order.
template <typename Weight>
QStringList bestFirst(QList<std::pair<QString, Weight>> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : textLess(a.first, b.first);
    });
    QStringList texts;
    texts.reserve(entries.size());
    for (const auto &entry : entries)
        texts.append(entry.first);
    return texts;
}

} // namespace KeywordDiscovery::TextSupport
