#pragma once

#include "Insights/Insight.h"

#include <QDateTime>
#include <QList>

namespace Insights {

// Turns the facts of one app into at most `maximumInsights` pieces of advice,
// most important first. Pure: the result depends only on the facts and `now`.
class InsightsEngine {
public:
    InsightsEngine() = delete;

    static constexpr qsizetype maximumInsights = 12;

    static QList<Insight> insights(const AppFacts& facts, const QDateTime& now);

    // The display order: priority descending, then title, then id in text order.
    static bool comesBefore(const Insight& a, const Insight& b);
};

} // namespace Insights
