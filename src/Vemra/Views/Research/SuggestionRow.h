#pragma once
// One keyword suggestion as the research views show it: a snapshot of the
// suggestion's values plus a few values computed from other stored data (the
// storefront's flag and country name, the first stored top apps, the
// competitor evidence). The research tab builds one per shown suggestion
// (ResearchRows), the keyword filter tests it, the research sort orders it and
// the research table draws it.
//
// Invariants kept by the builder: opportunity is present only with popularity
// and difficulty; topApps holds at most 3 icons.
//
// Sort keys: every comparator over rows names one of the keys below
// (SuggestionSortKey, in SuggestionSort.h); the table's columns and the sort
// fields build their comparators on the very same keys, so a header click maps
// back to a sort field.
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include "KeywordDiscovery/CandidateSource.h"

#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace Vemra {

struct SuggestionRow {
    PersistentID id = 0;                                 // the KeywordSuggestion's id; the row's identity
    QString term;                                        // as stored (normal form)
    QString flag;                                        // flag emoji of the row's storefront
    QString storefrontCode;                              // as stored
    QString storefrontName;                              // country name of the storefront
    QList<KeywordDiscovery::CandidateSource> sources;    // display order; may be empty
    std::optional<qint64> popularity;                    // 5–100, absent until measured
    std::optional<qint64> difficulty;                    // 0–100, absent until measured
    std::optional<qint64> opportunity;                   // 0–100, only with popularity and difficulty
    std::optional<qint64> position;                      // the app's position; absent when unranked or never checked
    QString positionLabel;                               // "—" never checked, else "#7" or "250+"
    bool isAnalyzed = false;                             // the position has been checked at least once
    bool isBrandLike = false;
    qint64 wordCount = 0;                                // non-empty pieces between blanks
    double score = 0;                                    // discovery score
    bool isFromSearch = false;                           // raw source "search"
    bool isCombination = false;                          // raw source "combination"
    QList<TopAppIcon> topApps;                           // at most 3
    std::optional<TopAppsIndex::RivalEvidence> rivals;   // absent when no evidence is stored

    // "—" without evidence, else "<count>/<total>" ("2/5").
    QString rivalsLabel() const;
    // The Rivals column's tooltip.
    QString rivalsHelp() const;

    // Sort keys.
    static constexpr qint64 unrankedOrder = std::numeric_limits<qint64>::max();
    qint64 popularityOrder() const { return popularity.value_or(-1); }
    qint64 difficultyOrder() const { return difficulty.value_or(-1); }
    qint64 opportunityOrder() const { return opportunity.value_or(-1); }
    qint64 rankOrder() const { return position.value_or(unrankedOrder); }
    qint64 rivalsOrder() const;
    double scoreOrder() const { return score; }
    // 0 from a search; else by the first source: title 1, autocomplete 2,
    // competitorTitle 3, description 4; without sources 5 for a combination, else 6.
    qint64 sourceOrder() const;

    // All nineteen fields, in order.
    bool operator==(const SuggestionRow &) const = default;
};

} // namespace Vemra
