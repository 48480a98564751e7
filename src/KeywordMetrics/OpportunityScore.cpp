/*
 * Maps popularity, difficulty and the app's own rank to a 0-100 opportunity, and groups scores
 * into four bands with raw and display names. The score is computed in integer thousandths, so it
 * rounds exactly.
 */
#include "KeywordMetrics/OpportunityScore.h"

#include <algorithm>

namespace KeywordMetrics::OpportunityScore {

QString rawValue(Band band) {
    switch (band) {
    case Band::low: return QStringLiteral("low");
    case Band::fair: return QStringLiteral("fair");
    case Band::good: return QStringLiteral("good");
    case Band::strong: return QStringLiteral("strong");
    }
    // Reached only for a value outside the four enumerators, and gives an empty string.
    return {};
}

std::optional<Band> bandFromRawValue(const QString &raw) {
    // A linear search over the four bands; the match is case-sensitive.
    for (Band band : allBands) {
        if (rawValue(band) == raw)
            return band;
    }
    return std::nullopt;
}

QString label(Band band) {
    switch (band) {
    case Band::low: return QStringLiteral("Low");
    case Band::fair: return QStringLiteral("Fair");
    case Band::good: return QStringLiteral("Good");
    case Band::strong: return QStringLiteral("Strong");
    }
    return {};
}

namespace {

// The position factor in tenths, so the product stays exact.
qint64 factorTenths(std::optional<int> position) {
    // The factors are 0.3 for ranks 1-3, 0.7 for 4-10, 1.3 for 11-30 and 1.1 for 31-100. No rank,
    // a rank below 1 or a rank over 100 gives 1.0.
    if (!position || *position < 1)
        return 10;
    if (*position <= 3)
        return 3;
    if (*position <= 10)
        return 7;
    if (*position <= 30)
        return 13;
    if (*position <= 100)
        return 11;
    return 10;
}

} // namespace

int score(int popularity, int difficulty, std::optional<int> position) {
    const qint64 p = std::clamp(popularity, 0, 100);
    const qint64 d = std::clamp(difficulty, 0, 100);
    // (100 - d) * p / 100 * factor, computed in thousandths and rounded half
    // away from zero without binary floating-point error (45 * 0.7 is 31.5, not 31.4999).
    const qint64 thousandths = (100 - d) * p * factorTenths(position);
    const qint64 rounded = (thousandths + 500) / 1000;
    // A factor of 1.3 can reach 130, so the result is clamped back to 100.
    return int(std::clamp<qint64>(rounded, 0, 100));
}

Band band(int score) {
    // 0-24 is low, 25-49 fair, 50-74 good and 75 or more strong.
    if (score < 25)
        return Band::low;
    if (score < 50)
        return Band::fair;
    if (score < 75)
        return Band::good;
    return Band::strong;
}

QString label(int score) {
    return label(band(score));
}

} // namespace KeywordMetrics::OpportunityScore
