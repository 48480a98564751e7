#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Insights {

// Which rule produced an insight. Raw values equal the case names.
enum class InsightKind {
    quickWin,
    easyEntry,
    titleGap,
    noVolume,
    marketGap,
    momentumUp,
    momentumDown,
    staleData,
};

QString rawValue(InsightKind kind);
// Exactly the eight case names (case-sensitive) give a kind.
std::optional<InsightKind> insightKindFromRawValue(const QString& raw);
const QList<InsightKind>& allInsightKinds();

// One piece of advice, shown as a card.
struct Insight {
    // The only keys that appear in `numbers`.
    struct NumberKey {
        NumberKey() = delete;
        static inline const QString position = QStringLiteral("position");
        static inline const QString positionWeekAgo = QStringLiteral("positionWeekAgo");
        static inline const QString delta = QStringLiteral("delta");
        static inline const QString popularity = QStringLiteral("popularity");
        static inline const QString difficulty = QStringLiteral("difficulty");
        static inline const QString ageDays = QStringLiteral("ageDays");
        static inline const QString ageHours = QStringLiteral("ageHours");
        static inline const QString count = QStringLiteral("count");
    };

    InsightKind kind = InsightKind::staleData;
    std::int64_t priority = 0;
    QString title;
    QString detail;
    QMap<QString, std::int64_t> numbers;
    QStringList terms;
    std::optional<QString> storefrontCode;

    // kind "|" storefront (empty when absent) "|" terms joined by ",".
    QString id() const;

    friend bool operator==(const Insight&, const Insight&) = default;
};

// One search term of the app in one storefront.
struct KeywordFact {
    QString term;
    QString storefrontCode;
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> positionWeekAgo;
    std::optional<std::int64_t> difficulty;
    std::optional<std::int64_t> popularity;
    std::optional<std::int64_t> opportunity;
    bool isTracked = false;

    // The fact of an untracked suggestion: no positions, not tracked.
    static KeywordFact suggestion(QString term, QString storefrontCode,
                                  std::optional<std::int64_t> difficulty,
                                  std::optional<std::int64_t> popularity,
                                  std::optional<std::int64_t> opportunity);

    friend bool operator==(const KeywordFact&, const KeywordFact&) = default;
};

// The snapshot of one app that the rules, the audit and the planner read.
struct AppFacts {
    QString name;
    std::optional<QString> subtitle;
    QStringList storefrontCodes;
    QList<KeywordFact> keywords;
    QList<KeywordFact> suggestions;
    std::optional<QDateTime> lastRefreshAt;

    // Entries of `keywords` that are tracked, in order.
    QList<KeywordFact> trackedKeywords() const;
    // Entries of `suggestions` that are not tracked, in order.
    QList<KeywordFact> untrackedSuggestions() const;
};

} // namespace Insights
