/*
 * Builds views that other areas host. One is the research tab, wired in both directions to its
 * keyword column; the other is a top apps card, which is updated in place when one already exists.
 */
#include "Vemra/Views/Research/ResearchViews.h"

#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Research/ResearchTabView.h"
#include "Vemra/Views/Research/TopAppsCard.h"

namespace Vemra::ResearchViews {

QWidget *researchTab(KeywordColumnView &column) {
    // Without an app, the sort is read under adamID 0.
    const PerAppPreferences preferences;
    const qint64 adamID = column.app() ? column.app()->adamID : 0;
    auto *tab = new ResearchTabView(column.environment(), column.views(), column.appID(), column.filter(),
                                    column.selectedSuggestionID(),
                                    ResearchTabView::storedSortOrder(preferences, adamID),
                                    column.searchFocusToken(), preferences);
    // The tab's edits reach the column through signals, and the column's changes come back through
    // setters that emit nothing, so neither side loops.
    QObject::connect(tab, &ResearchTabView::filterEdited, &column, &KeywordColumnView::setFilter);
    QObject::connect(&column, &KeywordColumnView::filterChanged, tab, &ResearchTabView::setFilter);
    QObject::connect(tab, &ResearchTabView::selectionWritten, &column, &KeywordColumnView::setSelectedSuggestionID);
    QObject::connect(&column, &KeywordColumnView::selectedSuggestionChanged, tab, &ResearchTabView::setSelection);
    QObject::connect(&column, &KeywordColumnView::searchFocusTokenChanged, tab,
                     &ResearchTabView::setSearchFocusToken);
    QObject::connect(tab, &ResearchTabView::openDetail, &column, &KeywordColumnView::openSuggestionDetail);
    QObject::connect(tab, &ResearchTabView::showTracked, &column,
                     [&column](const QString &term, const QString &code) { column.show(term, code); });
    return tab;
}

QWidget *topAppsCard(QWidget *existing, const std::vector<TopAppEntry> &entries, qint64 ownAdamID,
                     std::optional<QDateTime> fetchedAt, std::shared_ptr<Platform::Clock> clock) {
    // An existing TopAppsCard gets the new content and keeps the clock it was made with. Anything
    // else, including null, gets a new card.
    if (auto *card = qobject_cast<TopAppsCard *>(existing)) {
        card->setContent(entries, ownAdamID, std::move(fetchedAt));
        return card;
    }
    return new TopAppsCard(entries, ownAdamID, std::move(fetchedAt), std::move(clock));
}

} // namespace Vemra::ResearchViews
