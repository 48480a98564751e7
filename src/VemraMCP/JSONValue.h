#pragma once
// The JSON model of the assistant server: every message, tool schema, tool
// result and configuration text is built, read and written as a JSONValue.
//
// A JSONValue is an immutable value: arrays and objects share their payload
// between copies, so copying is cheap and values may be handed between threads.
// Integers and reals are distinct cases (1 and 1.0 are different values).
//
// Writing is compact, with object members in ascending code-point order of
// their keys and the solidus left unescaped; a real that is not finite is
// written as null where it stands. Reading is strict JSON (RFC 8259) in UTF-8
// (bytes that are not UTF-8 are refused, not repaired); numbers without fraction
// or exponent that fit 64 bits stay exact integers.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace VemraMCP {

// Orders texts by Unicode code point (QString's own order is by UTF-16 unit,
// which puts characters above U+FFFF before U+E000–U+FFFF).
struct CodePointLess {
    bool operator()(const QString &a, const QString &b) const;
};

class JSONValue {
public:
    enum class Kind { boolean, integer, real, string, array, object, null };

    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue, CodePointLess>;

    JSONValue() = default;   // null
    JSONValue(std::nullptr_t) {}
    JSONValue(bool flag) : m_payload(flag) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JSONValue(T number) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (number > T(std::numeric_limits<qint64>::max())) {
                m_payload = double(number);
                return;
            }
        }
        m_payload = qint64(number);
    }
    JSONValue(double number) : m_payload(number) {}
    JSONValue(float number) : m_payload(double(number)) {}
    JSONValue(const QString &text) : m_payload(text) {}
    JSONValue(QString &&text) : m_payload(std::move(text)) {}
    JSONValue(const char *utf8) : m_payload(QString::fromUtf8(utf8)) {}
    JSONValue(QLatin1String text) : m_payload(QString(text)) {}
    JSONValue(QChar character) : m_payload(QString(character)) {}
    JSONValue(Array elements) : m_payload(std::make_shared<const Array>(std::move(elements))) {}
    JSONValue(Object members) : m_payload(std::make_shared<const Object>(std::move(members))) {}

    // A string given as its UTF-8 bytes and kept so: reading it as text converts
    // (invalid bytes read as U+FFFD, as QString::fromUtf8 reads them), writing
    // copies the bytes with the escapes JSON needs. For a large text that is
    // itself written JSON (a tool result), which then never passes through UTF-16.
    // Equal to the same text held as a QString; the same output when written.
    static JSONValue utf8String(QByteArray utf8);

    // A value given as its compact JSON text, written exactly as it stands (no
    // second encoding): for a large result that a tool writes straight as
    // bytes. The text must be one JSON value in the form encoded() gives (sorted
    // keys, the same escapes); reading the value parses the text once, on first use.
    static JSONValue written(QByteArray json);
    // A string whose text is the compact JSON of `value`, encoded only when the
    // string is read or written: a tool result carried to where the answer is
    // encoded (off the main thread) without being written twice.
    static JSONValue textOf(JSONValue value);

    // Literal-style builders: JSONValue::array({1, "a"}), JSONValue::object({{"k", 1}}).
    // A key repeated within one object literal is a programming error.
    static JSONValue array(std::initializer_list<JSONValue> elements);
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);

    // Optional values: null when absent. A time becomes its 20-character
    // ISO 8601 UTC text (2025-06-18T09:30:05Z, whole seconds); an invalid time is absent.
    template <typename T>
    static JSONValue from(const std::optional<T> &value) {
        return value ? JSONValue(*value) : JSONValue();
    }
    static JSONValue from(const std::optional<QDateTime> &time);
    static JSONValue time(const QDateTime &time) { return from(std::optional<QDateTime>(time)); }
    static QString isoTime(const QDateTime &time);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

    // Readers: each gives a result or nothing; none of them converts between cases,
    // except intValue (below).
    std::optional<JSONValue> operator[](const QString &key) const;   // member of an object
    std::optional<QString> stringValue() const;
    std::optional<bool> boolValue() const;
    std::optional<Array> arrayValue() const;
    // int: itself; real: when integral and |x| < 1e15; text: a decimal integer
    // (optional sign, digits only) in the 64-bit range; otherwise nothing.
    std::optional<qint64> intValue() const;
    // The payload of a real (only of the real case).
    std::optional<double> doubleValue() const;
    // The payload of an array or object without copying it; null for other cases.
    const Array *asArray() const;
    const Object *asObject() const;

    // Compact UTF-8 JSON, sorted keys, "/" unescaped, no trailing newline.
    QByteArray encoded() const;
    QString jsonString() const { return QString::fromUtf8(encoded()); }
    // Appends the value as one JSON value to `out` (compact).
    void encode(QByteArray &out) const;
    // Pretty-printed (two-space indent, one member or element per line), sorted keys,
    // "/" unescaped, no trailing newline; for texts that people read.
    QByteArray encodedPretty() const;

    // What reading JSON text accepts beyond strict JSON, and what more it refuses.
    struct ParseRules {
        // The most values (scalars, arrays and objects, at any depth) the text
        // may hold; 0 for no limit. Keeps what one text can cost in memory near
        // its own size.
        qsizetype maxValues = 0;
        // Refuse what cannot be written back exactly: an escape of an unpaired
        // surrogate (\ud800 alone), a number whose written form would denote
        // another value (1e999, 1e-400, 0.1000000000000000000001,
        // 12345678901234567891), and a key repeated in one object. Otherwise an
        // unpaired surrogate reads as U+FFFD, a number as the nearest binary64
        // and a repeated key keeps its last value.
        bool exact = false;
        // Read bytes that are not UTF-8 inside strings as U+FFFD instead of
        // refusing the text (for reading a file only, never for rewriting it).
        bool replaceInvalidUTF8 = false;
    };
    // Why a text was not read: the first problem and its byte offset.
    struct ParseFailure {
        enum class Kind { notJSON, invalidUTF8, unpairedSurrogate, inexactNumber, repeatedKey, tooDeep, tooManyValues };
        Kind kind = Kind::notJSON;
        qsizetype offset = 0;
        QString description() const;
    };

    // Reads one whole JSON text (any kind at the top). Nothing for text that is
    // not JSON, for bytes inside a string that are not UTF-8, and for nesting
    // deeper than maxDepth; also for what `rules` refuse. `failure`, when
    // given, receives the reason.
    static std::optional<JSONValue> parse(QByteArrayView json);
    static std::optional<JSONValue> parse(QByteArrayView json, const ParseRules &rules,
                                          ParseFailure *failure = nullptr);
    static constexpr int maxDepth = 512;

    // Same case and equal payloads; reals by IEEE equality; texts under canonical
    // equivalence; objects whatever their member order.
    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    struct UTF8 {
        QByteArray bytes;
    };
    struct Written;   // the text, and the value read from it on first use
    struct TextOf {
        std::shared_ptr<const JSONValue> value;
    };
    static constexpr size_t utf8Index = 7;
    static constexpr size_t writtenIndex = 8;
    static constexpr size_t textOfIndex = 9;

    // This value, or for a written one the value its text holds.
    const JSONValue &plain() const;
    void encodePretty(QByteArray &out, int indent) const;

    // Index order matches Kind; the other forms of a string and a written value come last.
    std::variant<bool, qint64, double, QString, std::shared_ptr<const Array>, std::shared_ptr<const Object>,
                 std::nullptr_t, UTF8, std::shared_ptr<const Written>, TextOf>
        m_payload = nullptr;
};

// Writes JSON straight as bytes, each value as JSONValue::encode() writes it:
// for a large result that would cost more to build as values first.
//
//   JSONWriter out(expectedBytes);
//   out.raw("{\"name\":");
//   out.string(name);
//   out.raw("}");
//   JSONValue result = JSONValue::written(out.take());
class JSONWriter {
public:
    explicit JSONWriter(qsizetype expectedBytes = 0);

    // Bytes as they stand: punctuation and keys that need no escape.
    void raw(std::string_view bytes);
    void string(QStringView text);
    void integer(qint64 number);
    // The integer, or null when absent.
    void integer(const std::optional<qint64> &number);
    void boolean(bool flag) { raw(flag ? "true" : "false"); }
    void null() { raw("null"); }
    // A time given in milliseconds since 1970 UTC: the string that
    // JSONValue::time() gives for it (null for a time QDateTime cannot hold).
    void time(qint64 msecsSinceEpoch);

    // What was written; the writer is empty afterwards.
    QByteArray take();

private:
    // Room for `bytes` more bytes after m_size.
    char *room(qsizetype bytes);

    QByteArray m_out;   // its size is its capacity; m_size bytes are written
    qsizetype m_size = 0;
};

} // namespace VemraMCP
