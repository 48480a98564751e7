/*
 * A pure function turns ResearchHeaderFacts into ResearchHeaderState. A file-local tr translates
 * under the ResearchHeader context, so these strings share that widget's translations.
 */
#include "Vemra/Views/Research/ResearchHeaderRules.h"
#include "Platform/Text.h"

#include <QCoreApplication>

#include <algorithm>

namespace Vemra {

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("ResearchHeader", text);
}
} // namespace

ResearchHeaderState researchHeaderState(const ResearchHeaderFacts &facts) {
    ResearchHeaderState state;
    state.discoverTitle = tr("Discover in %1").arg(facts.market.code().toUpper());
    state.discoverHelp = tr("Ask the App Store for more keywords in %1")
                             .arg(AppStoreClient::countryName(facts.market.code()));
    state.discoverEnabled = !facts.isDiscovering;
    if (facts.unanalyzedCount >= 1)
        state.analyzeTopTitle = tr("Analyze Top %1").arg(std::min<qint64>(facts.unanalyzedCount, 10));
    state.measuringActionsEnabled = !facts.isMeasuring;
    // The link needs all three conditions: some unresearched market, at least one suggestion, and
    // no discovery of this app running.
    if (!facts.unresearchedMarkets.isEmpty() && facts.hasSuggestions && !facts.isDiscovering)
        state.unresearchedLink =
            tr("%1 of %2 not researched yet \u00B7 Discover in all \u2192")
                .arg(QString::number(facts.unresearchedMarkets.size()),
                     Platform::Text::counted(facts.marketCount, tr("market"), tr("markets")));
    return state;
}

} // namespace Vemra
