#pragma once
// The main window below its banners: a QSplitter of the sidebar (the user's
// apps; at least 200 wide, 240 at first, no maximum) and the detail area,
// which holds the middle column (at least 560 wide, every point left) and,
// while the detail is shown, a divider and the 420-wide detail column at its
// right-hand edge. The detail column slides in from the right while it fades
// in, and out the same way, with the standard motion (reduce motion: a 0.18-s
// ease-in-out).
//
// Room: opening the detail widens the window as far as the columns need, but
// never past the screen's available width. Where the screen (or the window,
// when it is wider) has no room for every column at its minimum, the detail
// narrows down to 360, then the sidebar collapses (the toolbar's sidebar
// button brings it back, and so does more room), then the middle column
// scrolls sideways inside its scroll area (sideways only: the area is never
// shorter than the column's minimum, so the window is not either, and the
// column's tables keep their own vertical bars); no column is laid out under
// its minimum and the detail never becomes a sliver. A choice made with the
// toolbar holds until the room changes enough to decide otherwise; the detail
// opening or closing changes no room.
//
// MainDetailColumn shows the suggestion's detail when a suggestion is given,
// else the keyword's detail, else only Base. Both are stateless: MainView
// tells them what to show by id; they read the records themselves.
//
// The suggestion detail belongs to the research views: it is built by the
// column's suggestionDetail factory (ViewFactories); without one a selected
// suggestion shows Base. The keyword detail gets the same factories (its top
// apps card).
//
// Object names: "mainSplit", "mainSplit.detailArea", "mainSplit.contentScroll",
// "mainSplit.content", "mainSplit.divider", "mainSplit.detailHost", "mainDetail",
// "mainDetail.empty".
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Views/Components/ViewFactories.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QSplitter>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QScrollArea;

namespace Vemra {

class MainDetailColumn : public QWidget {
    Q_OBJECT
public:
    using SuggestionAction = std::function<void(PersistentID suggestionID)>;

    MainDetailColumn(const VemraEnvironment &environment, const ViewFactories &views, SuggestionAction track,
                     SuggestionAction analyze, std::function<void()> close, std::shared_ptr<Platform::Clock> clock,
                     QWidget *parent = nullptr);

    // First match wins: the suggestion, the keyword, nothing (Base).
    void showDetail(std::optional<PersistentID> suggestionID, std::optional<PersistentID> keywordID);

    enum class Shown { nothing, suggestion, keyword };
    Shown shown() const { return m_shown; }
    PersistentID shownID() const { return m_shownID; }
    QWidget *content() const { return m_content; }

private:
    VemraEnvironment m_environment;
    ViewFactories m_views;
    SuggestionAction m_track;
    SuggestionAction m_analyze;
    std::function<void()> m_close;
    std::shared_ptr<Platform::Clock> m_clock;
    Shown m_shown = Shown::nothing;
    PersistentID m_shownID = 0;
    bool m_built = false;
    QPointer<QWidget> m_content;
};

class MainSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 240;
    static constexpr int contentMinimumWidth = 560;
    static constexpr int detailWidth = 420;
    // Narrower than this a detail column is no use: the other columns give way first.
    static constexpr int detailMinimumWidth = 360;

    // How the columns share `room` (the width the split may take): whether
    // the sidebar shows (the user's choice, else whether it fits beside the
    // middle column at its minimum and the detail at its least), the detail
    // column's width when fully in, and the least width of the middle
    // column's scroll area (under `contentLeast`, the least width of the
    // column's content and never under 560, the column scrolls sideways).
    struct Columns {
        bool sidebar = true;
        int detail = detailWidth;
        int content = contentMinimumWidth;
        bool operator==(const Columns &) const = default;
    };
    static Columns columnsFor(int room, bool showsDetail, std::optional<bool> sidebarChoice = std::nullopt,
                              int contentLeast = contentMinimumWidth);

    // Takes `sidebar` and `detail`.
    MainSplitView(QWidget *sidebar, MainDetailColumn *detail, QWidget *parent = nullptr);

    // Replaces the middle column (the old one is deleted).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    QWidget *sidebar() const { return m_sidebar; }
    MainDetailColumn *detailColumn() const { return m_detail; }

    // `animated`: the column slides and fades with the standard motion.
    void setShowsDetail(bool shows, bool animated = true);
    bool showsDetail() const { return m_showsDetail; }
    // The width the detail host has now (0 … 420 while it moves).
    int detailHostWidth() const;
    qreal detailOpacity() const;

    // Whether the sidebar shows now.
    bool showsSidebar() const { return !m_sidebar->isHidden(); }
    // The user's choice (the toolbar's sidebar button).
    void setShowsSidebar(bool shows);

signals:
    void sidebarShownChanged(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyProgress(qreal progress);
    // Shares the room among the columns anew (after a change of the room, the
    // detail, the user's choice or the detail's progress).
    void arrange();
    // The width the split may take: what it has, or more where the window may
    // still grow on its screen.
    int room() const;
    // The middle column's minimum height, as far as the screen allows.
    void fitHeight();
    void followScreen();

    QWidget *m_sidebar;
    QWidget *m_area;
    QScrollArea *m_contentScroll;
    QWidget *m_contentHost;
    QPointer<QWidget> m_content;
    QWidget *m_divider;
    QWidget *m_detailHost;
    MainDetailColumn *m_detail;
    QGraphicsOpacityEffect *m_opacity;
    QPointer<QAbstractAnimation> m_animation;
    QPointer<QWidget> m_window;   // the window whose height is watched
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_geometryConnection;
    bool m_showsDetail = false;
    bool m_placedSidebar = false;
    bool m_arranging = false;
    qreal m_progress = 0;
    int m_sidebarWidth = sidebarIdealWidth;
    // The user's choice of sidebar, kept while the room's own answers (whether
    // the sidebar fits without the detail, and with it) stay the same.
    std::optional<bool> m_sidebarChoice;
    std::pair<bool, bool> m_sidebarFits{true, true};
};

} // namespace Vemra
