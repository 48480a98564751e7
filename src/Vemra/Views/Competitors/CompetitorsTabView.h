#pragma once
// The competitors tab of an app's keyword column: the header (scan, "More",
// competitor filter, inspect, markets; the status line), a divider, and the
// content: the first that applies of "No competitors yet." (pick them),
// "Nothing checked yet." (scan), "No searches for ‘<name>’ yet." (show all
// competitors), the term table, and "You rank for all of them." (turn the gap
// filter off). Rows and rules are CompetitorsTabModel's; the tab opens the
// competitor picker and the listing inspector as window-modal sheets.
//
// The market belongs to the keyword column: setMarketCode() is the column's
// change, marketCodeWritten the header's choice for the column to store.
// forColumn() builds the tab for KeywordColumnView's factory and binds both.
//
// Object names: "competitorsTab", "competitorsTab.empty" (the empty state),
// "competitorTable", and those of the header (CompetitorsHeader.h).
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace Vemra {

class CompetitorListingSheet;
class CompetitorsHeader;
class CompetitorsSheet;
class CompetitorTableView;
class EmptyStateView;
class KeywordColumnView;

class CompetitorsTabView : public QWidget {
    Q_OBJECT
public:
    CompetitorsTabView(CompetitorViewServices services, PersistentID appID, std::optional<QString> marketCode,
                       QWidget *parent = nullptr);

    // The tab as KeywordColumnView's factory builds it, its market bound to the column's filter:
    //   views.competitorsTab = &CompetitorsTabView::forColumn;   // ViewFactories
    static QWidget *forColumn(KeywordColumnView &column);

    CompetitorsTabModel &model() { return *m_model; }
    CompetitorsHeader *header() const { return m_header; }
    CompetitorTableView *table() const { return m_table; }
    // The empty state shown now; null while the table is shown.
    EmptyStateView *emptyState() const { return m_empty; }

    void setMarketCode(const std::optional<QString> &code) { m_model->setMarketCode(code); }

    // The sheets: opened window-modal, deleted when they close.
    void pickCompetitors();
    void inspect(const CompetitorApp &competitor);
    CompetitorsSheet *pickerSheet() const { return m_picker; }
    CompetitorListingSheet *listingSheet() const { return m_listing; }

signals:
    void marketCodeWritten(const std::optional<QString> &code);

private:
    void render();

    CompetitorViewServices m_services;
    CompetitorsTabModel *m_model;
    CompetitorsHeader *m_header;
    CompetitorTableView *m_table;
    QVBoxLayout *m_content;
    EmptyStateView *m_empty = nullptr;
    std::optional<std::pair<CompetitorsContent, QString>> m_emptyShown;
    QPointer<CompetitorsSheet> m_picker;
    QPointer<CompetitorListingSheet> m_listing;
};

} // namespace Vemra
