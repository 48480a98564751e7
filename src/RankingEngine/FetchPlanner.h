#pragma once
// Turns the keywords of a run into the distinct App Store searches to make:
// one job per (normal-form term, lower-case storefront code), in first-seen order.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace RankingEngine {

// One App Store search. Built as given; FetchPlanner is the place that normalises.
// Equality and hashing follow canonical equivalence of the two texts.
struct FetchJob {
    QString term;
    QString storefrontCode;

    FetchJob(QString term, QString storefrontCode)
        : term(std::move(term)), storefrontCode(std::move(storefrontCode)) {}

    friend bool operator==(const FetchJob &a, const FetchJob &b);
};

size_t qHash(const FetchJob &job, size_t seed = 0);

namespace FetchPlanner {

// The job of one keyword: its term in normal form and its code lower-cased (no trimming).
FetchJob job(const QString &term, const QString &storefrontCode);

// The distinct jobs of (term, storefront code) pairs, in the order each was
// first seen. Terms that normalise to the empty text are kept.
QList<FetchJob> uniqueJobs(const QList<QPair<QString, QString>> &pairs);

} // namespace FetchPlanner

} // namespace RankingEngine

template <>
struct std::hash<RankingEngine::FetchJob> {
    size_t operator()(const RankingEngine::FetchJob &job) const { return RankingEngine::qHash(job); }
};
