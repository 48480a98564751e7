#include "Platform/Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace Platform::Text {

namespace {

template <typename Mapper>
QString mapEachScalar(const QString &text, Mapper map) {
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
        Q_UNUSED(scalar);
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

} // namespace

QString lowercasedFull(const QString &text) { return mapEachScalar(text, u_strToLower); }

QString uppercasedFull(const QString &text) { return mapEachScalar(text, u_strToUpper); }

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
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> it(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status)) {
        for (QChar c : text)
            result << QString(c);
        return result;
    }
    int32_t start = ubrk_first(it.get());
    for (int32_t end = ubrk_next(it.get()); end != UBRK_DONE; start = end, end = ubrk_next(it.get()))
        result << text.mid(start, end - start);
    return result;
}

qsizetype graphemeCount(const QString &text) {
    if (text.isEmpty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> it(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status))
        return text.size();
    qsizetype count = 0;
    ubrk_first(it.get());
    while (ubrk_next(it.get()) != UBRK_DONE)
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
