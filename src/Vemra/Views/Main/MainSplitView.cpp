#include "Vemra/Views/Main/MainSplitView.h"

#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Motion.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace Vemra {

namespace {

MainDetailColumn::SuggestionDetailFactory &suggestionDetailFactory() {
    static MainDetailColumn::SuggestionDetailFactory factory;
    return factory;
}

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

} // namespace

// --- MainDetailColumn -------------------------------------------------------------------

void MainDetailColumn::setSuggestionDetailFactory(SuggestionDetailFactory factory) {
    suggestionDetailFactory() = std::move(factory);
}

bool MainDetailColumn::hasSuggestionDetailFactory() { return bool(suggestionDetailFactory()); }

MainDetailColumn::MainDetailColumn(const VemraEnvironment &environment, SuggestionAction track,
                                   SuggestionAction analyze, std::function<void()> close,
                                   std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_track(std::move(track)), m_analyze(std::move(analyze)),
      m_close(std::move(close)), m_clock(std::move(clock)) {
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
    if (shown == Shown::suggestion && suggestionDetailFactory()) {
        content = suggestionDetailFactory()(
            m_environment, id, [this, id] { if (m_track) m_track(id); },
            [this, id] { if (m_analyze) m_analyze(id); }, close);
    } else if (shown == Shown::keyword) {
        content = new KeywordDetailView(m_environment, id, close, m_clock);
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

MainSplitView::MainSplitView(QWidget *sidebar, MainDetailColumn *detail, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_sidebar(sidebar), m_detail(detail) {
    setObjectName(QStringLiteral("mainSplit"));
    setChildrenCollapsible(false);
    setHandleWidth(1);

    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    addWidget(m_sidebar);

    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("mainSplit.detailArea"));
    auto *row = new QHBoxLayout(m_area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_contentHost = new QWidget;
    m_contentHost->setObjectName(QStringLiteral("mainSplit.content"));
    m_contentHost->setMinimumWidth(contentMinimumWidth);
    m_contentHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *contentStack = new QVBoxLayout(m_contentHost);
    contentStack->setContentsMargins(0, 0, 0, 0);
    contentStack->setSpacing(0);
    row->addWidget(m_contentHost, 1);

    m_divider = new Divider;
    m_divider->setObjectName(QStringLiteral("mainSplit.divider"));
    m_divider->setFixedWidth(1);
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
    // The motion is built now, so a change of reduce motion applies to the next toggle.
    m_animation = animate(this, m_progress, target, standardMotion(), [this](qreal value) { applyProgress(value); });
}

void MainSplitView::applyProgress(qreal progress) {
    m_progress = progress;
    const bool present = progress > 0.0 || m_showsDetail;
    m_detailHost->setVisible(present);
    m_divider->setVisible(present);
    auto *host = static_cast<DetailHost *>(m_detailHost);
    host->columnWidth = detailColumnWidth();
    m_detailHost->setFixedWidth(qRound(host->columnWidth * std::clamp(progress, 0.0, 1.0)));
    m_opacity->setOpacity(std::clamp(progress, 0.0, 1.0));
    // At rest the effect would only cost: drawn directly once fully in.
    m_opacity->setEnabled(progress < 1.0);
    host->place();
}

int MainSplitView::detailColumnWidth() const {
    const QWidget *frame = window();
    const QScreen *screen = frame->screen();
    if (!screen || !frame->isVisible())
        return detailWidth;
    // The window may grow as far as the screen's available width (or stays as
    // wide as it already is); the columns left of the detail keep their minimums.
    const int decoration = frame->frameGeometry().width() - frame->width();
    const int room = std::max(frame->width(), screen->availableGeometry().width() - decoration);
    const int besideSplit = frame->width() - width();
    const int left = sidebarMinimumWidth + handleWidth() + contentMinimumWidth + m_divider->width();
    return std::clamp(room - besideSplit - left, 0, int(detailWidth));
}

int MainSplitView::detailHostWidth() const { return m_detailHost->isHidden() ? 0 : m_detailHost->maximumWidth(); }

qreal MainSplitView::detailOpacity() const { return m_opacity->isEnabled() ? m_opacity->opacity() : 1.0; }

void MainSplitView::resizeEvent(QResizeEvent *event) {
    QSplitter::resizeEvent(event);
    // A wider window gives a narrowed detail column its width back.
    if (m_progress > 0.0 && static_cast<DetailHost *>(m_detailHost)->columnWidth != detailColumnWidth())
        applyProgress(m_progress);
    if (!m_placedSidebar && event->size().width() > 0) {
        // The sidebar opens at its ideal width; afterwards the user's drags hold.
        m_placedSidebar = true;
        setSizes({sidebarIdealWidth, std::max(0, event->size().width() - sidebarIdealWidth - handleWidth())});
    }
}

} // namespace Vemra
