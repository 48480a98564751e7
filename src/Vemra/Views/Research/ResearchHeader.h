#pragma once
// The band at the top of the research tab (researchHeaderState() decides what
// shows and what is enabled):
//
//   [✦ Discover in US] [Analyze Top 10] More ▾            [All | US | DE]
//   <status line>
//   2 of 3 markets not researched yet · Discover in all →
//
// "More" holds "Analyze shown", "Refresh metrics", "Competitors & category…",
// the "Brand searches" switch and "About these numbers…", which opens the
// metric explanations in a popup under the menu. Every action is the tab's;
// the header follows the discovery and metrics services for its enabling and
// takes the tab's values through setFacts().
#include "Vemra/Views/Research/ResearchHeaderRules.h"

#include "Vemra/Store/TrackedApp.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;

namespace Vemra {

class DiscoveryService;
class MarketSwitcher;
class MetricExplanations;
class MetricsService;
class ResearchStatusLine;
class StyledButton;

class ResearchHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::optional<QString> &)> setMarketCode;
        std::function<void(bool)> setIncludesBrandLike;
        std::function<void()> discover;
        std::function<void()> analyzeTop;
        std::function<void()> analyzeShown;
        std::function<void()> refreshMetrics;
        std::function<void()> showCompetitors;
        std::function<void()> discoverMissingMarkets;
    };
    // What the tab computes on each evaluation.
    struct Values {
        std::optional<QString> marketCode;
        bool includesBrandLike = false;
        AppStoreClient::Storefront market;
        QSet<QString> unresearchedMarkets;
        qint64 unanalyzedCount = 0;
        bool hasSuggestions = false;
    };

    ResearchHeader(const TrackedApp &app, DiscoveryService &discovery, MetricsService &metrics, Actions actions,
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    void setApp(const TrackedApp &app);
    void setValues(const Values &values);
    const ResearchHeaderState &state() const { return m_state; }

    StyledButton *discoverButton() const { return m_discover; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_menu; }
    QAction *explanationsAction() const { return m_explanations; }
    MarketSwitcher *marketSwitcher() const { return m_switcher; }
    ResearchStatusLine *statusLine() const { return m_status; }
    QAbstractButton *unresearchedLink() const { return m_link; }
    // The popup of "About these numbers…" while it is open.
    QWidget *explanationsPopup() const { return m_popup; }
    void showExplanations();

private:
    void refresh();

    TrackedApp m_app;
    DiscoveryService &m_discovery;
    MetricsService &m_metrics;
    Actions m_actions;
    Values m_values;
    ResearchHeaderState m_state;

    StyledButton *m_discover;
    StyledButton *m_analyzeTop;
    QToolButton *m_more;
    QMenu *m_menu;
    QAction *m_analyzeShown;
    QAction *m_refreshMetrics;
    QAction *m_competitors;
    QAction *m_brand;
    QAction *m_explanations;
    MarketSwitcher *m_switcher;
    ResearchStatusLine *m_status;
    QAbstractButton *m_link;
    class TextLabel *m_linkLabel;
    QPointer<QWidget> m_popup;
};

} // namespace Vemra
