#pragma once
// One discovered term: its sources, the best autocomplete rank at which it was
// offered, its score and whether it looks like a brand. Equal when all five
// fields are equal.
#include "KeywordDiscovery/CandidateSource.h"

#include <QString>

#include <optional>

namespace KeywordDiscovery {

struct KeywordCandidate {
    QString term;
    CandidateSources sources;
    std::optional<qint64> autocompleteRank;
    double score = 0;
    bool isBrandLike = false;

    friend bool operator==(const KeywordCandidate &, const KeywordCandidate &) = default;
};

} // namespace KeywordDiscovery
