#include "Platform/Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace Platform::Text {

namespace {

template <typename Mapper>
QString mapEachScalar(const QString &text, Mapper map, bool toLower) {
    QString result;
    result.reserve(text.size());
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    int32_t index = 0;
    UChar out[32];
    while (index < length) {
        const int32_t start = index;
        UChar32 scalar;
        U16_NEXT(units, index, length, scalar);
        if (scalar < 0x80) {
            // ASCII maps only A-Z and a-z, one to one; skip ICU's per-call setup.
            char16_t unit = char16_t(scalar);
            if (toLower && unit >= u'A' && unit <= u'Z')
                unit += 32;
            else if (!toLower && unit >= u'a' && unit <= u'z')
                unit -= 32;
            result.append(QChar(unit));
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        // Mapping one scalar at a time keeps the mapping free of context rules
        // (final sigma, locale tailorings).
        const int32_t produced = map(out, 32, units + start, index - start, "", &status);
        if (U_SUCCESS(status) && produced <= 32)
            result.append(reinterpret_cast<const QChar *>(out), produced);
        else
            result.append(reinterpret_cast<const QChar *>(units + start), index - start);
    }
    return result;
}

// The character break iterator of this thread, set to `text`. Opening one
// loads the break rules, which costs far more than walking a short text, so
// each thread keeps one and only resets its text. Null when ICU fails.
UBreakIterator *characterBreaks(const QString &text) {
    thread_local std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> cached(nullptr, &ubrk_close);
    UErrorCode status = U_ZERO_ERROR;
    if (!cached) {
        cached.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            cached.reset();
            return nullptr;
        }
    }
    ubrk_setText(cached.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? cached.get() : nullptr;
}

} // namespace

QString lowercasedFull(const QString &text) { return mapEachScalar(text, u_strToLower, true); }

QString uppercasedFull(const QString &text) { return mapEachScalar(text, u_strToUpper, false); }

QString canonical(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

bool canonicallyEqual(const QString &a, const QString &b) {
    return a == b || canonical(a) == canonical(b);
}

int compareScalarOrder(const QString &a, const QString &b) {
    const QString x = canonical(a), y = canonical(b);
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t u = x.at(i).unicode(), v = y.at(i).unicode();
        if (u == v)
            continue;
        // UTF-16 code units sort surrogates below U+E000..U+FFFF; scalar order
        // puts supplementary characters last. Shift so the unit order matches.
        auto fix = [](char16_t c) -> int { return c >= 0xE000 ? c - 0x800 : (c >= 0xD800 ? c + 0x2000 : c); };
        return fix(u) < fix(v) ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

QStringList graphemes(const QString &text) {
    QStringList result;
    if (text.isEmpty())
        return result;
    UBreakIterator *it = characterBreaks(text);
    if (!it) {
        for (QChar c : text)
            result << QString(c);
        return result;
    }
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
        result << text.mid(start, end - start);
    return result;
}

qsizetype graphemeCount(const QString &text) {
    if (text.isEmpty())
        return 0;
    UBreakIterator *it = characterBreaks(text);
    if (!it)
        return text.size();
    qsizetype count = 0;
    ubrk_first(it);
    while (ubrk_next(it) != UBRK_DONE)
        ++count;
    return count;
}

QString leftGraphemes(const QString &text, qsizetype count) {
    if (count <= 0)
        return {};
    QString result;
    qsizetype taken = 0;
    for (const QString &cluster : graphemes(text)) {
        if (taken++ == count)
            break;
        result += cluster;
    }
    return result;
}

QString counted(qint64 count, const QString &one, const QString &other) {
    return QString::number(count) + u' ' + plural(count, one, other);
}

bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(UChar32(scalar)); }

char32_t firstScalar(const QString &text) {
    if (text.isEmpty())
        return 0;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    int32_t index = 0;
    UChar32 scalar;
    U16_NEXT(units, index, int32_t(text.size()), scalar);
    return char32_t(scalar);
}

} // namespace Platform::Text
