#pragma once
// The strip at the top of the competitors tab. First line: "Scan in <CODE>"
// (primary, "binoculars"), the "More" menu ("Competitors & category…", the
// "Inspect competitor listing" submenu, "Only searches you miss", "Where this
// comes from…"), the competitor filter, "Inspect Listing" for the chosen
// competitor, and at the trailing end the market switcher. Second line: the
// scan's progress with "Cancel", else the scanner's last problem, else the
// summary of the rows (CompetitorsHeaderRules). 16 px at the sides, 8 above,
// 4 between the lines.
//
// The header reads the tab's model and writes its filters; its three actions
// (scan, pick competitors, inspect a competitor) are the tab's. The "More"
// menu is built once and updated in place on every change (it may be open).
//
// Object names: "competitorsHeader", "competitorsHeader.scan", ".more",
// ".switcher" (CompetitorSwitcher), ".inspect", ".markets" (MarketSwitcher),
// ".status", ".progress", ".cancel", "competitorsHeader.explanation" (the popover).
#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Views/Components/MenuButton.h"
#include "Vemra/Views/Components/Popover.h"
#include "Vemra/Views/Components/StyledButton.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace Vemra {

class CompetitorsTabModel;
class LinearProgress;
class MarketSwitcher;
class TextLabel;

// The competitor filter, drawn like the header's other menu buttons: the
// choice's name with a chevron. Its menu: "All competitors" (no id), a
// divider, then one entry per competitor by name, a check on the choice; it
// is built once and its entries updated in place (it may be open). The help
// "Filter searches by a specific competitor".
class CompetitorSwitcher : public MenuButton {
    Q_OBJECT
public:
    CompetitorSwitcher(std::optional<qint64> selection, const std::vector<CompetitorApp> &competitors,
                       QWidget *parent = nullptr);
    std::optional<qint64> selection() const { return m_selection; }
    // The caller's change: no selectionWritten. A selection that names none of
    // the competitors is "All competitors".
    void set(std::optional<qint64> selection, const std::vector<CompetitorApp> &competitors);

signals:
    void selectionWritten(const std::optional<qint64> &id);

private:
    void choose(std::optional<qint64> id);
    void showSelection();

    QMenu *m_menu;
    QAction *m_all;
    QAction *m_divider;
    std::optional<qint64> m_selection;
};

class CompetitorsHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> scan;
        std::function<void()> pickCompetitors;
        std::function<void(const CompetitorApp &)> inspectCompetitor;
    };

    CompetitorsHeader(CompetitorsTabModel &model, Actions actions, QWidget *parent = nullptr);

    StyledButton *scanButton() const { return m_scan; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_menu; }
    CompetitorSwitcher *competitorSwitcher() const { return m_switcher; }
    MarketSwitcher *marketSwitcher() const { return m_markets; }
    QString statusText() const;
    QAbstractButton *cancelButton() const { return m_cancel; }
    // The explanation popover; null until it was first opened.
    QWidget *explanation() const { return m_explanation; }
    void showExplanation();

    // The popover's texts.
    static QString explanationTitle();
    static QString explanationText();

private:
    void render();
    void updateMenu();

    CompetitorsTabModel &m_model;
    Actions m_actions;
    StyledButton *m_scan;
    QToolButton *m_more;
    QMenu *m_menu;
    QMenu *m_inspectMenu;
    QAction *m_gaps;
    CompetitorSwitcher *m_switcher;
    StyledButton *m_inspect;
    MarketSwitcher *m_markets;
    QWidget *m_progressLine;
    LinearProgress *m_progress;
    TextLabel *m_progressText;
    StyledButton *m_cancel;
    TextLabel *m_status;
    Popover *m_explanation = nullptr;
};

} // namespace Vemra
