#include "Vemra/Views/Main/MainSplitView.h"

#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Motion.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace Vemra {

namespace {

// Keeps its one child at the full width of the detail column whatever its own
// width, so a narrowing host clips the column instead of squeezing it.
class DetailHost : public QWidget {
public:
    explicit DetailHost(QWidget *parent = nullptr) : QWidget(parent) {}
    // The width of the column when fully in.
    int columnWidth = MainSplitView::detailWidth;
    void place() {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(0, 0, columnWidth, height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }
};

// The middle column's scroll area: it scrolls sideways, where the room runs
// out. It is never shorter than the column's minimum (and the sideways bar
// under it), so the window never gets shorter than the column and the
// column's tables keep their own vertical bars: one bar per direction. Only a
// screen too short for the column's minimum makes the column scroll
// vertically: the window never grows past its screen.
// The middle column itself: never narrower than the column's minimum, nor
// than what its content needs (a table whose narrowest columns take more).
// Under that the scroll area around it scrolls sideways; nothing inside is
// squeezed or clipped.
class ContentHost : public QWidget {
public:
    QSize minimumSizeHint() const override {
        const QSize hint = QWidget::minimumSizeHint();
        return {std::max(hint.width(), int(MainSplitView::contentMinimumWidth)), hint.height()};
    }
    // Told when the least width moved (a market came, a tab changed).
    std::function<void()> leastWidthChanged;

protected:
    bool event(QEvent *event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            const int least = minimumSizeHint().width();
            if (least != m_least) {
                m_least = least;
                if (leastWidthChanged)
                    leastWidthChanged();
            }
        }
        return handled;
    }

private:
    int m_least = MainSplitView::contentMinimumWidth;
};

class SidewaysScrollArea : public QScrollArea {
public:
    SidewaysScrollArea() {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    QSize minimumSizeHint() const override {
        const QWidget *column = widget();
        const int columnHeight = column ? column->minimumSizeHint().expandedTo(column->minimumSize()).height() : 0;
        return {minimumWidth(), std::min(columnHeight + horizontalScrollBar()->sizeHint().height(), m_mostHeight)};
    }
    // The most the area may ask for: the height the screen leaves it.
    void setMostHeight(int height) {
        if (height == m_mostHeight)
            return;
        m_mostHeight = height;
        updateGeometry();
    }

protected:
    // The column's minimum moved (a banner came, a tab changed): so does ours.
    bool viewportEvent(QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::event(event);
    }

private:
    int m_mostHeight = QWIDGETSIZE_MAX;
};

} // namespace

// --- MainDetailColumn -------------------------------------------------------------------

MainDetailColumn::MainDetailColumn(const VemraEnvironment &environment, const ViewFactories &views,
                                   SuggestionAction track, SuggestionAction analyze, std::function<void()> close,
                                   std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_views(views), m_track(std::move(track)),
      m_analyze(std::move(analyze)), m_close(std::move(close)), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("mainDetail"));
    fillWithBase(this);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    showDetail(std::nullopt, std::nullopt);
}

void MainDetailColumn::showDetail(std::optional<PersistentID> suggestionID, std::optional<PersistentID> keywordID) {
    Shown shown = Shown::nothing;
    PersistentID id = 0;
    if (suggestionID) {
        shown = Shown::suggestion;
        id = *suggestionID;
    } else if (keywordID) {
        shown = Shown::keyword;
        id = *keywordID;
    }
    if (m_built && shown == m_shown && id == m_shownID)
        return;
    m_built = true;
    m_shown = shown;
    m_shownID = id;
    delete m_content;

    QWidget *content = nullptr;
    const auto close = [this] { if (m_close) m_close(); };
    if (shown == Shown::suggestion && m_views.suggestionDetail) {
        content = m_views.suggestionDetail(
            m_environment, id, [this, id] { if (m_track) m_track(id); },
            [this, id] { if (m_analyze) m_analyze(id); }, close, m_clock);
    } else if (shown == Shown::keyword) {
        content = new KeywordDetailView(m_environment, m_views, id, close, m_clock);
    }
    if (!content) {
        // Nothing to show: only the column's Base.
        content = new QWidget;
        content->setObjectName(QStringLiteral("mainDetail.empty"));
    }
    m_content = content;
    layout()->addWidget(content);
}

// --- MainSplitView ------------------------------------------------------------------------

namespace {
// The splitter's handle and the divider before the detail.
constexpr int hairline = 1;
// The room of a split whose window is not on screen yet: every column fits.
constexpr int unboundedRoom = 1 << 20;
} // namespace

MainSplitView::Columns MainSplitView::columnsFor(int room, bool showsDetail, std::optional<bool> sidebarChoice,
                                                int contentLeast) {
    const int sidebarPart = sidebarMinimumWidth + hairline;
    const int detailLeast = showsDetail ? hairline + detailMinimumWidth : 0;
    Columns columns;
    columns.sidebar = sidebarChoice.value_or(room >= sidebarPart + contentLeast + detailLeast);
    const int left = columns.sidebar ? sidebarPart : 0;
    columns.detail = std::clamp(room - left - contentLeast - hairline, int(detailMinimumWidth), int(detailWidth));
    columns.content = std::clamp(room - left - (showsDetail ? hairline + columns.detail : 0), 0, contentLeast);
    return columns;
}

MainSplitView::MainSplitView(QWidget *sidebar, MainDetailColumn *detail, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_sidebar(sidebar), m_detail(detail) {
    setObjectName(QStringLiteral("mainSplit"));
    setChildrenCollapsible(false);
    setHandleWidth(hairline);

    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    addWidget(m_sidebar);

    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("mainSplit.detailArea"));
    auto *row = new QHBoxLayout(m_area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The middle column keeps its minimum inside a scroll area that may be
    // narrower: where the room runs out, the column scrolls sideways.
    m_contentScroll = new SidewaysScrollArea;
    m_contentScroll->setObjectName(QStringLiteral("mainSplit.contentScroll"));
    m_contentScroll->setFrameShape(QFrame::NoFrame);
    m_contentScroll->setFocusPolicy(Qt::NoFocus);
    m_contentScroll->setWidgetResizable(true);
    m_contentScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_contentScroll->setMinimumWidth(contentMinimumWidth);
    fillWithBase(m_contentScroll->viewport());
    auto *contentHost = new ContentHost;
    // The columns are shared anew when what the middle column needs changes;
    // queued, as the host is in the middle of its own layout then.
    contentHost->leastWidthChanged = [this] { QMetaObject::invokeMethod(this, [this] { arrange(); }, Qt::QueuedConnection); };
    m_contentHost = contentHost;
    m_contentHost->setObjectName(QStringLiteral("mainSplit.content"));
    m_contentHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *contentStack = new QVBoxLayout(m_contentHost);
    contentStack->setContentsMargins(0, 0, 0, 0);
    contentStack->setSpacing(0);
    m_contentScroll->setWidget(m_contentHost);
    row->addWidget(m_contentScroll, 1);

    m_divider = new Divider;
    m_divider->setObjectName(QStringLiteral("mainSplit.divider"));
    m_divider->setFixedWidth(hairline);
    m_divider->setMinimumHeight(0);   // a hairline across the width by default: here a vertical one
    m_divider->setMaximumHeight(QWIDGETSIZE_MAX);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(m_divider);

    auto *host = new DetailHost;
    m_detailHost = host;
    m_detailHost->setObjectName(QStringLiteral("mainSplit.detailHost"));
    m_detailHost->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_detail->setParent(m_detailHost);
    m_opacity = new QGraphicsOpacityEffect(m_detailHost);
    m_detailHost->setGraphicsEffect(m_opacity);
    row->addWidget(m_detailHost);

    addWidget(m_area);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    applyProgress(0);
}

void MainSplitView::setContent(QWidget *content) {
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_contentHost->layout()->addWidget(content);
}

void MainSplitView::setShowsDetail(bool shows, bool animated) {
    if (shows == m_showsDetail)
        return;
    m_showsDetail = shows;
    if (m_animation)
        m_animation->stop();
    const qreal target = shows ? 1.0 : 0.0;
    if (!animated || !isVisible()) {
        applyProgress(target);
        return;
    }
    arrange();   // the other columns make room (or take it back) at once
    // The motion is built now, so a change of reduce motion applies to the next toggle.
    m_animation = animate(this, m_progress, target, standardMotion(), [this](qreal value) { applyProgress(value); });
}

void MainSplitView::setShowsSidebar(bool shows) {
    m_sidebarChoice = shows;
    arrange();
}

void MainSplitView::applyProgress(qreal progress) {
    m_progress = progress;
    arrange();
}

void MainSplitView::arrange() {
    if (m_arranging)
        return;
    m_arranging = true;
    const int room = this->room();
    const int least = m_contentHost->minimumSizeHint().width();
    // The user's choice holds while the room gives the same answers as when it
    // was made, with the detail and without: the detail coming and going
    // changes no room. A window not on screen yet has no room to judge.
    if (window()->isVisible()) {
        const std::pair fits{columnsFor(room, false, std::nullopt, least).sidebar,
                             columnsFor(room, true, std::nullopt, least).sidebar};
        if (fits != m_sidebarFits) {
            m_sidebarFits = fits;
            m_sidebarChoice.reset();
        }
    }
    const Columns columns = columnsFor(room, m_showsDetail, m_sidebarChoice, least);

    if (columns.sidebar != showsSidebar()) {
        if (columns.sidebar) {
            m_sidebar->show();
            setSizes({m_sidebarWidth, std::max(0, width() - m_sidebarWidth - handleWidth())});
        } else {
            if (m_placedSidebar && m_sidebar->width() > 0)
                m_sidebarWidth = std::max(m_sidebar->width(), int(sidebarMinimumWidth));
            m_sidebar->hide();
        }
        emit sidebarShownChanged(columns.sidebar);
    }

    // The detail: its width when fully in, the part of it shown now. A column
    // on its way out keeps the width it had.
    auto *host = static_cast<DetailHost *>(m_detailHost);
    if (m_showsDetail || m_progress <= 0.0)
        host->columnWidth = columns.detail;
    const qreal shown = std::clamp(m_progress, 0.0, 1.0);
    const bool present = m_progress > 0.0 || m_showsDetail;
    m_detailHost->setVisible(present);
    m_divider->setVisible(present);
    const int hostWidth = qRound(host->columnWidth * shown);
    m_detailHost->setFixedWidth(hostWidth);
    m_opacity->setOpacity(shown);
    // At rest the effect would only cost: drawn directly once fully in.
    m_opacity->setEnabled(shown < 1.0);
    host->place();

    // The middle column takes what the others leave; under its minimum it scrolls.
    const int left = columns.sidebar ? sidebarMinimumWidth + handleWidth() : 0;
    m_contentScroll->setMinimumWidth(
        std::clamp(room - left - (present ? m_divider->width() + hostWidth : 0), 0, least));
    m_arranging = false;
    fitHeight();
}

int MainSplitView::room() const {
    const QWidget *frame = window();
    const QScreen *screen = frame->screen();
    if (!frame->isVisible())
        return unboundedRoom;
    if (!screen)
        return width();
    // The window may grow as far as the screen's available width (or stays as
    // wide as it already is).
    const int decoration = frame->frameGeometry().width() - frame->width();
    const int besideSplit = frame->width() - width();
    return std::max(width(), screen->availableGeometry().width() - decoration - besideSplit);
}

void MainSplitView::fitHeight() {
    QWidget *frame = window();
    const QScreen *screen = frame->screen();
    if (!screen)
        return;
    auto *scroll = static_cast<SidewaysScrollArea *>(m_contentScroll);
    if (!frame->isVisible()) {
        scroll->setMostHeight(screen->availableGeometry().height());
        return;
    }
    // The middle column asks for no more than the screen leaves the split.
    const int most = screen->availableGeometry().height() - (frame->frameGeometry().height() - frame->height());
    scroll->setMostHeight(most - (frame->height() - height()));
    // A window that grew past its screen for a minimum (a column and a banner
    // in one pass, or a minimum that has shrunk since) gives the height back
    // at once.
    if (frame->height() > most) {
        if (QLayout *layout = frame->layout())
            layout->activate();
        if (frame->minimumHeight() <= most)
            frame->resize(frame->width(), most);
    }
}

bool MainSplitView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Resize)
        fitHeight();
    return QSplitter::eventFilter(watched, event);
}

void MainSplitView::followScreen() {
    if (m_window != window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);   // its height, for fitHeight()
    }
    QWindow *handle = window()->windowHandle();
    if (!handle)
        return;
    if (!m_screenConnection)
        m_screenConnection = connect(handle, &QWindow::screenChanged, this, [this] {
            followScreen();
            arrange();
        });
    disconnect(m_geometryConnection);
    if (QScreen *screen = handle->screen())
        m_geometryConnection = connect(screen, &QScreen::availableGeometryChanged, this, [this] { arrange(); });
}

int MainSplitView::detailHostWidth() const { return m_detailHost->isHidden() ? 0 : m_detailHost->maximumWidth(); }

qreal MainSplitView::detailOpacity() const { return m_opacity->isEnabled() ? m_opacity->opacity() : 1.0; }

void MainSplitView::showEvent(QShowEvent *event) {
    QSplitter::showEvent(event);
    followScreen();
    arrange();
}

void MainSplitView::resizeEvent(QResizeEvent *event) {
    QSplitter::resizeEvent(event);
    if (!m_placedSidebar && event->size().width() > 0 && showsSidebar()) {
        // The sidebar opens at its ideal width; afterwards the user's drags hold.
        m_placedSidebar = true;
        setSizes({sidebarIdealWidth, std::max(0, event->size().width() - sidebarIdealWidth - handleWidth())});
    }
    // A wider window may give the detail its width and the sidebar its place back.
    arrange();
}

} // namespace Vemra
