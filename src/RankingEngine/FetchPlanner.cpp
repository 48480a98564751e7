/*
 * Builds deduplicated App Store search jobs. job() normalises the term and lower-cases the
 * storefront code. uniqueJobs() keeps the first of each set of equal jobs, where equality and
 * hashing both use canonical (NFC) forms.
 */
#include "RankingEngine/FetchPlanner.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QSet>

namespace RankingEngine {

bool operator==(const FetchJob &a, const FetchJob &b)
{
    // A precomposed "é" and "e" with a combining accent compare equal.
    return Platform::Text::canonicallyEqual(a.term, b.term)
           && Platform::Text::canonicallyEqual(a.storefrontCode, b.storefrontCode);
}

size_t qHash(const FetchJob &job, size_t seed)
{
    // Hashes the same canonical forms that operator== compares, so equal jobs land in the same
    // QSet bucket.
    return qHashMulti(seed, Platform::Text::canonical(job.term), Platform::Text::canonical(job.storefrontCode));
}

namespace FetchPlanner {

FetchJob job(const QString &term, const QString &storefrontCode)
{
    // Example: ("Photo  Editor", "US") becomes ("photo editor", "us").
    return FetchJob(KeywordNormalizer::normalize(term), Platform::Text::lowercasedFull(storefrontCode));
}

QList<FetchJob> uniqueJobs(const QList<QPair<QString, QString>> &pairs)
{
    QList<FetchJob> result;
    QSet<FetchJob> taken;
    for (const auto &[term, storefrontCode] : pairs) {
        FetchJob candidate = job(term, storefrontCode);
        // Later duplicates are skipped, so the input order sets the result order.
        if (taken.contains(candidate))
            continue;
        taken.insert(candidate);
        result.append(std::move(candidate));
    }
    return result;
}

} // namespace FetchPlanner

} // namespace RankingEngine
