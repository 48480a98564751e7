#pragma once
// How worthwhile a keyword is for the user's app: popularity times headroom
// (100 minus difficulty), weighted by where the app already ranks, in four bands.
#include <QString>

#include <array>
#include <optional>

namespace KeywordMetrics::OpportunityScore {

enum class Band { low, fair, good, strong };

inline constexpr std::array<Band, 4> allBands{Band::low, Band::fair, Band::good, Band::strong};

QString rawValue(Band band);
// Exact match of one of the four raw values only.
std::optional<Band> bandFromRawValue(const QString &raw);
QString label(Band band);

// Opportunity 0-100. `position` is the app's own 1-based rank, absent when unranked.
int score(int popularity, int difficulty, std::optional<int> position);
Band band(int score);
QString label(int score);

} // namespace KeywordMetrics::OpportunityScore
