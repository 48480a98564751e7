#pragma once
// One stored search result list of a term in a storefront: the App Store ids in
// result order (the id at index i holds position i + 1).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace KeywordMetrics {

struct TermRanking {
    QString term;
    QString storefrontCode;
    QDateTime fetchedAt;
    QList<qint64> rankedIDs;

    qsizetype depth() const { return rankedIDs.size(); }

    friend bool operator==(const TermRanking &, const TermRanking &) = default;
};

size_t qHash(const TermRanking &ranking, size_t seed = 0);

} // namespace KeywordMetrics

template <>
struct std::hash<KeywordMetrics::TermRanking> {
    size_t operator()(const KeywordMetrics::TermRanking &ranking) const noexcept {
        return KeywordMetrics::qHash(ranking);
    }
};
