#include "Analytics/AnalyticsEvent.h"

#include "Platform/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Analytics {

namespace {

using Platform::Text::canonical;

// The first `limit` characters of `text`; a text never has more characters
// than code units, so short texts skip the cluster walk.
QString prefixCharacters(const QString &text, int limit) {
    return text.size() <= limit ? text : Platform::Text::leftGraphemes(text, limit);
}

} // namespace

QString AnalyticsValue::stringValue() const {
    const auto *text = std::get_if<QString>(&m_value);
    return text ? *text : QString();
}

qint64 AnalyticsValue::intValue() const {
    const auto *number = std::get_if<qint64>(&m_value);
    return number ? *number : 0;
}

double AnalyticsValue::doubleValue() const {
    const auto *number = std::get_if<double>(&m_value);
    return number ? *number : 0.0;
}

bool AnalyticsValue::boolValue() const {
    const auto *flag = std::get_if<bool>(&m_value);
    return flag ? *flag : false;
}

QJsonValue AnalyticsValue::encode() const {
    return std::visit([](const auto &payload) { return QJsonValue(payload); }, m_value);
}

bool AnalyticsValue::isFinite() const {
    const auto *number = std::get_if<double>(&m_value);
    return !number || std::isfinite(*number);
}

bool operator==(const AnalyticsValue &a, const AnalyticsValue &b) {
    if (a.m_value.index() != b.m_value.index())
        return false;
    if (a.isString())
        return Platform::Text::canonicallyEqual(a.stringValue(), b.stringValue());
    return a.m_value == b.m_value;   // NaN compares unequal, as doubles do
}

bool AnalyticsEvent::isValidName(const QString &name) {
    // Every allowed character is one code unit and one grapheme cluster, so a
    // name made of them has as many characters as code units; anything else
    // fails the character test below.
    if (name.isEmpty() || name.size() > maximumNameLength)
        return false;
    if (name.front() < QLatin1Char('a') || name.front() > QLatin1Char('z'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               c == QLatin1Char('_');
    });
}

std::optional<AnalyticsEvent> AnalyticsEvent::sanitized(const QString &name, const AnalyticsParams &params) {
    if (!isValidName(name))
        return std::nullopt;

    // Keys are stored in their canonical form so that equivalent keys meet.
    AnalyticsParams cleaned;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QString key = canonical(prefixCharacters(it.key(), maximumKeyLength));
        if (key.isEmpty())
            continue;
        // A NaN or infinity has no JSON form; it would fail the whole request.
        if (!it.value().isFinite())
            continue;
        if (it.value().isString())
            cleaned.insert(key, prefixCharacters(it.value().stringValue(), maximumStringValueLength));
        else
            cleaned.insert(key, it.value());
    }

    if (cleaned.size() > maximumParameterCount) {
        std::vector<QString> keys(cleaned.keyBegin(), cleaned.keyEnd());
        std::sort(keys.begin(), keys.end(), Platform::Text::scalarOrderLess);
        for (auto it = keys.begin() + maximumParameterCount; it != keys.end(); ++it)
            cleaned.remove(*it);
    }
    return AnalyticsEvent{name, cleaned};
}

bool operator==(const AnalyticsEvent &a, const AnalyticsEvent &b) {
    if (!Platform::Text::canonicallyEqual(a.name, b.name) || a.params.size() != b.params.size())
        return false;
    AnalyticsParams other;
    for (auto it = b.params.begin(); it != b.params.end(); ++it)
        other.insert(canonical(it.key()), it.value());
    for (auto it = a.params.begin(); it != a.params.end(); ++it) {
        auto match = other.constFind(canonical(it.key()));
        if (match == other.constEnd() || !(*match == it.value()))
            return false;
    }
    return true;
}

} // namespace Analytics
