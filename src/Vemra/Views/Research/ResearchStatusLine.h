#pragma once
// The one-line report under the research header (researchStatus() decides
// the form): a discovery of the app with its stage and progress, else the
// measuring for the app, each with "Cancel"; else the last problem of
// discovery, then of metrics, in Warning; else nothing, taking no space.
//
// It redraws whenever the services' observed values change and, while the
// discovery form shows, once a second on the injectable clock, so that the
// stalled wording and the stage follow the service.
#include "Vemra/Views/Research/ResearchStatusRules.h"

#include "Vemra/Store/RecordTypes.h"

#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace Vemra {

class DiscoveryService;
class LinearProgress;
class MetricsService;
class TextLabel;

class ResearchStatusLine : public QWidget {
    Q_OBJECT
public:
    ResearchStatusLine(DiscoveryService &discovery, MetricsService &metrics, PersistentID appID,
                       std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);
    ~ResearchStatusLine() override;

    static ResearchStatusFacts facts(const DiscoveryService &discovery, const MetricsService &metrics,
                                     PersistentID appID);
    const ResearchStatus &status() const { return m_status; }
    QString text() const;
    QAbstractButton *cancelButton() const { return m_cancel; }

    // Reads the services again.
    void refresh();

private:
    void startTicking();

    DiscoveryService &m_discovery;
    MetricsService &m_metrics;
    PersistentID m_appID;
    std::shared_ptr<Platform::Clock> m_clock;
    ResearchStatus m_status;
    LinearProgress *m_bar;
    TextLabel *m_text;
    QAbstractButton *m_cancel;
    std::unique_ptr<Platform::CancellationSource> m_ticker;
};

} // namespace Vemra
