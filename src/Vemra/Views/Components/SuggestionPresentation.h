#pragma once
// How the origin of a keyword suggestion is shown everywhere (research table,
// suggestion detail, suggested-keywords sheet, onboarding, the filter bar):
// the display order of its candidate sources, their long and short labels, the
// explanation sentence, the autocomplete caption, the one badge that stands for
// it in a table, and the label of an opportunity band. Pure functions; every
// text is translated when the function is called.
//
// Display order: title, autocomplete, competitorTitle, description (not the
// declaration order of CandidateSource).
//
//   source           long label        short label   badge tone
//   title            "Title"           "Title"       accent
//   autocomplete     "Popular search"  "Popular"     success
//   competitorTitle  "Competitors"     "Competitor"  neutral
//   description      "Description"     "Description" neutral
//
// Two origins are no candidate source; callers read them from the stored raw
// source names: isFromSearch ("search": the user searched for the term) and
// isCombination ("combination": the user's term joined with a word the app
// already uses).
#include "Vemra/Views/Components/Badges.h"

#include "KeywordDiscovery/CandidateSource.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

namespace SuggestionPresentation {

using KeywordDiscovery::CandidateSource;

inline constexpr std::array<CandidateSource, 4> displayOrder = {
    CandidateSource::title, CandidateSource::autocomplete, CandidateSource::competitorTitle,
    CandidateSource::description};

// A badge text with its tone.
struct Badge {
    QString text;
    PillBadge::Tone tone;
    bool operator==(const Badge &) const = default;
};

// The sources of the set, each once, in display order.
QList<CandidateSource> orderedSources(const KeywordDiscovery::CandidateSources &sources);
// The long label ("Popular search").
QString sourceLabel(CandidateSource source);
// The short label of table badges ("Popular").
QString shortSourceLabel(CandidateSource source);
PillBadge::Tone badgeTone(CandidateSource source);

// "#<rank> suggestion"; nothing without a rank. The rank is shown as stored.
std::optional<QString> autocompleteCaption(std::optional<qint64> rank);

// "You searched for this" (from a search), the long label of every source in
// the given order, then "Your term combined with a word your app already uses"
// (a combination), joined with ", "; empty when there is no part.
QString sourcesExplanation(const QList<CandidateSource> &sources, bool isFromSearch, bool isCombination);

// The one badge of a table row, first rule that applies: "Search" (neutral)
// from a search; the short label and tone of the first source; "Idea"
// (neutral) for a combination; else none. Pass the sources in display order.
std::optional<Badge> primaryBadge(const QList<CandidateSource> &sources, bool isFromSearch, bool isCombination);

} // namespace SuggestionPresentation

// The label of an opportunity score's band: "Low" below 25, "Fair" 25–49,
// "Good" 50–74, "Strong" from 75 (values outside 0–100 fall into the outer
// bands); nothing without a score.
std::optional<QString> scoreBandLabel(std::optional<qint64> score);

} // namespace Vemra
