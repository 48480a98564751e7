#pragma once
// The seven kinds of notable rank movement. Their names are stored with every
// rank event, so they are a file format: never rename a case.
//
// RankEventKind wraps a plain enumeration so a kind can be switched on and
// compared like one (`kind == RankEventKind::moved`) and still offer the
// operations every user of a kind shares: its stored name, JSON coding and its
// presentation (title, sentence, symbol, tint, importance; defined in
// RankEventPresentation.cpp).
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <stdexcept>

namespace RankingEngine {

// A JSON value that does not hold one of the seven kind names.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RankEventKind {
public:
    // In this order wherever all kinds are listed.
    enum Value : quint8 { firstRanked, enteredTop10, leftTop10, enteredTop50, leftTop50, moved, droppedOut };

    constexpr RankEventKind(Value value) : m_value(value) {}   // NOLINT: implicit by design
    constexpr operator Value() const { return m_value; }       // NOLINT: switch and compare like the enum

    static constexpr std::array<Value, 7> allCases = {firstRanked, enteredTop10, leftTop10, enteredTop50,
                                                      leftTop50,   moved,        droppedOut};

    // The stored name: exactly the case name ("firstRanked", ...).
    QString rawValue() const;
    // The kind of a stored name; nothing for any other text (case-sensitive, no trimming).
    static std::optional<RankEventKind> fromRawValue(const QString &name);

    // A JSON string holding the name; decoding anything else throws DecodingError.
    QJsonValue toJson() const { return QJsonValue(rawValue()); }
    static RankEventKind fromJson(const QJsonValue &value);

    // --- Presentation ---------------------------------------------------
    // The ordering score of an event of this kind between two positions (an
    // absent position counts as 250): places moved, capped at 99, plus the
    // kind's weight. 100...599; higher is more important.
    qint64 importance(std::optional<qint64> from, std::optional<qint64> to) const;
    // The kind's weight in importance(): 400, 500, 500, 300, 300, 100, 400.
    qint64 weight() const;
    // The translated sentence about a subject: "<keyword> entered the top 10".
    QString sentence(const QString &keyword) const;
    // The translated short title of a list row ("Entered the top 10").
    QString title() const;
    // The name of the row's symbol in the system symbol set ("star.fill").
    QString symbolName(std::optional<qint64> from, std::optional<qint64> to) const;
    // The palette entry that colours the row: "Success" or "Warning".
    QString tint(std::optional<qint64> from, std::optional<qint64> to) const;

private:
    Value m_value;
};

inline size_t qHash(RankEventKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(RankEventKind::Value(kind)), seed);
}

} // namespace RankingEngine
