/*
 * Builds the insights tab's widgets around an InsightsTabModel: a scroll area with a column
 * holding a market switcher, the metadata audit card, the plan card, the advice list and the
 * basics card. Each model signal maps to a set of render functions. The switcher and the audit
 * card are updated in place where possible, while the plan and the advice are replaced whole. Each
 * show of the widget calls the model's shown, which refreshes. Column order is kept by inserting
 * relative to neighbours: the switcher at 0, the audit after it, the plan before the advice, and
 * the advice before the basics.
 */
#include "Vemra/Views/Insights/InsightsTabView.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Insights/AsoBasicsCard.h"
#include "Vemra/Views/Insights/InsightCard.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"
#include "Vemra/Views/Insights/MetadataPlanCard.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QScrollArea>

#include <algorithm>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Takes a replaced part out of the tab at once; it is deleted when the event
// loop next runs (it may be the sender of the signal being handled).
void retire(QVBoxLayout *column, QWidget *widget) {
    // Hiding and unparenting take the widget off the page now, before its deletion.
    widget->hide();
    column->removeWidget(widget);
    widget->setParent(nullptr);
    widget->deleteLater();
}

// An empty column code means all markets and is passed on as no filter.
std::optional<QString> noneWhenEmpty(const QString &code) {
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

} // namespace

// The model gets the environment's main context, runner and metrics with its default defaults and
// clock; the view's own clock goes to the plan card.
InsightsTabView::InsightsTabView(const VemraEnvironment &environment, PersistentID appID, const QString &columnMarket,
                                 QWidget *parent)
    : InsightsTabView(std::make_unique<InsightsTabModel>(environment.container->mainContext(), environment.runner,
                                                         environment.metrics, appID, noneWhenEmpty(columnMarket)),
                      Platform::Clock::system(), parent) {}

InsightsTabView::InsightsTabView(std::unique_ptr<InsightsTabModel> model, std::shared_ptr<Platform::Clock> clock,
                                 QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("insightsTab"));
    // Built before the signals are connected, so the first render uses the state the model's
    // constructor loaded.
    build();

    connect(m_model.get(), &InsightsTabModel::marketCodeWritten, this, &InsightsTabView::marketCodeWritten);
    // A refresh changes the audit's inputs (facts, the plan's keyword field) and replaces the plan
    // and the advice.
    connect(m_model.get(), &InsightsTabModel::refreshed, this, [this] {
        renderAudit(false);
        renderPlan();
        renderAdvice();
    });
    // Markets may have been added or dropped, and the audit gets fresh gaps.
    connect(m_model.get(), &InsightsTabModel::storeChanged, this, [this] {
        renderSwitcher();
        renderAudit(false);
    });
    // The audit card is rebuilt because its storefront differs.
    connect(m_model.get(), &InsightsTabModel::marketChanged, this, [this] {
        renderSwitcher();
        renderAudit(true);
    });
    connect(m_model.get(), &InsightsTabModel::listingChanged, this, [this] { renderAudit(false); });
}

InsightsTabView::~InsightsTabView() = default;

void InsightsTabView::build() {
    fillWithBase(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("insightsTab.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    fillWithBase(page);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(16);
    m_basics = new AsoBasicsCard;
    m_column->addWidget(m_basics);
    // The stretch keeps the cards at the top; every card is inserted before it.
    m_column->addStretch(1);
    scroll->setWidget(page);

    renderSwitcher();
    renderAudit(true);
    renderPlan();
    renderAdvice();
}

void InsightsTabView::setColumnMarket(const QString &code) { m_model->setColumnMarket(noneWhenEmpty(code)); }

// Runs on every show, not only the first, so each show refreshes.
void InsightsTabView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_model->shown();
}

void InsightsTabView::renderSwitcher() {
    const QList<AppStoreClient::Storefront> markets = m_model->markets();
    // An app with a single market gets no switcher.
    if (markets.size() < 2) {
        if (m_switcher) {
            retire(m_column, m_switcher);
            m_switcher = nullptr;
        }
        return;
    }
    QList<SegmentedControl::Segment> segments;
    for (const auto &market : markets)
        segments.append({InsightsRules::segmentTitle(market), market.code(), std::nullopt,
                         InsightsRules::segmentHelp(market.code()), false});
    // Created once, with the model's market selected; its writes go to selectMarket. Index 0 puts
    // it above the audit.
    if (!m_switcher) {
        m_switcher = new SegmentedControl(tr("Storefront"), m_model->market(), segments);
        m_switcher->setObjectName(QStringLiteral("insightsTab.switcher"));
        connect(m_switcher, &SegmentedControl::selectionWritten, this,
                [this](const QVariant &value) { m_model->selectMarket(value.toString()); });
        m_column->insertWidget(0, m_switcher, 0, Qt::AlignLeft);
        return;
    }
    const QList<SegmentedControl::Segment> shown = m_switcher->segments();
    // Only values and titles are compared, so segments are replaced only when the markets or their
    // titles change.
    if (shown.size() != segments.size() ||
        !std::equal(segments.cbegin(), segments.cend(), shown.cbegin(),
                    [](const auto &a, const auto &b) { return a.value == b.value && a.title == b.title; }))
        m_switcher->setSegments(segments);
    // Keeps the selection in step when the market changed elsewhere, e.g. through setColumnMarket.
    if (m_switcher->selection().toString() != m_model->market())
        m_switcher->setSelection(m_model->market());
}

void InsightsTabView::renderAudit(bool rebuild) {
    const auto &listing = m_model->listing();
    // The card is retired when there is no listing, when a rebuild is forced, or when the listing
    // belongs to another market.
    if (!listing || rebuild || m_auditMarket != listing->storefrontCode) {
        if (m_audit) {
            retire(m_column, m_audit);
            m_audit = nullptr;
        }
    }
    if (!listing)
        return;
    if (!m_audit) {
        m_auditMarket = listing->storefrontCode;
        m_audit = new MetadataAuditCard(listing->storeListing(), m_model->activeStorefront(), m_model->currentFacts(),
                                        m_model->competitorGaps(), m_model->plan().keywordField);
        connect(m_audit, &MetadataAuditCard::edited, m_model.get(), &InsightsTabModel::editListing);
        connect(m_audit, &MetadataAuditCard::checkRequested, m_model.get(), &InsightsTabModel::check);
        // Goes below the switcher when there is one.
        m_column->insertWidget(m_switcher ? 1 : 0, m_audit);
        return;
    }
    // The same market's card is updated in place rather than replaced.
    m_audit->setListing(listing->storeListing());
    m_audit->setAuditInputs(m_model->currentFacts(), m_model->competitorGaps(), m_model->plan().keywordField);
}

void InsightsTabView::renderPlan() {
    // Goes at the old plan's place, else before the advice, else before the basics.
    int index = m_column->indexOf(m_basics);
    if (m_advice)
        index = m_column->indexOf(m_advice);
    if (m_plan) {
        index = m_column->indexOf(m_plan);
        retire(m_column, m_plan);
    }
    m_plan = new MetadataPlanCard(m_model->plan(), m_model->brand(), m_model->activeStorefront(),
                                  InsightsRules::titleLimit, InsightsRules::subtitleLimit, InsightsRules::keywordLimit,
                                  m_clock);
    m_column->insertWidget(index, m_plan);
}

void InsightsTabView::renderAdvice() {
    int index = m_column->indexOf(m_basics);
    if (m_advice) {
        index = m_column->indexOf(m_advice);
        retire(m_column, m_advice);
    }
    const QList<Insights::Insight> &insights = m_model->insights();
    if (insights.isEmpty()) {
        auto *empty = new EmptyStateView(tr("Nothing to report yet."),
                                         tr("Advice needs numbers: track a few keywords first."),
                                         QStringLiteral("lightbulb"));
        empty->setObjectName(QStringLiteral("insightsTab.empty"));
        // The fixed height keeps the empty state from stretching the column.
        empty->setFixedHeight(260);
        m_advice = empty;
    } else {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("insightsTab.advice"));
        auto *layout = new QVBoxLayout(list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        // An insight without a market is passed on with an empty code.
        const auto show = [this](const QString &term, const std::optional<QString> &code) {
            emit showRequested(term, code.value_or(QString()));
        };
        // At most shownInsightLimit cards, in the model's order.
        for (qsizetype i = 0; i < insights.size() && i < InsightsRules::shownInsightLimit; ++i)
            layout->addWidget(new InsightCard(insights.at(i), show));
        m_advice = list;
    }
    m_column->insertWidget(index, m_advice);
}

} // namespace Vemra
