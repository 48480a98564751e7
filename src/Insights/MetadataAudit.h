#pragma once

#include "Insights/Insight.h"
#include "Insights/StoreListing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Insights {

// One observation about what a listing spends its characters on.
struct MetadataFinding {
    enum class Kind { overLimit, waste, roomLeft, missing, unchecked };
    enum class Field { name, subtitle, keywords };
    // Ordered by raw value: problems first, hints last.
    enum class Severity : int { problem = 0, waste = 1, hint = 2 };

    Kind kind = Kind::overLimit;
    Field field = Field::keywords;
    Severity severity = Severity::hint;
    QString title;
    QString detail;
    QStringList terms;                       // at most six
    std::optional<std::int64_t> characters;  // excess, wasted or free characters

    // kind "|" field "|" terms joined by ",".
    QString id() const;

    static QString rawValue(Kind kind);
    static QString rawValue(Field field);
    static int rawValue(Severity severity) { return static_cast<int>(severity); }
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static std::optional<Field> fieldFromRawValue(const QString& raw);
    static std::optional<Severity> severityFromRawValue(int raw);

    friend bool operator==(const MetadataFinding&, const MetadataFinding&) = default;
};

// Checks a listing's name, subtitle and keyword field against the limits and
// against what the app knows about its search terms.
class MetadataAudit {
public:
    MetadataAudit() = delete;

    static constexpr std::int64_t nameLimit = 30;
    static constexpr std::int64_t subtitleLimit = 30;
    static constexpr std::int64_t keywordLimit = 100;

    // All findings, problems first, then by characters and title.
    static QList<MetadataFinding> findings(const StoreListing& listing, const AppFacts& facts,
                                           const QStringList& gaps, const QStringList& proposals);

    static QList<MetadataFinding> overLimitFindings(const StoreListing& listing);
    static QList<MetadataFinding> wasteFindings(const StoreListing& listing);
    static std::optional<MetadataFinding> roomLeftFinding(const StoreListing& listing,
                                                          const QStringList& proposals);
    static QList<MetadataFinding> missingFindings(const StoreListing& listing,
                                                  const AppFacts& facts, const QStringList& gaps);
    static std::optional<MetadataFinding> uncheckedFinding(const QString& keywordField,
                                                           const AppFacts& facts);

    // Sum of (characters + 1) over the terms: what they occupy in the keyword
    // field with one comma each.
    static std::int64_t freedCharacters(const QStringList& terms);
};

} // namespace Insights
