/*
 * Maps each InsightKind to its case-name text and back, builds the identity text of an insight,
 * and filters an app's keyword lists by their tracking flag. insightKindFromRawValue walks
 * allInsightKinds and compares each entry's rawValue with the input. The switch in rawValue and
 * the list in allInsightKinds must therefore name the same kinds. A kind missing from the list can
 * still be written out, but it can never be read back.
 */
#include "Insights/Insight.h"

namespace Insights {

QString rawValue(InsightKind kind)
{
    switch (kind) {
    case InsightKind::quickWin: return QStringLiteral("quickWin");
    case InsightKind::easyEntry: return QStringLiteral("easyEntry");
    case InsightKind::titleGap: return QStringLiteral("titleGap");
    case InsightKind::noVolume: return QStringLiteral("noVolume");
    case InsightKind::marketGap: return QStringLiteral("marketGap");
    case InsightKind::momentumUp: return QStringLiteral("momentumUp");
    case InsightKind::momentumDown: return QStringLiteral("momentumDown");
    case InsightKind::staleData: return QStringLiteral("staleData");
    }
    // Reached only for a value outside the enumerators. The empty text it returns matches no raw
    // value, so reading it back gives nothing.
    return {};
}

const QList<InsightKind>& allInsightKinds()
{
    // Built once on first use, in the enum's declaration order.
    static const QList<InsightKind> kinds{
        InsightKind::quickWin,   InsightKind::easyEntry,  InsightKind::titleGap,
        InsightKind::noVolume,   InsightKind::marketGap,  InsightKind::momentumUp,
        InsightKind::momentumDown, InsightKind::staleData,
    };
    return kinds;
}

std::optional<InsightKind> insightKindFromRawValue(const QString& raw)
{
    // Linear scan with exact, case-sensitive comparison: "quickwin" gives nothing.
    for (InsightKind kind : allInsightKinds()) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString Insight::id() const
{
    // Example: titleGap, storefront "de", terms ["photo","edit"] gives "titleGap|de|photo,edit".
    // An absent storefront and an empty one give the same id.
    return rawValue(kind) + u'|' + storefrontCode.value_or(QString()) + u'|' + terms.join(u',');
}

KeywordFact KeywordFact::suggestion(QString term, QString storefrontCode,
                                    std::optional<std::int64_t> difficulty,
                                    std::optional<std::int64_t> popularity,
                                    std::optional<std::int64_t> opportunity)
{
    // Fields follow KeywordFact's declaration order: both positions are empty and isTracked is
    // false.
    return KeywordFact{std::move(term), std::move(storefrontCode), std::nullopt, std::nullopt,
                       difficulty, popularity, opportunity, false};
}

QList<KeywordFact> AppFacts::trackedKeywords() const
{
    QList<KeywordFact> result;
    // Copies matching facts and keeps their order.
    for (const KeywordFact& fact : keywords) {
        if (fact.isTracked)
            result.append(fact);
    }
    return result;
}

QList<KeywordFact> AppFacts::untrackedSuggestions() const
{
    QList<KeywordFact> result;
    for (const KeywordFact& fact : suggestions) {
        if (!fact.isTracked)
            result.append(fact);
    }
    return result;
}

} // namespace Insights
