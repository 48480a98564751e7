#pragma once
// The difficulty of one term in one storefront with the four components it is
// weighted from. Every field is 0-100.
#include <QtGlobal>

namespace KeywordMetrics {

struct DifficultyBreakdown {
    qint64 ratingStrength = 0;   // median rating count of the top apps, log scale
    qint64 titleMatchShare = 0;  // percentage of top apps naming every word of the term
    qint64 maturity = 0;         // median age of the top apps
    qint64 breadth = 0;          // total number of results
    qint64 score = 0;            // the weighted difficulty

    // All five fields 0: too few top apps to say anything.
    static constexpr DifficultyBreakdown unknown() { return {}; }
    bool isUnknown() const { return *this == unknown(); }

    friend constexpr bool operator==(const DifficultyBreakdown &, const DifficultyBreakdown &) = default;
};

} // namespace KeywordMetrics
