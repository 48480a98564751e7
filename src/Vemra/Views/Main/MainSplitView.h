#pragma once
// The main window below its banners: a QSplitter of the sidebar (the user's
// apps; at least 200 wide, 240 at first, no maximum) and the detail area,
// which holds the middle column (at least 560 wide, every point left) and,
// while the detail is shown, a divider and the 420-wide detail column at its
// right-hand edge. Opening the detail widens the window as far as the columns
// need, but never past the screen's available width: where the screen has no
// more room the middle column gives way down to its minimum, then the detail
// column narrows under 420. The detail column slides in from the right while it fades
// in, and out the same way, with the standard motion (reduce motion: a 0.18-s
// ease-in-out).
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
// Object names: "mainSplit", "mainSplit.detailArea", "mainSplit.content",
// "mainSplit.divider", "mainSplit.detailHost", "mainDetail",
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

class QAbstractAnimation;
class QGraphicsOpacityEffect;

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyProgress(qreal progress);
    // The detail column's width when fully in: 420, or what the screen leaves.
    int detailColumnWidth() const;

    QWidget *m_sidebar;
    QWidget *m_area;
    QWidget *m_contentHost;
    QPointer<QWidget> m_content;
    QWidget *m_divider;
    QWidget *m_detailHost;
    MainDetailColumn *m_detail;
    QGraphicsOpacityEffect *m_opacity;
    QPointer<QAbstractAnimation> m_animation;
    bool m_showsDetail = false;
    bool m_placedSidebar = false;
    qreal m_progress = 0;
};

} // namespace Vemra
