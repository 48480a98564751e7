/*
 * Scores how hard a term is from its top listings. ratingStrength, titleMatchShare, maturity and
 * breadth each map to 0-100, and weightedScore combines them in hundredths. breakdown cuts the
 * list to ten apps and returns unknown below three, before any component is computed.
 */
#include "KeywordMetrics/KeywordDifficulty.h"

#include "RankingEngine/KeywordNormalizer.h"

#include <algorithm>
#include <cmath>

namespace KeywordMetrics::KeywordDifficulty {

using AppStoreClient::AppSummary;

namespace {
constexpr double secondsPerYear = 31'557'600.0;   // 365.25 days
constexpr qsizetype topCount = 10;
} // namespace

// Maps low..high linearly onto 0..100 and clamps. NaN, values below low, or an empty or reversed
// range give 0; scale(3.75, 2, 5.5) is 50.
qint64 scale(double value, double low, double high) {
    if (!(low < high))
        return 0;
    const double t = (value - low) / (high - low);
    if (std::isnan(t) || t < 0)
        return 0;
    return qint64(std::round(100.0 * std::min(t, 1.0)));
}

// Takes the list by value so the sort leaves the caller's list alone. An even count averages the
// middle two values.
double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0;
}

qint64 ratingStrength(const QList<AppSummary> &apps) {
    QList<double> values;
    for (const AppSummary &app : apps)
        values << (app.ratingCount ? std::log10(double(std::max<qint64>(*app.ratingCount, 0)) + 1.0) : 0.0);
    return scale(median(values), 2.0, 5.5);
}

qint64 titleMatchShare(const QString &term, const QList<AppSummary> &apps) {
    if (apps.isEmpty())
        return 0;
    qint64 matches = 0;
    for (const AppSummary &app : apps) {
        if (RankingEngine::KeywordMatching::containsAllWords(term, QList<std::optional<QString>>{app.name, app.subtitle}))
            ++matches;
    }
    // round(100 * matches / n), halves away from zero, exactly.
    const qint64 n = apps.size();
    // One match in 8 apps gives (200 + 8) / 16 = 13, rounding 12.5 up.
    return (200 * matches + n) / (2 * n);
}

qint64 maturity(const QList<AppSummary> &apps, const QDateTime &now) {
    QList<double> ages;
    for (const AppSummary &app : apps) {
        if (app.releaseDate && app.releaseDate->isValid()) {
            // A release after `now` counts as age 0. A missing or invalid date counts as one year.
            const double seconds = std::max<qint64>(app.releaseDate->secsTo(now), 0);
            ages << seconds / secondsPerYear;
        } else {
            ages << 1.0;
        }
    }
    return scale(median(ages), 0.5, 5.0);
}

qint64 breadth(qint64 totalResults) {
    // round(total / 250 * 100) = round(total * 2 / 5), capped at 100.
    const qint64 total = std::clamp<qint64>(totalResults, 0, 250);
    // For 3 results, (12 + 5) / 10 = 1, from 1.2; 250 or more results give 100.
    return std::min<qint64>(100, (4 * total + 5) / 10);
}

qint64 weightedScore(qint64 ratingStrength, qint64 titleMatchShare, qint64 maturity, qint64 breadth) {
    // In hundredths, so that exact halves round away from zero instead of
    // falling to binary error (0.30 + 0.15 * 48 is 7.5, not 7.4999...).
    const qint64 hundredths = 45 * ratingStrength + 30 * titleMatchShare + 15 * maturity + 10 * breadth;
    // Adding 50 rounds halves up, which is correct because every component is at least 0. For 50,
    // 13, 20 and 1 the sum is 2950 hundredths, which gives 30.
    return (hundredths + 50) / 100;
}

DifficultyBreakdown breakdown(const QString &term, const QList<AppSummary> &topApps, qint64 totalResults,
                              const QDateTime &now) {
    // mid keeps whatever exists when there are fewer than ten apps.
    const QList<AppSummary> apps = topApps.mid(0, topCount);
    if (apps.size() < 3)
        return DifficultyBreakdown::unknown();
    DifficultyBreakdown result;
    result.ratingStrength = ratingStrength(apps);
    result.titleMatchShare = titleMatchShare(term, apps);
    result.maturity = maturity(apps, now);
    result.breadth = breadth(totalResults);
    result.score = weightedScore(result.ratingStrength, result.titleMatchShare, result.maturity, result.breadth);
    return result;
}

qint64 score(const QString &term, const QList<AppSummary> &topApps, qint64 totalResults, const QDateTime &now) {
    return breakdown(term, topApps, totalResults, now).score;
}

} // namespace KeywordMetrics::KeywordDifficulty
