/*
 * Shows one app's research status in a single line. It gathers facts from DiscoveryService and
 * MetricsService, lets researchStatus() choose the form and text, then updates the bar, label,
 * Cancel button and its own visibility. Every observed change signal of either service calls
 * refresh(). While the form is discovering, a coroutine also redraws once a second. The coroutine
 * starts when that form appears and is cancelled when the form goes or the widget is destroyed.
 */
#include "Vemra/Views/Research/ResearchStatusLine.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Views/Components/LinearProgress.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QPointer>

namespace Vemra {

namespace {

// Sleeps a second at a time on the clock and redraws the line, until cancelled
// or until the line is gone.
QCoro::Task<void> tick(QPointer<ResearchStatusLine> line, std::shared_ptr<Platform::Clock> clock,
                       Platform::CancellationToken token) {
    // A CancellationError thrown inside the loop ends the task quietly instead of escaping the
    // coroutine.
    try {
        // The QPointer becomes null once the widget is destroyed, and the coroutine can outlive
        // it, so the pointer is checked before each sleep.
        while (line && !token.isCancelled()) {
            co_await clock->sleep(1.0, token);
            // The second check covers the widget being destroyed, or the ticker being cancelled,
            // during the sleep.
            if (!line || token.isCancelled())
                co_return;
            line->refresh();
        }
    } catch (const Platform::CancellationError &) {
    }
}

} // namespace

ResearchStatusLine::ResearchStatusLine(DiscoveryService &discovery, MetricsService &metrics, PersistentID appID,
                                       std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_discovery(discovery), m_metrics(metrics), m_appID(appID), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("researchStatusLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_bar = new LinearProgress(90);
    m_bar->setObjectName(QStringLiteral("researchStatusLine.bar"));
    layout->addWidget(m_bar);
    m_text = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_text->setObjectName(QStringLiteral("researchStatusLine.text"));
    layout->addWidget(m_text);
    auto *cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary);
    cancel->setObjectName(QStringLiteral("researchStatusLine.cancel"));
    m_cancel = cancel;
    layout->addWidget(cancel);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Acts on the form shown at click time: discovering cancels only this app's discovery,
    // measuring cancels all metrics work, and other forms keep the button hidden.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_status.form == ResearchStatus::Form::discovering)
            m_discovery.cancel(m_appID);
        else if (m_status.form == ResearchStatus::Form::measuring)
            m_metrics.cancelAll();
    });
    for (auto signal : {&DiscoveryService::activeAppIDChanged, &DiscoveryService::completedRequestsChanged,
                        &DiscoveryService::totalRequestsChanged, &DiscoveryService::lastErrorChanged,
                        &DiscoveryService::stageChanged, &DiscoveryService::lastProgressAtChanged})
        connect(&m_discovery, signal, this, &ResearchStatusLine::refresh);
    for (auto signal : {&MetricsService::activeAppIDChanged, &MetricsService::completedChanged,
                        &MetricsService::totalChanged, &MetricsService::queuedCountChanged,
                        &MetricsService::lastErrorChanged})
        connect(&m_metrics, signal, this, &ResearchStatusLine::refresh);
    // Matches the services before any signal arrives; this may already start the ticker.
    refresh();
}

ResearchStatusLine::~ResearchStatusLine() {
    // Cancelling the token stops the coroutine; its QPointer check covers the rest of the
    // teardown.
    if (m_ticker)
        m_ticker->cancel();
}

ResearchStatusFacts ResearchStatusLine::facts(const DiscoveryService &discovery, const MetricsService &metrics,
                                              PersistentID appID) {
    ResearchStatusFacts facts;
    // Discovery progress, fraction, stall and stage are filled only when discovery reports
    // progress for this app; the errors and queued count are read without an app id.
    if (const auto progress = discovery.progress(appID)) {
        facts.discoveryProgress = std::make_pair(qint64(progress->first), qint64(progress->second));
        facts.discoveryFraction = discovery.fraction();
        facts.discoveryStalled = discovery.isStalled();
        facts.stageLabel = discovery.stage().label();
    }
    facts.discoveryError = discovery.lastError();
    if (const auto progress = metrics.progress(appID))
        facts.metricsProgress = std::make_pair(qint64(progress->first), qint64(progress->second));
    facts.metricsQueued = metrics.queuedCount();
    facts.metricsError = metrics.lastError();
    return facts;
}

QString ResearchStatusLine::text() const {
    return m_status.text;
}

void ResearchStatusLine::refresh() {
    m_status = researchStatus(facts(m_discovery, m_metrics, m_appID));
    using Form = ResearchStatus::Form;
    const bool working = m_status.form == Form::discovering || m_status.form == Form::measuring;
    m_bar->setVisible(working);
    m_bar->setValue(m_status.fraction);
    m_cancel->setVisible(working);
    m_text->setText(m_status.text);
    m_text->setColorRole(m_status.form == Form::problem ? PaletteRole::Warning : PaletteRole::Muted);
    setVisible(m_status.form != Form::none);
    // Only the discovering form ticks, since its stalled wording and stage can change without a
    // signal; leaving that form cancels and drops the ticker.
    if (m_status.form == Form::discovering)
        startTicking();
    else if (m_ticker) {
        m_ticker->cancel();
        m_ticker.reset();
    }
}

void ResearchStatusLine::startTicking() {
    // refresh() calls this on every redraw in the discovering form; the guard keeps the running
    // coroutine to one.
    if (m_ticker)
        return;
    m_ticker = std::make_unique<Platform::CancellationSource>();
    // The task is not awaited: its lifetime rests on the token and the QPointer alone.
    tick(QPointer<ResearchStatusLine>(this), m_clock, m_ticker->token());
}

} // namespace Vemra
