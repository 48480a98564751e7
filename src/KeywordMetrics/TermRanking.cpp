/*
 * Hashes a ranking from the same four fields that its defaulted equality compares.
 */
#include "KeywordMetrics/TermRanking.h"

namespace KeywordMetrics {

size_t qHash(const TermRanking &ranking, size_t seed) {
    return qHashMulti(seed, ranking.term, ranking.storefrontCode, ranking.fetchedAt, ranking.rankedIDs);
}

} // namespace KeywordMetrics
