#pragma once
// How hard it is to rank for a term, from the listings that hold its top search
// results: their ratings, whether their titles name the term, their age, and how
// many results the search has at all.
#include "AppStoreClient/AppSummary.h"
#include "KeywordMetrics/DifficultyBreakdown.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace KeywordMetrics::KeywordDifficulty {

// The breakdown from the first ten of `topApps` (in result order); fewer than
// three apps give DifficultyBreakdown::unknown().
DifficultyBreakdown breakdown(const QString &term, const QList<AppStoreClient::AppSummary> &topApps,
                              qint64 totalResults, const QDateTime &now);
qint64 score(const QString &term, const QList<AppStoreClient::AppSummary> &topApps, qint64 totalResults,
             const QDateTime &now);

// The pieces, exposed for the views that explain a difficulty.
qint64 scale(double value, double low, double high);
double median(QList<double> values);
qint64 ratingStrength(const QList<AppStoreClient::AppSummary> &apps);
qint64 titleMatchShare(const QString &term, const QList<AppStoreClient::AppSummary> &apps);
qint64 maturity(const QList<AppStoreClient::AppSummary> &apps, const QDateTime &now);
qint64 breadth(qint64 totalResults);
// 0.45, 0.30, 0.15 and 0.10 times the components, rounded.
qint64 weightedScore(qint64 ratingStrength, qint64 titleMatchShare, qint64 maturity, qint64 breadth);

} // namespace KeywordMetrics::KeywordDifficulty
