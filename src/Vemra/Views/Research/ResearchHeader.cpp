/*
 * Builds the research tab's header and keeps it in step with the tab and both services. The
 * constructor lays out a controls row (discover, analyze-top, a More menu and a market switcher),
 * then a status line, then a clickable link about unresearched markets. Each control calls its
 * callback in Actions only when that callback is set. setApp and setValues store their input and
 * call refresh. refresh also runs when either service changes its active app. It gathers
 * ResearchHeaderFacts, asks researchHeaderState for titles and enabling, and pushes the result
 * into the widgets.
 */
#include "Vemra/Views/Research/ResearchHeader.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Components/MenuButton.h"
#include "Vemra/Views/Components/Popover.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Research/MetricExplanations.h"
#include "Vemra/Views/Research/ResearchStatusLine.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace Vemra {

ResearchHeader::ResearchHeader(const TrackedApp &app, DiscoveryService &discovery, MetricsService &metrics,
                               Actions actions, std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_app(app), m_discovery(discovery), m_metrics(metrics), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("researchHeader"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 8, 16, 0);
    stack->setSpacing(4);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    // Buttons start without text; refresh supplies titles, tooltips and enabling from the computed
    // state.
    m_discover = new StyledButton(QString(), ButtonStyle::primary);
    m_discover->setObjectName(QStringLiteral("researchHeader.discover"));
    m_discover->setIcon(Symbols::icon(QStringLiteral("sparkles"), PaletteRole::ButtonPrimaryLabel));
    connect(m_discover, &QAbstractButton::clicked, this, [this] {
        if (m_actions.discover)
            m_actions.discover();
    });
    controls->addWidget(m_discover);

    m_analyzeTop = new StyledButton(QString(), ButtonStyle::secondary);
    m_analyzeTop->setObjectName(QStringLiteral("researchHeader.analyzeTop"));
    m_analyzeTop->setIcon(Symbols::icon(QStringLiteral("chart.line.uptrend.xyaxis")));
    m_analyzeTop->setToolTip(tr("Fetch popularity, difficulty, and opportunity for top candidate suggestions"));
    connect(m_analyzeTop, &QAbstractButton::clicked, this, [this] {
        if (m_actions.analyzeTop)
            m_actions.analyzeTop();
    });
    controls->addWidget(m_analyzeTop);

    m_more = new MenuButton;
    m_more->setObjectName(QStringLiteral("researchHeader.more"));
    m_more->setText(tr("More"));
    m_more->setFont(TypeScale::bodyEmphasis());
    // Parenting the menu to the More button ties the menu's lifetime to the button.
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("researchHeader.moreMenu"));
    m_analyzeShown = m_menu->addAction(tr("Analyze shown"));
    connect(m_analyzeShown, &QAction::triggered, this, [this] {
        if (m_actions.analyzeShown)
            m_actions.analyzeShown();
    });
    m_refreshMetrics = m_menu->addAction(tr("Refresh metrics"));
    connect(m_refreshMetrics, &QAction::triggered, this, [this] {
        if (m_actions.refreshMetrics)
            m_actions.refreshMetrics();
    });
    // This is the one title containing &, which Qt action text reads as a mnemonic marker, and the
    // only one passed through MenuText::escaped.
    m_competitors = m_menu->addAction(MenuText::escaped(tr("Competitors & category\u2026")));
    connect(m_competitors, &QAction::triggered, this, [this] {
        if (m_actions.showCompetitors)
            m_actions.showCompetitors();
    });
    m_menu->addSeparator();
    m_brand = m_menu->addAction(tr("Brand searches"));
    m_brand->setCheckable(true);
    // The action is checkable, so triggered carries the new checked state. refresh later resets
    // the check from m_values.includesBrandLike, so the tab's value decides what stays shown.
    connect(m_brand, &QAction::triggered, this, [this](bool checked) {
        if (m_actions.setIncludesBrandLike)
            m_actions.setIncludesBrandLike(checked);
    });
    m_menu->addSeparator();
    m_explanations = m_menu->addAction(tr("About these numbers\u2026"));
    // Connected straight to showExplanations, which is also public so the popup can be opened
    // without the menu.
    connect(m_explanations, &QAction::triggered, this, &ResearchHeader::showExplanations);
    m_more->setMenu(m_menu);
    controls->addWidget(m_more);
    controls->addStretch(1);
    controls->addSpacing(8);

    // The switcher starts with no selection; refresh supplies the markets, the unresearched set
    // and the selected code.
    m_switcher = new MarketSwitcher(std::nullopt, m_app.markets());
    connect(m_switcher, &MarketSwitcher::selectionWritten, this, [this](const std::optional<QString> &code) {
        if (m_actions.setMarketCode)
            m_actions.setMarketCode(code);
    });
    controls->addWidget(m_switcher);
    stack->addLayout(controls);

    // The clock is moved into the status line, which is its only user in the header.
    m_status = new ResearchStatusLine(discovery, metrics, m_app.persistentID, std::move(clock));
    stack->addWidget(m_status);

    // A button wrapping a layout and label makes the whole row clickable while keeping caption
    // styling.
    auto *link = new PlainButton;
    link->setObjectName(QStringLiteral("researchHeader.unresearchedLink"));
    link->setCursor(Qt::PointingHandCursor);
    auto *linkLayout = new QHBoxLayout(link);
    linkLayout->setContentsMargins(0, 0, 0, 4);
    m_linkLabel = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    // Mouse events pass through the label, so clicks land on the enclosing button.
    m_linkLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    linkLayout->addWidget(m_linkLabel);
    linkLayout->addStretch(1);
    connect(link, &QAbstractButton::clicked, this, [this] {
        if (m_actions.discoverMissingMarkets)
            m_actions.discoverMissingMarkets();
    });
    m_link = link;
    stack->addWidget(link);

    // Either service switching its active app can flip isDiscovering or isMeasuring, so both
    // re-run refresh.
    connect(&m_discovery, &DiscoveryService::activeAppIDChanged, this, &ResearchHeader::refresh);
    connect(&m_metrics, &MetricsService::activeAppIDChanged, this, &ResearchHeader::refresh);
    // Until the tab sends Values, the discover title and help use the app's primary storefront.
    m_values.market = m_app.primaryStorefront();
    refresh();
}

void ResearchHeader::setApp(const TrackedApp &app) {
    m_app = app;
    refresh();
}

void ResearchHeader::setValues(const Values &values) {
    m_values = values;
    refresh();
}

void ResearchHeader::refresh() {
    ResearchHeaderFacts facts;
    facts.market = m_values.market;
    facts.unresearchedMarkets = m_values.unresearchedMarkets;
    // marketCount comes from the app rather than from Values, so setApp alone can change it.
    facts.marketCount = m_app.markets().size();
    facts.unanalyzedCount = m_values.unanalyzedCount;
    facts.hasSuggestions = m_values.hasSuggestions;
    // isDiscovering asks about this app only, while isRunning covers the metrics service for any
    // app. This matches the split in the header rules.
    facts.isDiscovering = m_discovery.isDiscovering(m_app.persistentID);
    facts.isMeasuring = m_metrics.isRunning();
    m_state = researchHeaderState(facts);

    m_discover->setText(m_state.discoverTitle);
    m_discover->setToolTip(m_state.discoverHelp);
    m_discover->setEnabled(m_state.discoverEnabled);
    // Analyze Top is hidden, not disabled, when the state has no title, which happens with zero
    // unanalysed suggestions.
    m_analyzeTop->setVisible(m_state.analyzeTopTitle.has_value());
    m_analyzeTop->setText(m_state.analyzeTopTitle.value_or(QString()));
    m_analyzeTop->setEnabled(m_state.measuringActionsEnabled);
    m_analyzeShown->setEnabled(m_state.measuringActionsEnabled);
    m_refreshMetrics->setEnabled(m_state.measuringActionsEnabled);
    m_brand->setChecked(m_values.includesBrandLike);
    // The market list and unresearched set are reapplied before the selection, so the selected
    // code refers to the current markets.
    m_switcher->setMarkets(m_app.markets(), m_values.unresearchedMarkets);
    m_switcher->setSelection(m_values.marketCode);
    m_link->setVisible(m_state.unresearchedLink.has_value());
    m_linkLabel->setText(m_state.unresearchedLink.value_or(QString()));
    // The accessible name mirrors the label, since the button itself carries no text.
    m_link->setAccessibleName(m_linkLabel->text());
}

void ResearchHeader::showExplanations() {
    // m_popup is a QPointer and the popup deletes itself on close, so the pointer clears on close
    // and a later trigger can open a new popup. While one is open, triggers do nothing.
    if (m_popup)
        return;
    auto *popup = new Popover(new MetricExplanations, PaletteRole::Base, this);
    popup->setObjectName(QStringLiteral("researchHeader.explanations"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_popup = popup;
    // The popup is anchored to the More button.
    popup->popUp(m_more);
}

} // namespace Vemra
