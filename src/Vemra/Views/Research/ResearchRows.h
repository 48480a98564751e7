#pragma once
// Everything the research tab derives from the store on each evaluation, as
// one pure function over the app, its suggestions and keywords and the stored
// top-app lists (nothing is cached or written):
//
//   tab market      the filter's market when set and known, else the app's
//                   primary market; every one-market action uses it
//   rows            one SuggestionRow per suggestion, in the app's order, of
//                   those in one of the app's markets, neither dismissed nor
//                   tracked ("<code>|<term>" of any keyword, paused ones
//                   included), stale ones only while the filter is active
//   shown           the rows the filter passes, sorted (SuggestionSort)
//   hidden          KeywordFilter::hiddenCounts over all rows
//   unresearched    the app's markets without any suggestion (any state)
//   unanalyzed      suggestions of the tab market, neither dismissed nor
//                   stale, never checked (tracked ones count): what
//                   "Analyze Top" would measure
//   typedTerm       the normalised filter text (3+ characters) unless a
//                   not-dismissed suggestion of the tab market carries it
//                   (letter case ignored)
//   emptyState      only when nothing is shown: nothingAnywhere without rows,
//                   marketNotResearched, filterHidesEverything for a text under
//                   3 characters, else termNotFound with the normalised text
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Research/ResearchEmptyState.h"
#include "Vemra/Views/Research/SuggestionRow.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/Storefront.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace Vemra {

struct ResearchRows {
    AppStoreClient::Storefront market;   // the tab market
    std::vector<SuggestionRow> rows;
    std::vector<SuggestionRow> shown;
    std::pair<int, int> hidden{0, 0};   // (brand-like, other filters)
    QSet<QString> unresearchedMarkets;
    int unanalyzedCount = 0;
    std::optional<QString> typedTerm;
    bool isMarketUnresearched = false;
    std::optional<ResearchEmptyStateKind> emptyState;   // only when shown is empty

    struct Input {
        const TrackedApp &app;
        const std::vector<KeywordSuggestion> &suggestions;   // the app's, in store order
        const std::vector<Keyword> &keywords;                // the app's
        const std::vector<TermTopApps> &topAppLists;         // every stored list
        const KeywordFilter &filter;
        const SuggestionSortOrder &sortOrder;
    };
    static ResearchRows build(const Input &input);

    // The row of one suggestion: none when it is in none of the app's markets,
    // dismissed or tracked. A stale suggestion has its row; the filter decides
    // whether it counts.
    class RowMaker {
    public:
        RowMaker(const TrackedApp &app, const TopAppsIndex &index);
        std::optional<SuggestionRow> row(const KeywordSuggestion &suggestion, bool isTracked) const;

    private:
        struct MarketFacts {
            QString flag;
            QString name;
        };
        QSet<QString> m_markets;
        const TopAppsIndex &m_index;
        mutable QHash<QString, MarketFacts> m_facts;   // a market's facts are the same for each of its rows
    };

    // One of the app's suggestions (in store order) with its row (null: none).
    struct Item {
        const KeywordSuggestion *suggestion;
        const SuggestionRow *row;
    };
    // Everything else, from the app's suggestions and their rows: what build() does after the rows.
    static ResearchRows assemble(const TrackedApp &app, const std::vector<Item> &items, const KeywordFilter &filter,
                                 const SuggestionSortOrder &sortOrder);

    // Whether a normalised filter text is long enough to be looked up as a
    // term: 3 characters or more, counted as the user sees them (grapheme clusters).
    static bool isTypedTerm(const QString &normalizedText);
    // The market on screen for a filter.
    static AppStoreClient::Storefront tabMarket(const TrackedApp &app, const KeywordFilter &filter);
    // "<storefront code>|<term>" of a keyword, as stored.
    static QString trackingKey(const Keyword &keyword);
    // The storefront of a code: the table's, else one with the lower-cased
    // code, no storefront id and the locale "en-<code>".
    static AppStoreClient::Storefront storefront(const QString &code);
    // The records behind rows: the suggestions whose ids the rows carry, in store order.
    static std::vector<KeywordSuggestion> suggestionsFor(const std::vector<SuggestionRow> &rows,
                                                         const std::vector<KeywordSuggestion> &suggestions);
};

} // namespace Vemra
