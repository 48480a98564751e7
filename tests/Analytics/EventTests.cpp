/*
 * Tests for AnalyticsEvent::sanitized and isValidName, and for AnalyticsValue equality and JSON
 * encoding. Table-driven cases pin the event-name rule and the cutting of keys to 40 and text
 * values to 100 user-perceived characters. They also cover the merging of keys that collide after
 * cutting, the dropping of non-finite numbers, and the cap of 25 parameters chosen by byte order
 * of keys. The last event test checks that cleaning an already cleaned event changes nothing.
 */
#include "Analytics/AnalyticsEvent.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Analytics;

namespace {

QString repeated(const QString &unit, int times) { return unit.repeated(times); }

// QJsonDocument holds only arrays or objects, so the value is wrapped in a one-element array. mid
// then strips the brackets, so "[3]" gives "3".
QString jsonText(const AnalyticsValue &value) {
    // A JSON array of one element shows the value as it is written inside a document.
    const QByteArray text = QJsonDocument(QJsonArray{value.encode()}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

} // namespace

// By these cases, a valid name is 1 to 40 characters: a lowercase ASCII letter, then lowercase
// letters, digits or "_". isValidName and sanitized must agree on every case.
TEST(AnalyticsEvent, NameRule) {
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {"a", true},
        {"app_open", true},
        {"z9_", true},
        {repeated("a", 40), true},
        {"", false},
        {repeated("a", 41), false},
        {"App_open", false},
        {"1st_run", false},
        {"_open", false},
        {"app-open", false},
        {"app open", false},
        {"app.open", false},
        {" app_open", false},
        {QStringLiteral("caf\u00e9"), false},
        {QStringLiteral("app_\U0001F600"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AnalyticsEvent::isValidName(c.name), c.valid) << c.name.toStdString();
        EXPECT_EQ(AnalyticsEvent::sanitized(c.name, {}).has_value(), c.valid) << c.name.toStdString();
    }
}

TEST(AnalyticsEvent, KeysAndTextsAreCutInCharacters) {
    // The family emoji is three emoji joined by two zero-width joiners: eight UTF-16 units that
    // count as one character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");   // one character
    const QString eAcute = QStringLiteral("e\u0301");                                     // one character
    // The fourth case cuts after the 40th character without splitting the e-plus-accent cluster,
    // and the kept key comes out in composed form.
    const struct {
        QString key;
        QString expectedKey;   // empty: dropped
    } keyCases[] = {
        {repeated("k", 40), repeated("k", 40)},
        {repeated("k", 45), repeated("k", 40)},
        {repeated(family, 41), repeated(family, 40)},
        {repeated("k", 39) + eAcute + "tail", repeated("k", 39) + QStringLiteral("\u00e9")},
        {"", ""},
    };
    // Each key goes out under the same valid name "e", so only the key's treatment varies.
    for (const auto &c : keyCases) {
        auto event = AnalyticsEvent::sanitized("e", {{c.key, 1}});
        ASSERT_TRUE(event);
        if (c.expectedKey.isEmpty()) {
            EXPECT_TRUE(event->params.isEmpty());
        } else {
            ASSERT_EQ(event->params.size(), 1);
            EXPECT_EQ(event->params.firstKey(), c.expectedKey);
        }
    }

    const struct {
        QString value;
        QString expected;
    } valueCases[] = {
        {repeated("v", 100), repeated("v", 100)},
        {repeated("v", 101), repeated("v", 100)},
        {repeated(family, 101), repeated(family, 100)},
        {repeated(eAcute, 100), repeated(eAcute, 100)},
        {"", ""},
    };
    for (const auto &c : valueCases) {
        auto event = AnalyticsEvent::sanitized("e", {{"k", c.value}});
        ASSERT_TRUE(event);
        EXPECT_EQ(event->params.value("k"), AnalyticsValue(c.expected)) << c.value.size();
        // Equality ignores composition (see EqualityAndEncoding), so only this size check shows
        // that values are not recomposed: 100 e-plus-accent pairs stay 200 UTF-16 units.
        EXPECT_EQ(event->params.value("k").stringValue().size(), c.expected.size());
    }
}

// Both keys cut to the same 40 "k"s and merge into one, and the empty key is dropped. Which value
// survives is not fixed, so either is accepted.
TEST(AnalyticsEvent, KeysThatAgreeInTheirFirstFortyCharactersMerge) {
    const QString stem = repeated("k", 40);
    auto event = AnalyticsEvent::sanitized("e", {{stem + "a", 1}, {stem + "b", 2}, {"", 3}});
    ASSERT_TRUE(event);
    ASSERT_EQ(event->params.size(), 1);
    const auto value = event->params.value(stem);
    EXPECT_TRUE(value == AnalyticsValue(1) || value == AnalyticsValue(2));
}

// Non-finite numbers are removed from the parameters without rejecting the event. The qint64
// extremes pass unchanged.
TEST(AnalyticsEvent, OtherValuesPassUnchangedButNonFiniteNumbersAreDropped) {
    const AnalyticsParams params{
        {"big", std::numeric_limits<qint64>::max()},
        {"small", std::numeric_limits<qint64>::min()},
        {"half", 1.5},
        {"flag", false},
        {"nan", std::nan("")},
        {"inf", std::numeric_limits<double>::infinity()},
        {"minus_inf", -std::numeric_limits<double>::infinity()},
    };
    auto event = AnalyticsEvent::sanitized("e", params);
    ASSERT_TRUE(event);
    const AnalyticsParams expected{
        {"big", std::numeric_limits<qint64>::max()},
        {"small", std::numeric_limits<qint64>::min()},
        {"half", 1.5},
        {"flag", false},
    };
    EXPECT_EQ(event->params, expected);
}

// Among 26 single-letter keys, "z" sorts last and is the one cut.
TEST(AnalyticsEvent, AtMostTwentyFiveParametersWhoseKeysSortFirst) {
    AnalyticsParams letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters.insert(QString(QChar(c)), int(c));
    auto event = AnalyticsEvent::sanitized("e", letters);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->params.size(), 25);
    EXPECT_FALSE(event->params.contains("z"));

    // Byte order: digits, then upper case, then "_", then lower case. Empty and
    // merged keys are gone before the count.
    AnalyticsParams mixed{{"", 0}, {"_x", 1}, {"Ab", 2}, {"9", 3}, {"a", 4}};
    // Once the empty key is dropped, 4 plus 22 keys remain, one too many. "9", "Ab", "_x" and "a"
    // sort first, so m00 to m20 fill the last 21 places and m21 goes.
    for (int i = 0; i < 22; ++i)
        mixed.insert(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), i);
    event = AnalyticsEvent::sanitized("e", mixed);
    ASSERT_TRUE(event);
    ASSERT_EQ(event->params.size(), 25);
    for (const char *kept : {"9", "Ab", "_x", "a"})
        EXPECT_TRUE(event->params.contains(kept)) << kept;
    EXPECT_TRUE(event->params.contains("m20"));
    EXPECT_FALSE(event->params.contains("m21"));

    // Exactly 25 keys must come back unchanged.
    AnalyticsParams exactly;
    for (int i = 0; i < 25; ++i)
        exactly.insert(QStringLiteral("z%1").arg(i), i);
    EXPECT_EQ(AnalyticsEvent::sanitized("e", exactly)->params, exactly);
}

TEST(AnalyticsEvent, CleaningIsIdempotent) {
    // The 34 keys force a cut to 25, a long key is cut and a long value is cut, so all three paths
    // are exercised before the second pass.
    AnalyticsParams params{{repeated("k", 45), repeated("v", 120)}, {"n", 3}, {"d", 0.25}, {"b", true}};
    for (int i = 0; i < 30; ++i)
        params.insert(QStringLiteral("p%1").arg(i), i);
    const auto once = AnalyticsEvent::sanitized("e", params);
    ASSERT_TRUE(once);
    EXPECT_EQ(AnalyticsEvent::sanitized(once->name, once->params), once);
}

TEST(AnalyticsValue, EqualityAndEncoding) {
    EXPECT_EQ(AnalyticsValue(QStringLiteral("caf\u00e9")), AnalyticsValue(QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(AnalyticsValue("3") == AnalyticsValue(3));
    EXPECT_FALSE(AnalyticsValue(3) == AnalyticsValue(3.0));
    EXPECT_FALSE(AnalyticsValue(1) == AnalyticsValue(true));
    EXPECT_FALSE(AnalyticsValue(std::nan("")) == AnalyticsValue(std::nan("")));
    EXPECT_EQ(AnalyticsValue(2.5), AnalyticsValue(2.5));

    EXPECT_EQ(jsonText("us"), "\"us\"");
    EXPECT_EQ(jsonText(3), "3");
    EXPECT_EQ(jsonText(1.5), "1.5");
    EXPECT_EQ(jsonText(true), "true");
    // Every digit of the largest qint64 appears, so it is not rounded through a double.
    EXPECT_EQ(jsonText(std::numeric_limits<qint64>::max()), "9223372036854775807");
}
