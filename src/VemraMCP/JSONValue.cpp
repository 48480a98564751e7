/*
 * Implements a JSON value whose payload variant holds the plain kinds plus three string-like forms
 * (UTF-8 bytes, the JSON text of another value, and already-written JSON read lazily), together
 * with a streaming writer, a compact and a pretty encoder, a parser and equality. Readers go
 * through plain(), which turns already-written JSON into its parsed value on first use, while
 * compact encoding copies such text verbatim. The parser's rules decide whether input that could
 * not be written back as the same values is refused (exact), whether invalid UTF-8 is tolerated,
 * and how many values are allowed; nesting is bounded by maxDepth.
 */
#include "VemraMCP/JSONValue.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

namespace VemraMCP {

// Holds JSON text as received and parses it at most once, on first read; the once_flag lets const
// readers on several threads share it, and value is mutable because that parse happens behind
// const access. Text that does not parse reads as a default JSONValue.
struct JSONValue::Written {
    QByteArray json;
    mutable std::once_flag once;
    mutable JSONValue value;

    const JSONValue &read() const {
        std::call_once(once, [this] { value = JSONValue::parse(json).value_or(JSONValue()); });
        return value;
    }
};

// Orders keys by Unicode code point rather than by raw UTF-16 unit. Example: U+FF61 (unit FF61)
// against U+1F600 (units D83D DE00): unit order would put the emoji first, but here D83D is a
// surrogate and FF61 is not, so U+FF61 sorts first. A key that is a prefix of another sorts before
// it.
bool CodePointLess::operator()(const QString &a, const QString &b) const {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates (D800–DFFF) stand for code points above FFFF: they sort after
        // every other UTF-16 unit. Among themselves, and among the rest, unit order
        // is code-point order.
        const bool xs = x >= 0xD800 && x <= 0xDFFF;
        const bool ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys)
            return ys;
        return x < y;
    }
    return a.size() < b.size();
}

// Keeps the bytes unchecked; they are decoded only when the text is asked for, and encode() copies
// them straight through when they are well-formed UTF-8.
JSONValue JSONValue::utf8String(QByteArray utf8) {
    JSONValue value;
    value.m_payload = UTF8{std::move(utf8)};
    return value;
}

// Wraps text that is already JSON: encode() copies it verbatim, while every reader goes through
// plain() and sees the parsed value.
JSONValue JSONValue::written(QByteArray json) {
    auto text = std::make_shared<Written>();
    text->json = std::move(json);
    JSONValue value;
    value.m_payload = std::shared_ptr<const Written>(std::move(text));
    return value;
}

// A string whose content is the compact encoding of value, computed when read or written rather
// than here; the value is held by shared pointer, so copies of the string share it.
JSONValue JSONValue::textOf(JSONValue value) {
    JSONValue text;
    text.m_payload = TextOf{std::make_shared<const JSONValue>(std::move(value))};
    return text;
}

// The value readers and comparisons see: for written JSON its parsed form, for anything else this
// value itself.
const JSONValue &JSONValue::plain() const {
    if (auto text = std::get_if<std::shared_ptr<const Written>>(&m_payload))
        return (*text)->read();
    return *this;
}

// UTF-8 and TextOf payloads are strings, and written JSON reports the kind of its parse. Every
// other alternative's variant index is cast straight to Kind, so those alternatives must keep the
// same positions as the Kind enumerators.
JSONValue::Kind JSONValue::kind() const {
    switch (m_payload.index()) {
    case utf8Index:
    case textOfIndex: return Kind::string;
    case writtenIndex: return plain().kind();
    default: return Kind(m_payload.index());
    }
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members) {
    Object map;
    for (const auto &member : members) {
        // A repeated key trips the assertion in debug builds; without it, emplace keeps the first
        // value given.
        [[maybe_unused]] const bool inserted = map.emplace(member.first, member.second).second;
        Q_ASSERT_X(inserted, "JSONValue::object", "a key is repeated in one object literal");
    }
    return JSONValue(std::move(map));
}

QString JSONValue::isoTime(const QDateTime &time) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // Years outside 0–9999 cannot fill the four-digit template, so they go through asprintf, which
    // prints the year wider or with its sign.
    if (d.year() < 0 || d.year() > 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                                 t.second());
    char16_t text[20] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0, u'T', 0, 0, u':', 0, 0, u':', 0, 0, u'Z'};
    // Writes value right-aligned into count places, least significant digit first, filling the
    // zeros of the template.
    const auto digits = [&text](int at, int count, int value) {
        for (int i = at + count - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    digits(0, 4, d.year());
    digits(5, 2, d.month());
    digits(8, 2, d.day());
    digits(11, 2, t.hour());
    digits(14, 2, t.minute());
    digits(17, 2, t.second());
    return QString(reinterpret_cast<const QChar *>(text), 20);
}

// An absent or invalid time becomes the default value rather than a string.
JSONValue JSONValue::from(const std::optional<QDateTime> &time) {
    if (!time || !time->isValid())
        return JSONValue();
    return JSONValue(isoTime(*time));
}

// Only an object holding the key gives a value; any other kind, arrays included, gives nothing,
// which lets lookups be chained through optionals.
std::optional<JSONValue> JSONValue::operator[](const QString &key) const {
    if (const Object *members = asObject()) {
        auto it = members->find(key);
        if (it != members->end())
            return it->second;
    }
    return std::nullopt;
}

// A TextOf payload gives the compact JSON of its wrapped value as its text.
std::optional<QString> JSONValue::stringValue() const {
    const auto &payload = plain().m_payload;
    if (auto text = std::get_if<QString>(&payload))
        return *text;
    if (auto utf8 = std::get_if<UTF8>(&payload))
        return QString::fromUtf8(utf8->bytes);
    if (auto json = std::get_if<TextOf>(&payload))
        return QString::fromUtf8(json->value->encoded());
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (auto flag = std::get_if<bool>(&plain().m_payload))
        return *flag;
    return std::nullopt;
}

// Returns a copy of the elements, looking through written JSON like asArray().
std::optional<JSONValue::Array> JSONValue::arrayValue() const {
    if (const Array *elements = asArray())
        return *elements;
    return std::nullopt;
}

// Only a payload held as double counts; an integer gives nothing here, unlike intValue().
std::optional<double> JSONValue::doubleValue() const {
    if (auto number = std::get_if<double>(&plain().m_payload))
        return *number;
    return std::nullopt;
}

// Looks through written JSON; the pointer stays valid only as long as this value is alive and
// unchanged.
const JSONValue::Array *JSONValue::asArray() const {
    if (auto elements = std::get_if<std::shared_ptr<const Array>>(&plain().m_payload))
        return elements->get();
    return nullptr;
}

const JSONValue::Object *JSONValue::asObject() const {
    if (auto members = std::get_if<std::shared_ptr<const Object>>(&plain().m_payload))
        return members->get();
    return nullptr;
}

namespace {

// Examples: "42" and "+42" give 42 (the plus is dropped because from_chars would not take it),
// "-7" gives -7; "", "-", " 4", "4.0" and "0x10" give nothing, and "9223372036854775808"
// overflows, so from_chars reports an error and nothing comes back.
std::optional<qint64> decimalInteger(const QString &text) {
    // An optional sign, then one or more ASCII digits and nothing else.
    QByteArray ascii;
    ascii.reserve(text.size());
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    if (negative)
        ascii.append('-');
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ascii.append(char(c));
    }
    long long value = 0;
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return qint64(value);
}

} // namespace

std::optional<qint64> JSONValue::intValue() const {
    const JSONValue &value = plain();
    switch (value.kind()) {
    case Kind::integer:
        return std::get<qint64>(value.m_payload);
    case Kind::real: {
        const double x = std::get<double>(value.m_payload);
        // A real converts only when finite, whole and below 1e15 in magnitude, a range where every
        // whole double is exact: 3.0 gives 3, while 2.5 and 1e15 give nothing.
        if (!std::isfinite(x) || std::fabs(x) >= 1e15 || x != std::round(x))
            return std::nullopt;
        return qint64(x);
    }
    case Kind::string:
        // A string gives its decimal integer, so "12" reads as 12.
        return decimalInteger(*value.stringValue());
    default:
        return std::nullopt;
    }
}

// Writing -------------------------------------------------------------------

namespace {

void encodeString(QByteArray &out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // A run of printable ASCII that needs no escape goes in as it is.
        qsizetype end = i;
        while (end < size && units[end] >= 0x20 && units[end] < 0x7F && units[end] != u'"' && units[end] != u'\\')
            ++end;
        if (end > i) {
            const qsizetype at = out.size();
            // Grows the array once for the whole run and narrows each unit to a byte, which keeps
            // its value because every unit in the run is below 0x7F.
            out.resize(at + (end - i));
            char *to = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *to++ = char(units[k]);
            i = end;
            continue;
        }
        const char16_t c = units[i];
        if (c >= 0x7F) {
            // A run of other characters: UTF-8 (a lone surrogate becomes U+FFFD).
            while (end < size && units[end] >= 0x7F)
                ++end;
            out.append(QStringView(units + i, end - i).toUtf8());
            i = end;
            continue;
        }
        switch (c) {
        case u'"': out.append("\\\""); break;
        case u'\\': out.append("\\\\"); break;
        case u'\b': out.append("\\b"); break;
        case u'\f': out.append("\\f"); break;
        case u'\n': out.append("\\n"); break;
        case u'\r': out.append("\\r"); break;
        case u'\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
        ++i;
    }
    out.append('"');
}

// The length of the well-formed UTF-8 sequence at `p` (before `end`), or 0.
qsizetype utf8SequenceLength(const unsigned char *p, const unsigned char *end) {
    // Examples: leads C0 and C1 are refused as overlong two-byte forms, E0 80 as overlong, ED A0
    // as a surrogate, F4 90 as beyond U+10FFFF; F5–FF and a lone continuation byte give 0 at once,
    // as does a sequence cut off by end.
    const unsigned char lead = p[0];
    qsizetype length;
    unsigned char low = 0x80, high = 0xBF;   // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;   // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else
        return 0;
    // Only the second byte has a range that depends on the lead; the remaining bytes just have to
    // be continuation bytes.
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

// A string held as UTF-8, written as encodeString() writes the same text:
// printable ASCII as it is, the same escapes, other characters as UTF-8.
void encodeUTF8String(QByteArray &out, const QByteArray &text) {
    static const char hex[] = "0123456789abcdef";
    const auto *p = reinterpret_cast<const unsigned char *>(text.constData());
    const auto *end = p + text.size();
    if (text.startsWith("\xEF\xBB\xBF"))
        p += 3;   // reading the bytes as text drops a leading byte order mark
    // One pass, writing through a pointer: JSON written inside JSON (a tool
    // result) has an escape every few bytes. Room for its quotes (an eighth of
    // it) is made at once, more when needed.
    const qsizetype start = out.size();
    out.resize(start + text.size() + text.size() / 4 + 8);
    char *base = out.data();
    char *to = base + start;
    // Makes sure bytes more fit after to; growing may move the data, so base and to are rebuilt
    // from the new pointer and the saved offset.
    const auto room = [&](qsizetype bytes) {
        if (base + out.size() - to >= bytes)
            return;
        const qsizetype at = to - base;
        out.resize(std::max(out.size() * 2, at + bytes));
        base = out.data();
        to = base + at;
    };
    *to++ = '"';
    while (p < end) {
        // A run that goes in as it is: printable ASCII without escapes, DEL, and
        // well-formed sequences of other characters.
        const auto *run = p;
        // A well-formed multibyte sequence is copied as it is, as encodeString would write the
        // same character; a malformed one ends the run.
        while (p < end) {
            const unsigned char c = *p;
            if (c >= 0x80) {
                const qsizetype length = utf8SequenceLength(p, end);
                if (length == 0)
                    break;
                p += length;
            } else if (c >= 0x20 && c != '"' && c != '\\') {
                ++p;
            } else {
                break;
            }
        }
        if (p > run) {
            room(p - run + 7);
            std::memcpy(to, run, size_t(p - run));
            to += p - run;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c >= 0x80) {
            // Not UTF-8: written as the text that reading the bytes gives.
            out.truncate(start);
            encodeString(out, QString::fromUtf8(text));
            return;
        }
        room(7);
        *to++ = '\\';
        switch (c) {
        case '"': *to++ = '"'; break;
        case '\\': *to++ = '\\'; break;
        case '\b': *to++ = 'b'; break;
        case '\f': *to++ = 'f'; break;
        case '\n': *to++ = 'n'; break;
        case '\r': *to++ = 'r'; break;
        case '\t': *to++ = 't'; break;
        default:
            *to++ = 'u';
            *to++ = '0';
            *to++ = '0';
            *to++ = hex[c >> 4];
            *to++ = hex[c & 0xF];
        }
        ++p;
    }
    room(1);
    *to++ = '"';
    // The buffer was grown ahead of need, so it is cut back to what was actually written.
    out.truncate(to - base);
}

// Non-finite values have no JSON form and become null. Examples: 3.0 comes out of to_chars as "3"
// and gets ".0"; 0.1 stays "0.1"; 1e20 is "1e+20" and its exponent already marks it as a real.
void encodeReal(QByteArray &out, double x) {
    if (!std::isfinite(x)) {
        out.append("null");
        return;
    }
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);   // shortest round trip
    Q_ASSERT(error == std::errc());
    out.append(buffer, end - buffer);
    // Keep a real a real on the way back: an integral value gets a fraction.
    if (!std::memchr(buffer, '.', end - buffer) && !std::memchr(buffer, 'e', end - buffer))
        out.append(".0");
}

void encodeInteger(QByteArray &out, qint64 n) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, n);
    Q_ASSERT(error == std::errc());
    out.append(buffer, end - buffer);
}

// A newline, then two spaces per level.
void indentTo(QByteArray &out, int indent) {
    out.append('\n');
    out.append(QByteArray(indent * 2, ' '));
}

} // namespace

// --- JSONWriter ------------------------------------------------------------

JSONWriter::JSONWriter(qsizetype expectedBytes) { m_out.resize(std::max<qsizetype>(expectedBytes, 64)); }

// m_out is storage whose size runs ahead of m_size, the length actually written; growth at least
// doubles, so a series of appends costs amortised constant time.
char *JSONWriter::room(qsizetype bytes) {
    if (m_out.size() - m_size < bytes)
        m_out.resize(std::max(m_out.size() * 2, m_size + bytes));
    return m_out.data() + m_size;
}

void JSONWriter::raw(std::string_view bytes) {
    std::memcpy(room(qsizetype(bytes.size())), bytes.data(), bytes.size());
    m_size += qsizetype(bytes.size());
}

// Copies bytes straight into reserved room; on the first character that needs escaping, the bytes
// written so far are abandoned, since m_size has not yet moved, and the whole text is encoded
// again through encodeString.
void JSONWriter::string(QStringView text) {
    // Printable ASCII without quote or backslash is written as it is; anything
    // else takes encodeString's way.
    const qsizetype size = text.size();
    char *p = room(size + 2);
    *p++ = '"';
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x20 || c >= 0x7F || c == u'"' || c == u'\\') {
            QByteArray escaped;
            encodeString(escaped, text);
            raw(std::string_view(escaped.constData(), size_t(escaped.size())));
            return;
        }
        *p++ = char(c);
    }
    *p = '"';
    // Two quotes plus one byte per unit, counted only once the fast path has finished.
    m_size += size + 2;
}

void JSONWriter::integer(qint64 number) {
    // 20 bytes hold the longest int64, -9223372036854775808.
    char *p = room(20);
    m_size += std::to_chars(p, p + 20, number).ptr - p;
}

void JSONWriter::integer(const std::optional<qint64> &number) {
    if (number)
        integer(*number);
    else
        null();
}

// Writes msecs since the epoch as a quoted UTC time to the second, dropping the milliseconds, in
// the form isoTime gives, without building a QDateTime for years 1 to 9999.
void JSONWriter::time(qint64 msecs) {
    constexpr qint64 dayMs = 86'400'000;
    constexpr qint64 firstMs = -62'135'596'800'000;   // 0001-01-01T00:00:00Z
    constexpr qint64 endMs = 253'402'300'800'000;     // 10000-01-01T00:00:00Z
    // Outside that range QDateTime handles the year, and a millisecond count it cannot represent
    // becomes null.
    if (msecs < firstMs || msecs >= endMs) {
        // Beyond four-digit years: as time() writes them, through QDateTime.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        if (time.isValid())
            string(JSONValue::isoTime(time));
        else
            null();
        return;
    }
    qint64 days = msecs / dayMs;
    qint64 rest = msecs % dayMs;
    // Floor division: -1 ms gives days -1 and rest 86399999, the last second of the previous day,
    // where C++ division alone would truncate toward zero.
    if (rest < 0) {
        rest += dayMs;
        --days;
    }
    const int seconds = int(rest / 1000);
    // The civil date of a day count (proleptic Gregorian calendar, days since 1970-01-01).
    const qint64 z = days + 719'468;
    // Rounds toward negative infinity for negative z, so days before the start of year 0 land in
    // the right era.
    const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
    const qint64 dayOfEra = z - era * 146'097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    // 22 bytes: the 20-character time and its two quotes; digits() fills the zeros in place.
    char *text = room(22);
    std::memcpy(text, "\"0000-00-00T00:00:00Z\"", 22);
    const auto digits = [text](int at, int count, int value) {
        for (int i = at + count - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    digits(1, 4, year);
    digits(6, 2, month);
    digits(9, 2, day);
    digits(12, 2, seconds / 3600);
    digits(15, 2, seconds / 60 % 60);
    digits(18, 2, seconds % 60);
    m_size += 22;
}

// Hands over the buffer cut to the written length and leaves the writer empty; a later write grows
// a new buffer from nothing.
QByteArray JSONWriter::take() {
    m_out.truncate(m_size);
    m_size = 0;
    return std::exchange(m_out, QByteArray());
}

void JSONValue::encode(QByteArray &out) const {
    // Already-written JSON is copied verbatim without parsing, so its spacing and key order
    // survive.
    if (auto text = std::get_if<std::shared_ptr<const Written>>(&m_payload)) {
        out.append((*text)->json);
        return;
    }
    switch (kind()) {
    case Kind::boolean: out.append(std::get<bool>(m_payload) ? "true" : "false"); break;
    case Kind::integer: encodeInteger(out, std::get<qint64>(m_payload)); break;
    case Kind::real: encodeReal(out, std::get<double>(m_payload)); break;
    // All three string forms escape the same text the same way: UTF-8 bytes and a TextOf's JSON go
    // through the byte encoder, a QString through encodeString. A TextOf thus appears as a quoted
    // string of escaped JSON, e.g. {"a":1} becomes "{\"a\":1}".
    case Kind::string:
        if (auto utf8 = std::get_if<UTF8>(&m_payload))
            encodeUTF8String(out, utf8->bytes);
        else if (auto json = std::get_if<TextOf>(&m_payload))
            encodeUTF8String(out, json->value->encoded());
        else
            encodeString(out, std::get<QString>(m_payload));
        break;
    case Kind::array: {
        out.append('[');
        bool first = true;
        for (const JSONValue &element : *asArray()) {
            if (!first)
                out.append(',');
            first = false;
            element.encode(out);
        }
        out.append(']');
        break;
    }
    case Kind::object: {
        out.append('{');
        bool first = true;
        for (const auto &[key, value] : *asObject()) {
            if (!first)
                out.append(',');
            first = false;
            // Keys are QStrings and come out in the object's key order.
            encodeString(out, key);
            out.append(':');
            value.encode(out);
        }
        out.append('}');
        break;
    }
    case Kind::null: out.append("null"); break;
    }
}

QByteArray JSONValue::encoded() const {
    QByteArray out;
    encode(out);
    return out;
}

void JSONValue::encodePretty(QByteArray &out, int indent) const {
    // Written JSON is re-encoded from its parsed value so it takes the same indentation; unlike
    // encode(), its original spacing is not kept.
    if (&plain() != this) {
        plain().encodePretty(out, indent);
        return;
    }
    if (const Array *elements = asArray()) {
        // Empty containers stay on one line, as [] and {}.
        if (elements->empty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        bool first = true;
        for (const JSONValue &element : *elements) {
            if (!first)
                out.append(',');
            first = false;
            indentTo(out, indent + 1);
            element.encodePretty(out, indent + 1);
        }
        indentTo(out, indent);
        out.append(']');
    } else if (const Object *members = asObject()) {
        if (members->empty()) {
            out.append("{}");
            return;
        }
        out.append('{');
        bool first = true;
        for (const auto &[key, value] : *members) {
            if (!first)
                out.append(',');
            first = false;
            indentTo(out, indent + 1);
            encodeString(out, key);
            out.append(": ");
            value.encodePretty(out, indent + 1);
        }
        indentTo(out, indent);
        out.append('}');
    } else {
        // Scalars are written as encode() writes them.
        encode(out);
    }
}

QByteArray JSONValue::encodedPretty() const {
    QByteArray out;
    encodePretty(out, 0);
    return out;
}

// Reading -------------------------------------------------------------------

namespace {

// A number's decimal value in one form: the sign, the significant digits
// (no leading or trailing zeros) and the power of ten of the last digit. Zero
// has no digits and no sign.
struct Decimal {
    // Zero keeps every field at its default, so 0, -0.0 and 0e5 all compare equal.
    bool negative = false;
    std::string digits;
    // Example: 150, 1.5e2 and 1500e-1 all become digits "15" with exponent 1.
    long long exponent = 0;
    friend bool operator==(const Decimal &, const Decimal &) = default;
};

// Reads a number of the JSON grammar (an exponent may carry "+"), as written
// or as encodeReal() writes it; nothing for anything else ("null").
std::optional<Decimal> decimalOf(const char *p, const char *end) {
    // Example "-0.0250": negative, the leading zeros only count as fraction places, digits "250"
    // with 4 fraction places give exponent -4, and stripping the trailing zero leaves "25" with
    // exponent -3.
    Decimal d;
    if (p != end && *p == '-') {
        d.negative = true;
        ++p;
    }
    long long fractionDigits = 0;
    bool inFraction = false;
    bool any = false;
    for (; p != end && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        any = true;
        if (!(d.digits.empty() && *p == '0'))   // a leading zero only holds a place
            d.digits.push_back(*p);
        if (inFraction)
            ++fractionDigits;
    }
    // Nothing when no digit came, as for "null", which encodeReal writes for a non-finite value;
    // such text then never matches a number read from input.
    if (!any)
        return std::nullopt;
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 1'000'000'000'000'000LL)
                exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return std::nullopt;
    if (d.digits.empty())
        return Decimal{};
    d.exponent = exponent - fractionDigits;
    while (d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// A recursive-descent reader over a byte range, with m_p advancing as values are consumed. Most
// parse steps return nothing on a syntax error without naming it, and document() then records
// notJSON at the position reached; a specific problem recorded earlier by fail() takes precedence.
class Parser {
public:
    // Keeps only a reference to the rules, so they must outlive the parser, as they do inside
    // JSONValue::parse.
    Parser(QByteArrayView json, const JSONValue::ParseRules &rules)
        : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size()), m_rules(rules) {}

    std::optional<JSONValue> document() {
        skipWhitespace();
        auto value = parseValue(0);
        if (!value)
            return failed();
        skipWhitespace();
        // Anything after the value but whitespace is refused: "1 2" fails at the 2.
        if (m_p != m_end)
            return failed();
        return value;
    }

    JSONValue::ParseFailure failure() const { return m_failure.value_or(JSONValue::ParseFailure{}); }

private:
    using Failure = JSONValue::ParseFailure;

    // Records the first problem (a text that is simply not JSON where none was
    // named) and gives nothing.
    std::nullopt_t fail(Failure::Kind kind, const char *at) {
        // Only the first problem is kept, because a failure deep inside unwinds through every
        // enclosing container.
        if (!m_failure)
            m_failure = Failure{kind, at - m_begin};
        return std::nullopt;
    }
    std::nullopt_t failed() { return fail(Failure::Kind::notJSON, m_p); }

    void skipWhitespace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Matches the bytes alone with no check of what follows, so "trueX" consumes "true" and fails
    // later at the X.
    bool literal(const char *word) {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    std::optional<JSONValue> parseValue(int depth) {
        if (m_p == m_end)
            return std::nullopt;
        // Every value counts, containers and their members alike, and only when maxValues is
        // positive.
        if (m_rules.maxValues > 0 && ++m_values > m_rules.maxValues)
            return fail(Failure::Kind::tooManyValues, m_p);
        switch (*m_p) {
        // Depth rises on entering a container, so a top-level object or array is at depth 1.
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': {
            auto text = parseString();
            if (!text)
                return std::nullopt;
            return JSONValue(std::move(*text));
        }
        case 't': return literal("true") ? std::optional<JSONValue>(true) : std::nullopt;
        case 'f': return literal("false") ? std::optional<JSONValue>(false) : std::nullopt;
        case 'n': return literal("null") ? std::optional<JSONValue>(JSONValue()) : std::nullopt;
        // Anything else, including a stray character, is tried as a number and fails there.
        default: return parseNumber();
        }
    }

    // Consumes the opening bracket; true when the container closes at once.
    bool opensEmpty(char close) {
        ++m_p;
        skipWhitespace();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        return false;
    }

    // After a member or an element: true after a comma, false after the closing
    // bracket, nothing for anything else.
    std::optional<bool> moreAfterItem(char close) {
        skipWhitespace();
        if (m_p == m_end)
            return std::nullopt;
        if (*m_p == ',') {
            ++m_p;
            return true;
        }
        if (*m_p == close) {
            ++m_p;
            return false;
        }
        return std::nullopt;
    }

    std::optional<JSONValue> parseObject(int depth) {
        if (depth > JSONValue::maxDepth)
            return fail(Failure::Kind::tooDeep, m_p);
        JSONValue::Object members;
        if (opensEmpty('}'))
            return JSONValue(std::move(members));
        for (;;) {
            skipWhitespace();
            // Keys must be strings, so a trailing comma as in {"a":1,} fails here at the closing
            // brace.
            if (m_p == m_end || *m_p != '"')
                return std::nullopt;
            const char *keyStart = m_p;
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipWhitespace();
            if (m_p == m_end || *m_p != ':')
                return std::nullopt;
            ++m_p;
            skipWhitespace();
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            // In exact mode a repeated key is refused, pointing at its second occurrence, since
            // rewriting the object would keep only one value.
            if (m_rules.exact && members.count(*key))
                return fail(Failure::Kind::repeatedKey, keyStart);
            members.insert_or_assign(std::move(*key), std::move(*value));   // a repeated key: the last wins
            const auto more = moreAfterItem('}');
            if (!more)
                return std::nullopt;
            if (!*more)
                return JSONValue(std::move(members));
        }
    }

    std::optional<JSONValue> parseArray(int depth) {
        if (depth > JSONValue::maxDepth)
            return fail(Failure::Kind::tooDeep, m_p);
        JSONValue::Array elements;
        if (opensEmpty(']'))
            return JSONValue(std::move(elements));
        for (;;) {
            skipWhitespace();
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            // Duplicate and out-of-order elements are kept as given, unlike object keys.
            elements.push_back(std::move(*value));
            const auto more = moreAfterItem(']');
            if (!more)
                return std::nullopt;
            if (!*more)
                return JSONValue(std::move(elements));
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Exactly four hex digits of either case; the unit may be half of a surrogate pair, which the
    // caller pairs up.
    std::optional<char16_t> hex4() {
        if (m_end - m_p < 4)
            return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_p[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + unsigned(digit);
        }
        m_p += 4;
        return char16_t(value);
    }

    std::optional<QString> parseString() {
        ++m_p;   // opening quote
        QString text;
        // Unescaped bytes are gathered as a run and decoded in one fromUtf8 call at an escape or
        // the closing quote; with replaceInvalidUTF8 the run is not validated, so bad bytes decode
        // to U+FFFD.
        const char *run = m_p;   // start of unescaped UTF-8 bytes not yet appended
        auto flush = [&] {
            if (m_p > run)
                text.append(QString::fromUtf8(run, m_p - run));
        };
        while (m_p != m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                flush();
                ++m_p;
                return text;
            }
            if (c < 0x20)
                return std::nullopt;   // raw control characters are not allowed in JSON strings
            // Otherwise each multibyte sequence is checked as it is passed, and the first
            // malformed one fails at its own byte offset.
            if (c >= 0x80 && !m_rules.replaceInvalidUTF8) {
                const qsizetype length = utf8SequenceLength(reinterpret_cast<const unsigned char *>(m_p),
                                                            reinterpret_cast<const unsigned char *>(m_end));
                if (length == 0)
                    return fail(Failure::Kind::invalidUTF8, m_p);
                m_p += length;
                continue;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            flush();
            const char *escapeStart = m_p;
            ++m_p;
            if (m_p == m_end)
                return std::nullopt;
            const char escape = *m_p++;
            switch (escape) {
            case '"': text.append(u'"'); break;
            case '\\': text.append(u'\\'); break;
            case '/': text.append(u'/'); break;
            case 'b': text.append(u'\b'); break;
            case 'f': text.append(u'\f'); break;
            case 'n': text.append(u'\n'); break;
            case 'r': text.append(u'\r'); break;
            case 't': text.append(u'\t'); break;
            case 'u': {
                auto unit = hex4();
                if (!unit)
                    return std::nullopt;
                if (QChar::isHighSurrogate(*unit) && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char *save = m_p;
                    m_p += 2;
                    auto low = hex4();
                    if (low && QChar::isLowSurrogate(*low)) {
                        text.append(QChar(*unit));
                        text.append(QChar(*low));
                        break;
                    }
                    m_p = save;
                }
                if (QChar::isSurrogate(*unit)) {
                    // A lone surrogate cannot be a character of the text.
                    if (m_rules.exact)
                        return fail(Failure::Kind::unpairedSurrogate, escapeStart);
                    text.append(QChar(QChar::ReplacementCharacter));
                } else {
                    text.append(QChar(*unit));
                }
                break;
            }
            // Unknown escapes such as \x or \' are not JSON.
            default: return std::nullopt;
            }
            run = m_p;
        }
        return std::nullopt;   // unterminated
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Follows the JSON grammar: no leading "+", a digit required after "." and after the exponent
    // sign, and a leading 0 ends the integer part, so "01" reads as 0 and the 1 fails as trailing
    // text.
    std::optional<JSONValue> parseNumber() {
        const char *start = m_p;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return std::nullopt;
        const char *intStart = m_p;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        const char *intEnd = m_p;
        bool integral = true;
        const char *fracStart = nullptr;
        const char *fracEnd = nullptr;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            fracStart = m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return std::nullopt;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            fracEnd = m_p;
        }
        long long exponent = 0;
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            bool negativeExponent = false;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) {
                negativeExponent = *m_p == '-';
                ++m_p;
            }
            if (m_p == m_end || !isDigit(*m_p))
                return std::nullopt;
            while (m_p != m_end && isDigit(*m_p)) {
                // The exponent stops growing at 10^9, enough to decide overflow without
                // overflowing itself.
                if (exponent < 1'000'000'000)
                    exponent = exponent * 10 + (*m_p - '0');
                ++m_p;
            }
            if (negativeExponent)
                exponent = -exponent;
        }
        // Numbers without fraction or exponent stay exact qint64; "1.0" and "1e2" are reals.
        if (integral) {
            long long value = 0;
            auto [ptr, error] = std::from_chars(start, m_p, value);
            if (error == std::errc() && ptr == m_p)
                return JSONValue(qint64(value));
            // Too large for 64 bits: read as a real below.
        }
        double value = 0;
        auto [ptr, error] = std::from_chars(start, m_p, value);
        if (error == std::errc() && ptr == m_p)
            return exactly(start, value);
        if (error != std::errc::result_out_of_range)
            return std::nullopt;
        // Beyond the range of a binary64: decide between overflow and underflow by
        // the decimal magnitude of the number.
        long long magnitude = 0;
        const char *firstNonZero = intStart;
        while (firstNonZero != intEnd && *firstNonZero == '0')
            ++firstNonZero;
        if (firstNonZero != intEnd) {
            magnitude = intEnd - firstNonZero;
        } else if (fracStart) {
            const char *p = fracStart;
            while (p != fracEnd && *p == '0')
                ++p;
            magnitude = -(p - fracStart);
        }
        const bool negative = *start == '-';
        // Example: "1e400" has magnitude 1 and exponent 400, so infinity; "0.0001e-400" has
        // magnitude -3 and exponent -400, so zero; either keeps the sign.
        const double result = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return exactly(start, negative ? -result : result);
    }

    // The real read from [start, m_p), unless the rules ask for exactness and
    // writing it would give another decimal value.
    std::optional<JSONValue> exactly(const char *start, double value) {
        // Example: "0.1" is written back as "0.1" and passes; "1e400" became infinity, written as
        // null, so it fails; "100000000000000000001" became 1e20, written "1e+20", whose digits
        // differ, so it fails too. "1.50" passes, because decimal values are compared, not
        // spellings.
        if (m_rules.exact) {
            QByteArray written;
            encodeReal(written, value);
            if (decimalOf(start, m_p) != decimalOf(written.constData(), written.constData() + written.size()))
                return fail(Failure::Kind::inexactNumber, start);
        }
        return JSONValue(value);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const JSONValue::ParseRules &m_rules;
    qsizetype m_values = 0;
    std::optional<JSONValue::ParseFailure> m_failure;
};

} // namespace

std::optional<JSONValue> JSONValue::parse(QByteArrayView json) { return parse(json, ParseRules{}, nullptr); }

std::optional<JSONValue> JSONValue::parse(QByteArrayView json, const ParseRules &rules, ParseFailure *failure) {
    Parser parser(json, rules);
    // An empty input is not parsed at all; the failure reported is then a default ParseFailure.
    std::optional<JSONValue> value = json.isEmpty() ? std::nullopt : parser.document();
    if (!value && failure)
        *failure = parser.failure();
    return value;
}

QString JSONValue::ParseFailure::description() const {
    switch (kind) {
    // Offsets count bytes from the start of the input, as recorded by fail().
    case Kind::notJSON: return QStringLiteral("It is not JSON (at byte %1).").arg(offset);
    case Kind::invalidUTF8: return QStringLiteral("It holds bytes that are not UTF-8 (at byte %1).").arg(offset);
    case Kind::unpairedSurrogate:
        return QStringLiteral("It holds the escape of an unpaired surrogate (at byte %1).").arg(offset);
    case Kind::inexactNumber:
        return QStringLiteral("It holds a number that would not be written back unchanged (at byte %1).").arg(offset);
    case Kind::tooDeep:
        return QStringLiteral("It nests deeper than %1 levels (at byte %2).").arg(QString::number(maxDepth),
                                                                                   QString::number(offset));
    case Kind::repeatedKey: return QStringLiteral("It holds a key twice in one object (at byte %1).").arg(offset);
    case Kind::tooManyValues: return QStringLiteral("It holds too many values (at byte %1).").arg(offset);
    }
    return {};
}

// Equality ------------------------------------------------------------------

bool operator==(const JSONValue &x, const JSONValue &y) {
    // Compares parsed forms, so written JSON equals a built value with the same content.
    const JSONValue &a = x.plain();
    const JSONValue &b = y.plain();
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::boolean: return std::get<bool>(a.m_payload) == std::get<bool>(b.m_payload);
    case JSONValue::Kind::integer: return std::get<qint64>(a.m_payload) == std::get<qint64>(b.m_payload);
    // Reals compare as doubles, so NaN differs from itself and 0.0 equals -0.0; an integer never
    // equals a real of the same value, since their kinds differ.
    case JSONValue::Kind::real: return std::get<double>(a.m_payload) == std::get<double>(b.m_payload);
    case JSONValue::Kind::string: {
        const auto *xUTF8 = std::get_if<JSONValue::UTF8>(&a.m_payload);
        const auto *yUTF8 = std::get_if<JSONValue::UTF8>(&b.m_payload);
        // Identical UTF-8 bytes decide at once, without decoding.
        if (xUTF8 && yUTF8 && xUTF8->bytes == yUTF8->bytes)
            return true;
        const QString x = *a.stringValue();
        const QString y = *b.stringValue();
        // Texts that differ only in composition, such as a precomposed "é" and "e" with a
        // combining accent, are equal after NFC normalization.
        return x == y
            || x.normalized(QString::NormalizationForm_C) == y.normalized(QString::NormalizationForm_C);
    }
    case JSONValue::Kind::array: {
        // No shortcut on shared payloads: a not-a-number inside equals nothing.
        return *a.asArray() == *b.asArray();
    }
    case JSONValue::Kind::object: {
        const auto *x = a.asObject();
        const auto *y = b.asObject();
        if (x->size() != y->size())
            return false;
        // Both maps iterate in the same key order, so stepping them together pairs keys; once the
        // sizes match, any mismatched key or value decides.
        for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j)
            if (i->first != j->first || !(i->second == j->second))
                return false;
        return true;
    }
    case JSONValue::Kind::null: return true;
    }
    return false;
}

} // namespace VemraMCP
