#pragma once
// What the research header shows and enables, decided from the tab's values
// and the services' running state (ResearchHeader draws it):
//
// - "Discover in <CODE>" with the help "Ask the App Store for more keywords
//   in <country>"; disabled while a discovery of this app runs (another app's
//   discovery leaves it enabled).
// - "Analyze Top <min(unanalysed, 10)>" only with unanalysed suggestions in the
//   market; it, "Analyze shown" and "Refresh metrics" are disabled while the
//   metrics service works for any app.
// - The link "<n> of <m> markets not researched yet · Discover in all →" only
//   while some market is unresearched, the app has at least one suggestion and
//   no discovery of the app runs.
#include "AppStoreClient/Storefront.h"

#include <QSet>
#include <QString>

#include <optional>

namespace Vemra {

struct ResearchHeaderFacts {
    AppStoreClient::Storefront market;
    QSet<QString> unresearchedMarkets;
    qint64 marketCount = 0;        // the app's markets
    qint64 unanalyzedCount = 0;
    bool hasSuggestions = false;   // any suggestion of the app, dismissed ones included
    bool isDiscovering = false;    // a discovery of this app runs
    bool isMeasuring = false;      // the metrics service works for any app
};

struct ResearchHeaderState {
    QString discoverTitle;
    QString discoverHelp;
    bool discoverEnabled = true;
    std::optional<QString> analyzeTopTitle;   // none: no Analyze Top button
    bool measuringActionsEnabled = true;      // Analyze Top, Analyze shown, Refresh metrics
    std::optional<QString> unresearchedLink;  // none: no link
    bool operator==(const ResearchHeaderState &) const = default;
};

ResearchHeaderState researchHeaderState(const ResearchHeaderFacts &facts);

} // namespace Vemra
