/*
 * Tests JSONValue, a tagged JSON value, and JSONWriter, which writes the same JSON text directly.
 * The tests cover typed readers that never convert between cases, and compact and pretty writing
 * with keys sorted by code point. They also cover equality by case and payload, and parsing under
 * ParseRules: exact numbers, lenient UTF-8 repair, a value cap and a depth limit. A failed parse
 * can report a ParseFailure kind and byte offset. Most checks either compare written bytes with
 * literal text or compare a value with one built another way.
 */
#include "VemraMCP/JSONValue.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <limits>

using VemraMCP::JSONValue;

namespace {

// Non-finite inputs used for coercion, writing and equality checks; NaN never compares equal to
// itself, which the equality test relies on.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

QByteArray encode(const JSONValue &value) { return value.encoded(); }

} // namespace

// intValue accepts the integer case, and a real only when it is integral with magnitude below
// 1e15. Decimal text counts only as an optional sign followed by ASCII digits within the int64
// range. Everything else gives nullopt: whitespace, fraction or exponent text, other digit
// scripts, bools, null and containers.
TEST(JSONValue, IntValueCoercesIntegersIntegralRealsAndDecimalTexts) {
    struct Case {
        const char *name;
        JSONValue value;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"int", JSONValue(5), 5},
        {"integral real", JSONValue(3.0), 3},
        {"fraction", JSONValue(2.5), std::nullopt},
        {"minus zero", JSONValue(-0.0), 0},
        {"largest below 1e15", JSONValue(999999999999999.0), 999999999999999},
        {"1e15", JSONValue(1e15), std::nullopt},
        {"-1e15", JSONValue(-1e15), std::nullopt},
        {"not a number", JSONValue(notANumber), std::nullopt},
        {"infinity", JSONValue(inf), std::nullopt},
        {"digits", JSONValue("42"), 42},
        {"plus sign", JSONValue("+42"), 42},
        {"minus zero text", JSONValue("-0"), 0},
        {"leading zeros", JSONValue("007"), 7},
        {"smallest int64", JSONValue("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {"one past int64", JSONValue("9223372036854775808"), std::nullopt},
        {"leading space", JSONValue(" 42"), std::nullopt},
        {"fraction text", JSONValue("4.0"), std::nullopt},
        {"exponent text", JSONValue("1e3"), std::nullopt},
        {"empty text", JSONValue(""), std::nullopt},
        {"lone sign", JSONValue("-"), std::nullopt},
        {"arabic-indic digits", JSONValue(QStringLiteral("\u0664\u0662")), std::nullopt},
        {"bool", JSONValue(true), std::nullopt},
        {"null", JSONValue(), std::nullopt},
        {"array", JSONValue::array({1}), std::nullopt},
    };
    // Each row's name goes into the failure message, so a mismatch points at its case.
    for (const Case &c : cases)
        EXPECT_EQ(c.value.intValue(), c.expected) << c.name;
}

// A reader returns nullopt for any other case: 1 is not a bool, "true" is not a bool, 5 is not a
// string. Key lookup works only on objects.
TEST(JSONValue, ReadersNeverConvertBetweenCases) {
    EXPECT_EQ(JSONValue(1).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue(5).stringValue(), std::nullopt);
    EXPECT_EQ(JSONValue("true").boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).boolValue(), true);
    EXPECT_EQ(JSONValue("a").stringValue(), QStringLiteral("a"));
    EXPECT_EQ(JSONValue::array({"a"})["0"], std::nullopt);   // key lookup on an array, also with an index-like key
    EXPECT_EQ(JSONValue("abc")["0"], std::nullopt);
    EXPECT_EQ(JSONValue::object({{"a", 1}})["b"], std::nullopt);
    EXPECT_EQ(JSONValue::object({{"a", JSONValue()}})["a"], JSONValue());   // a null member is present
    EXPECT_EQ(JSONValue(1.0).arrayValue(), std::nullopt);
}

// from() maps an empty optional to null, and the kind follows the optional's C++ type:
// optional<double>(7) stays real although 7 is integral.
TEST(JSONValue, OptionalsGiveNullAndTimesGiveTwentyCharacterUTCText) {
    EXPECT_TRUE(JSONValue::from(std::optional<qint64>()).isNull());
    EXPECT_TRUE(JSONValue::from(std::optional<QString>()).isNull());
    EXPECT_TRUE(JSONValue::from(std::optional<double>()).isNull());
    EXPECT_TRUE(JSONValue::from(std::optional<QDateTime>()).isNull());
    EXPECT_EQ(JSONValue::from(std::optional<qint64>(7)).kind(), JSONValue::Kind::integer);
    EXPECT_EQ(JSONValue::from(std::optional<double>(7)).kind(), JSONValue::Kind::real);

    const QDateTime utc(QDate(2025, 6, 18), QTime(9, 30, 5, 999), Qt::UTC);
    // time() drops milliseconds rather than rounding: 05.999 seconds is written as 05.
    EXPECT_EQ(JSONValue::time(utc), JSONValue("2025-06-18T09:30:05Z"));   // whole seconds, not rounded up
    const QDateTime berlin(QDate(2025, 6, 18), QTime(11, 30, 5), QTimeZone("Europe/Berlin"));
    // A zoned time is converted to UTC first, so 11:30:05 at a two-hour offset becomes 09:30:05Z.
    EXPECT_EQ(JSONValue::time(berlin), JSONValue("2025-06-18T09:30:05Z"));
}

// Compact output has no spaces, and keys are sorted whatever the insertion order: "b" goes in
// first but is written last. The solidus in "x/y" is left unescaped.
TEST(JSONValue, WritesCompactSortedKeysAndUnescapedSolidus) {
    JSONValue::Object members;
    members.emplace("b", 1);
    members.emplace("a", JSONValue::array({"x/y", true, JSONValue()}));
    EXPECT_EQ(encode(JSONValue(members)), R"({"a":["x/y",true,null],"b":1})");

    // Code-point order: U+1F600 (a surrogate pair in UTF-16) sorts after U+FFFD.
    const JSONValue keys = JSONValue::object({{QStringLiteral("\U0001F600"), 1}, {QStringLiteral("\uFFFD"), 2}});
    // Sorting uses code points, not UTF-16 units. In UTF-16, U+1F600 begins with the high
    // surrogate 0xD83D, which is below 0xFFFD, so a unit comparison would put it first.
    EXPECT_EQ(QString::fromUtf8(encode(keys)), QStringLiteral("{\"\uFFFD\":2,\"\U0001F600\":1}"));

    EXPECT_EQ(encode(JSONValue(QStringLiteral("line\nquote\"back\\tab\t\x01"))),
              R"("line\nquote\"back\\tab\t\u0001")");
    // Newlines inside strings are escaped, so compact output never holds a raw line break.
    EXPECT_FALSE(encode(JSONValue::object({{"text", "a\nb"}})).contains('\n'));
    EXPECT_EQ(encode(JSONValue("é")), "\"é\"");   // UTF-8 as is
}

// A string held as UTF-8 reads, compares and writes exactly as the same text
// held as a QString, whatever the bytes: escapes, DEL, every UTF-8 length, and
// bytes that are not UTF-8 (a truncated sequence, a stray continuation byte, an
// overlong form, an encoded surrogate, a code point above U+10FFFF).
TEST(JSONValue, StringHeldAsUTF8IsTheSameTextAsAQString) {
    // Raw byte strings: valid text, control characters, and malformed sequences of each kind named
    // above.
    const QByteArray cases[] = {
        "",
        "plain",
        "line\nquote\"back\\tab\t\x01",
        "del\x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 x/y",
        "\xef\xbb\xbf with a byte order mark",
        "cut \xe2\x82",
        "cut \xe2\x82" "A",
        "stray \x80\xc3\xa9",
        "overlong \xc0\xaf \xe0\x80\xaf",
        "surrogate \xed\xa0\x80",
        "too high \xf4\x90\x80\x80",
        R"({"keywords":[{"term":"a \"b\"","market":"us"}]})",
    };
    // For every case the held bytes must match QString::fromUtf8 of the same bytes. That covers
    // kind, stringValue, equality, writing alone and inside an array, and reading the written text
    // back.
    for (const QByteArray &raw : cases) {
        const JSONValue held = JSONValue::utf8String(raw);
        const JSONValue text(QString::fromUtf8(raw));
        EXPECT_EQ(held.kind(), JSONValue::Kind::string);
        EXPECT_EQ(held.stringValue(), QString::fromUtf8(raw)) << raw.toHex().constData();
        EXPECT_EQ(held, text) << raw.toHex().constData();
        EXPECT_EQ(encode(held), encode(text)) << raw.toHex().constData();
        EXPECT_EQ(encode(JSONValue::array({held, 1})), encode(JSONValue::array({text, 1})));
        // Parsing refuses malformed UTF-8, so this passing shows that writing a held string emits
        // valid UTF-8 even when the held bytes were not.
        EXPECT_EQ(JSONValue::parse(encode(held)), text) << raw.toHex().constData();
    }
    // An embedded NUL byte is escaped like any control character.
    const QByteArray withNul("a\0b", 3);
    EXPECT_EQ(encode(JSONValue::utf8String(withNul)), R"("a\u0000b")");
    // Held UTF-8 digits coerce through intValue just as QString text does.
    EXPECT_EQ(JSONValue::utf8String("42").intValue(), 42);
    EXPECT_EQ(JSONValue::utf8String("e\xcc\x81"), JSONValue(QStringLiteral("\u00e9")));   // canonical equivalence
    EXPECT_NE(JSONValue::utf8String("a"), JSONValue::utf8String("b"));
}

// Integers are written without a decimal point, while reals always carry a fraction or exponent,
// as in 1.0 and -0.0. NaN and infinities become null in place, even when nested inside an object
// in an array.
TEST(JSONValue, WritesIntegersAndRealsDistinctlyAndNonFiniteAsNullInPlace) {
    EXPECT_EQ(encode(JSONValue(1)), "1");
    EXPECT_EQ(encode(JSONValue(1.0)), "1.0");
    EXPECT_EQ(encode(JSONValue(-0.0)), "-0.0");
    EXPECT_EQ(encode(JSONValue(0.1)), "0.1");
    EXPECT_EQ(encode(JSONValue(std::numeric_limits<qint64>::min())), "-9223372036854775808");
    EXPECT_EQ(encode(JSONValue::array({1, notANumber, JSONValue::object({{"x", -inf}})})), R"([1,null,{"x":null}])");

    // Shortest text that reads back to the same binary64, and back as a real.
    for (double x : {0.1 + 0.2, 1e300, 5e-324, 123456.789, 1e21, 2.0 / 3.0}) {
        // Each real must come back as the real case, not an integer (even 1e21), and equal to the
        // original binary64.
        const auto back = JSONValue::parse(encode(JSONValue(x)));
        ASSERT_TRUE(back) << x;
        EXPECT_EQ(back->kind(), JSONValue::Kind::real) << encode(JSONValue(x)).constData();
        EXPECT_EQ(back->doubleValue(), x) << encode(JSONValue(x)).constData();
    }
    // 0.1 + 0.2 is not the double nearest 0.3, so the shortest text that reads back to it needs
    // seventeen significant digits.
    EXPECT_EQ(encode(JSONValue(0.1 + 0.2)), "0.30000000000000004");
}

// A number with a fraction or exponent is read as real even when integral, like "2.0". Plain
// integers stay exact int64.
TEST(JSONValue, ReadsEachKindAndKeepsInt64Exact) {
    EXPECT_EQ(JSONValue::parse("1")->kind(), JSONValue::Kind::integer);
    EXPECT_EQ(JSONValue::parse("1.5")->kind(), JSONValue::Kind::real);
    EXPECT_EQ(JSONValue::parse("2.0")->kind(), JSONValue::Kind::real);
    EXPECT_EQ(JSONValue::parse(" true ")->kind(), JSONValue::Kind::boolean);
    EXPECT_EQ(JSONValue::parse("null")->kind(), JSONValue::Kind::null);
    EXPECT_EQ(JSONValue::parse("\"7\""), JSONValue("7"));
    // 2^53 + 1 has no exact double, so reading it through a double would lose the last digit.
    EXPECT_EQ(JSONValue::parse("9007199254740993")->intValue(), 9007199254740993LL);   // 2^53 + 1
    EXPECT_EQ(JSONValue::parse("-9223372036854775808")->intValue(), std::numeric_limits<qint64>::min());
    // One past the int64 maximum cannot be an integer, so default rules read it as a real instead
    // of refusing it.
    const auto beyond = JSONValue::parse("9223372036854775808");
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->kind(), JSONValue::Kind::real);
    // Under default rules, exponents out of range saturate: 1e400 becomes infinity and -1e-400
    // becomes minus zero, and neither is an error.
    EXPECT_EQ(JSONValue::parse("1e400")->doubleValue(), inf);
    EXPECT_EQ(JSONValue::parse("-1e-400")->doubleValue(), -0.0);

    const auto text = JSONValue::parse(R"("a\/b \u00e9 \ud83d\ude00 \ud800")");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->stringValue(), QStringLiteral("a/b \u00e9 \U0001F600 \uFFFD"));

    const auto object = JSONValue::parse(R"({"a": {"b": [1, 2.5, "x", false, null]}, "a2": {}})");
    ASSERT_TRUE(object);
    // Re-encoding drops the spaces and keeps the empty object as {}.
    EXPECT_EQ(object->encoded(), R"({"a":{"b":[1,2.5,"x",false,null]},"a2":{}})");
}

// The grammar is strict. Trailing commas, leading zeros, a bare or trailing dot, a plus sign, NaN,
// single quotes, unquoted keys, comments and two top-level values are all refused. So are raw
// control characters, unknown or short escapes, and unclosed strings.
TEST(JSONValue, RejectsTextThatIsNotJSON) {
    const char *const texts[] = {"",      " ",        "{",       "[1,]",     "01",       "1.",     "-",
                                 ".5",    "+1",       "tru",     "NaN",      "'a'",      "1 2",    "{\"a\" 1}",
                                 "{a:1}", "[1 2]",    "\"\x01\"", "\"\\x\"",  "\"abc",    "\"\\u12\"", "{\"a\":1,}",
                                 "nul",   "[\"a\"]]", "1e",      "//x\n1"};
    for (const char *text : texts)
        EXPECT_FALSE(JSONValue::parse(QByteArrayView(text, qsizetype(std::strlen(text))))) << text;
    // A NUL byte after the value counts as content rather than a terminator, so the text is
    // refused.
    EXPECT_FALSE(JSONValue::parse(QByteArray("1\0", 2)));
}

// 200000 nested arrays would exhaust a recursive parser's stack; they are refused. Exactly
// maxDepth levels still parse, so the limit is inclusive.
TEST(JSONValue, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    EXPECT_FALSE(JSONValue::parse(deep));
    const QByteArray allowed = QByteArray(JSONValue::maxDepth, '[') + QByteArray(JSONValue::maxDepth, ']');
    EXPECT_TRUE(JSONValue::parse(allowed));
}

// Equality needs the same case and payload, so integer 1 differs from real 1.0. A NaN anywhere
// makes a value unequal even to itself.
TEST(JSONValue, EqualityByCaseAndPayload) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_NE(JSONValue(notANumber), JSONValue(notANumber));
    const JSONValue withNaN = JSONValue::array({notANumber});
    EXPECT_NE(withNaN, withNaN);
    // Strings compare up to canonical equivalence: precomposed é equals e plus a combining acute
    // accent. A bare e does not.
    EXPECT_EQ(JSONValue(QStringLiteral("\u00e9")), JSONValue(QStringLiteral("e\u0301")));   // canonical equivalence
    EXPECT_NE(JSONValue(QStringLiteral("e")), JSONValue(QStringLiteral("e\u0301")));

    JSONValue::Object first, second;
    first.emplace("b", 2);
    first.emplace("a", 1);
    second.emplace("a", 1);
    second.emplace("b", 2);
    // Object equality ignores insertion order; array equality, checked next, does not.
    EXPECT_EQ(JSONValue(first), JSONValue(second));
    EXPECT_NE(JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}, {"b", 2}}));
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    EXPECT_EQ(JSONValue(), JSONValue(nullptr));
}

// The pretty form indents by two spaces and writes ": " after each key. Keys are sorted, and empty
// containers stay on one line as {} and [].
TEST(JSONValue, PrettyFormIsSortedIndentedAndReadsBack) {
    const JSONValue value = JSONValue::object(
        {{"z", JSONValue::array({})}, {"a", JSONValue::object({})}, {"m", JSONValue::array({"/x", 2})}});
    EXPECT_EQ(value.encodedPretty(), "{\n  \"a\": {},\n  \"m\": [\n    \"/x\",\n    2\n  ],\n  \"z\": []\n}");
    EXPECT_EQ(JSONValue::parse(value.encodedPretty()), value);
}

// Malformed UTF-8 is refused with kind invalidUTF8 and the offset of the first bad byte, whether
// it sits in a string value, a key or a nested array.
TEST(JSONValue, BytesThatAreNotUTF8AreRefusedNotRepaired) {
    using Failure = JSONValue::ParseFailure;
    const char *const invalid[] = {
        "\"caf\xe9\"",               // Latin-1
        "{\"n\xe9\":1}",             // in a key
        "[\"cut \xe2\x82\"]",        // a sequence cut short
        "\"stray \x80\"",            // a continuation byte alone
        "\"overlong \xc0\xaf\"",     // an overlong form
        "\"surrogate \xed\xa0\x80\"",
        "\"too high \xf4\x90\x80\x80\"",
    };
    for (const char *text : invalid) {
        Failure failure;
        // Empty braces select the default rules; the failure out-parameter receives the kind and
        // offset.
        EXPECT_FALSE(JSONValue::parse(text, {}, &failure)) << text;
        EXPECT_EQ(failure.kind, Failure::Kind::invalidUTF8) << text;
        EXPECT_EQ(text[failure.offset] & 0x80, 0x80) << text;   // the offset names the first bad byte
        // Leaving out the failure pointer does not change the outcome.
        EXPECT_FALSE(JSONValue::parse(text)) << text;
    }
    EXPECT_EQ(JSONValue::parse("\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""),
              JSONValue(QStringLiteral("caf\u00e9 \u20ac \U0001F600")));

    // Only to read a file: such bytes may stand for U+FFFD.
    JSONValue::ParseRules lenient;
    lenient.replaceInvalidUTF8 = true;
    // With replaceInvalidUTF8 set, the single Latin-1 byte after "caf" is read as one U+FFFD.
    EXPECT_EQ(JSONValue::parse("\"caf\xe9\"", lenient), JSONValue(QStringLiteral("caf\uFFFD")));
}

// With exact set, a number is accepted only when its decimal value is exactly a binary64 (or an
// int64), so writing it back and reading it again gives the same value. 9223372036854775808 is
// accepted because it is 2^63, which a double holds exactly. 12345678901234567891 is refused
// because it is neither an int64 nor an exact double.
TEST(JSONValue, ExactReadingRefusesWhatCannotBeWrittenBackUnchanged) {
    using Failure = JSONValue::ParseFailure;
    JSONValue::ParseRules exact;
    exact.exact = true;
    // Numbers whose written form is the same value, however they were spelled.
    for (const char *number : {"0", "-0", "12", "-9223372036854775808", "1.5", "-0.0", "1e2", "1E+2", "100.0",
                               "0.1", "0.30000000000000004", "1e23", "2.5e-8", "5e-324", "1.7976931348623157e308",
                               "9223372036854775808", "1.000000000000000000000", "0.00000000000000000000"}) {
        const auto read = JSONValue::parse(number, exact);
        ASSERT_TRUE(read) << number;
        EXPECT_EQ(JSONValue::parse(read->encoded()), read) << number;
    }
    // Numbers that would come back as another value.
    for (const char *number : {"1e999", "-1e999", "1e-400", "4.9e-324", "0.1000000000000000000001",
                               "12345678901234567891", "3.141592653589793238"}) {
        Failure failure;
        // Offset 4 is where the number starts, just after "[1, ".
        EXPECT_FALSE(JSONValue::parse(QByteArray("[1, ") + number + "]", exact, &failure)) << number;
        EXPECT_EQ(failure.kind, Failure::Kind::inexactNumber) << number;
        EXPECT_EQ(failure.offset, 4) << number;
        // Default rules read the same numbers as the nearest real.
        EXPECT_TRUE(JSONValue::parse(number)) << number;   // read as the nearest real otherwise
    }
    // An unpaired surrogate escape and a repeated key: refused, else read as U+FFFD and the last value.
    const struct {
        const char *text;
        Failure::Kind kind;
        qsizetype offset;
    } refused[] = {
        {R"(["a\ud800b"])", Failure::Kind::unpairedSurrogate, 3},
        {R"(["\udc00"])", Failure::Kind::unpairedSurrogate, 2},
        {R"(["\ud83d\u0041"])", Failure::Kind::unpairedSurrogate, 2},
        {R"({"a":1,"b":{"c":2,"c":3}})", Failure::Kind::repeatedKey, 18},
    };
    for (const auto &c : refused) {
        Failure failure;
        EXPECT_FALSE(JSONValue::parse(c.text, exact, &failure)) << c.text;
        EXPECT_EQ(failure.kind, c.kind) << c.text;
        EXPECT_EQ(failure.offset, c.offset) << c.text;
        EXPECT_FALSE(failure.description().isEmpty());
        // Default rules accept each of these texts.
        EXPECT_TRUE(JSONValue::parse(c.text)) << c.text;
    }
    // Properly paired surrogate escapes pass exact reading.
    EXPECT_EQ(JSONValue::parse(R"("\ud83d\ude00 \u00e9")", exact), JSONValue(QStringLiteral("\U0001F600 \u00e9")));
}

// maxValues counts every value including the root, but not keys.
TEST(JSONValue, ATextHoldsAtMostTheValuesTheRulesAllow) {
    JSONValue::ParseRules rules;
    rules.maxValues = 4;
    // The object, the value of "a", the array and its element: four values.
    EXPECT_TRUE(JSONValue::parse(R"({"a":1,"b":[2]})", rules));
    JSONValue::ParseFailure failure;
    // Five values: the object, 1, the array, 2 and 3. The fifth, the 3, sits at byte 14, which is
    // where the failure is reported.
    EXPECT_FALSE(JSONValue::parse(R"({"a":1,"b":[2,3]})", rules, &failure));
    EXPECT_EQ(failure.kind, JSONValue::ParseFailure::Kind::tooManyValues);
    EXPECT_EQ(failure.offset, 14);
    EXPECT_TRUE(JSONValue::parse(R"({"a":1,"b":[2,3]})"));   // no limit unless asked
}

// written() wraps JSON text that is already encoded. Writing emits the bytes verbatim, yet
// reading, comparing and subscripting behave as for the parsed value.
TEST(JSONValue, WrittenValuesReadAsTheValueTheirTextHolds) {
    const QByteArray text = R"({"a":[1,2.5,"x/y"],"b":null})";
    const JSONValue written = JSONValue::written(text);
    EXPECT_EQ(written.encoded(), text);
    // When nested, the wrapped text is spliced verbatim after its key.
    EXPECT_EQ(JSONValue::object({{"w", written}}).encoded(), QByteArray(R"({"w":)") + text + "}");
    EXPECT_EQ(written.kind(), JSONValue::Kind::object);
    EXPECT_EQ(written, *JSONValue::parse(text));
    EXPECT_EQ((*written["a"]->asArray())[2], JSONValue("x/y"));
    EXPECT_EQ(JSONValue::written("7").intValue(), 7);

    // A string that holds a value's JSON text: the same string as the text itself.
    const JSONValue value = JSONValue::object({{"text", "quote \" é"}, {"n", 1}});
    // textOf makes a string holding a value's JSON text; it equals and encodes like
    // JSONValue(value.jsonString()).
    const JSONValue textOf = JSONValue::textOf(value);
    EXPECT_EQ(textOf.kind(), JSONValue::Kind::string);
    EXPECT_EQ(textOf, JSONValue(value.jsonString()));
    EXPECT_EQ(textOf.encoded(), JSONValue(value.jsonString()).encoded());
    // For a written value, the string is exactly the original text.
    EXPECT_EQ(JSONValue::textOf(written).stringValue(), QString::fromUtf8(text));
}

// JSONWriter::time must match JSONValue::time at every millisecond tried. That includes around the
// epoch, at the two ends of the four-digit year range and one millisecond beyond each, and far
// outside.
TEST(JSONWriter, WritesEachValueAsJSONValueDoes) {
    const qint64 day = 86'400'000;
    std::vector<qint64> times = {0, -1, 1, 999, -999, -1000, 951'782'400'000 /* 2000-02-29 */, 4'107'542'399'999,
                                 -62'135'596'800'000 /* 0001-01-01 */, 253'402'300'799'999 /* 9999-12-31 */,
                                 -62'135'596'800'001, 253'402'300'800'000, std::numeric_limits<qint64>::min() / 4,
                                 std::numeric_limits<qint64>::max() / 4};
    // This sweep covers about eight hundred years on each side of the epoch. Each step adds 37
    // days plus 12,345,678 ms, so both the day and the time of day keep shifting.
    for (qint64 t = -800 * 365 * day; t < 800 * 365 * day; t += 37 * day + 12'345'678)
        times.push_back(t);
    for (const qint64 t : times) {
        VemraMCP::JSONWriter out;
        out.time(t);
        EXPECT_EQ(out.take(), JSONValue::time(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)).encoded()) << t;
    }
    // Strings of every kind, numbers, and growing past the expected size.
    VemraMCP::JSONWriter out(4);
    JSONValue::Array values;
    // The strings include a quote, a backslash, a tab, DEL, non-ASCII text, a lone surrogate unit
    // and an empty string.
    for (const QString &text : {QStringLiteral("plain /ascii"), QStringLiteral("a\"b\\c"), QStringLiteral("tab\tdel\x7f"),
                                QStringLiteral("caf\u00e9 \U0001F600"), QString(QChar(0xD800)), QString()}) {
        out.string(text);
        // raw() appends its bytes unchanged; here it writes the separator between values.
        out.raw(",");
        values.emplace_back(text);
    }
    out.integer(std::numeric_limits<qint64>::min());
    out.raw(",");
    // An empty optional integer is written as null.
    out.integer(std::optional<qint64>());
    out.raw(",");
    out.boolean(false);
    values.emplace_back(std::numeric_limits<qint64>::min());
    values.emplace_back(nullptr);
    values.emplace_back(false);
    // Bracketing the writer's output must reproduce the array's own encoding byte for byte.
    EXPECT_EQ("[" + out.take() + "]", JSONValue(values).encoded());
    // take() leaves the writer empty, so a second take gives no bytes.
    EXPECT_EQ(out.take(), QByteArray());
}
