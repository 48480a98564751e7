#pragma once
// One usage event: a wire name and a small map of scalar parameters, with the
// limits every event must respect before it may be buffered and sent, and the
// cleaning that brings an arbitrary event within them. Pure value code.
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace Analytics {

// One parameter value: a text, a signed 64-bit integer, a double or a Boolean.
class AnalyticsValue {
public:
    enum class Kind { string, int64, double_, boolean };

    AnalyticsValue() = default;   // an empty string
    AnalyticsValue(QString text) : m_value(std::move(text)) {}
    AnalyticsValue(const char *text) : m_value(QString::fromUtf8(text)) {}
    AnalyticsValue(bool flag) : m_value(flag) {}
    AnalyticsValue(double number) : m_value(number) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    AnalyticsValue(T number) : m_value(qint64(number)) {}

    Kind kind() const { return Kind(m_value.index()); }
    bool isString() const { return kind() == Kind::string; }
    QString stringValue() const;   // empty unless a string
    qint64 intValue() const;       // 0 unless an int
    double doubleValue() const;    // 0 unless a double
    bool boolValue() const;        // false unless a bool

    // The payload as one plain JSON value (no wrapper, no tag). A non-finite
    // double has no JSON form; callers check isFinite() first.
    QJsonValue encode() const;
    // False only for a double that is NaN or infinite.
    bool isFinite() const;

    // Same case and equal payloads: texts by canonical equivalence, doubles
    // numerically (NaN equals nothing), integers and Booleans by value.
    friend bool operator==(const AnalyticsValue &a, const AnalyticsValue &b);

private:
    std::variant<QString, qint64, double, bool> m_value;
};

using AnalyticsParams = QMap<QString, AnalyticsValue>;

struct AnalyticsEvent {
    QString name;
    AnalyticsParams params;

    static constexpr int maximumNameLength = 40;
    static constexpr int maximumKeyLength = 40;
    static constexpr int maximumParameterCount = 25;
    static constexpr int maximumStringValueLength = 100;

    // 1 to 40 characters of "a"-"z", "0"-"9" and "_", starting with a letter.
    static bool isValidName(const QString &name);

    // Nothing when the name is invalid; otherwise the event with its keys cut to
    // 40 characters (empty keys dropped), texts cut to 100 characters,
    // non-finite numbers dropped, and at most the 25 parameters whose keys sort
    // first. Lengths count grapheme clusters.
    static std::optional<AnalyticsEvent> sanitized(const QString &name, const AnalyticsParams &params);

    // Names equal canonically and parameter maps equal key by key.
    friend bool operator==(const AnalyticsEvent &a, const AnalyticsEvent &b);
};

} // namespace Analytics
