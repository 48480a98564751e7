#include "Vemra/Views/Competitors/CompetitorsHeaderRules.h"

#include <QCoreApplication>

namespace Vemra {

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("CompetitorsHeader", text);
}
} // namespace

CompetitorsHeaderState competitorsHeaderState(const CompetitorsHeaderFacts &facts) {
    CompetitorsHeaderState state;
    const QString code = facts.market.code();
    state.scanTitle = tr("Scan in %1").arg(AppStoreClient::fullUpperCase(code));
    state.scanHelp = tr("Check where your competitors rank in %1").arg(AppStoreClient::countryName(code));
    state.scanEnabled = facts.hasCompetitors && !facts.isScanning;

    if (facts.progress) {
        state.status = CompetitorsHeaderState::Status::progress;
        state.statusText = tr("Checking search %1 of %2\u2026").arg(facts.progress->first).arg(facts.progress->second);
        state.fraction = facts.fraction;
    } else if (facts.lastError) {
        state.status = CompetitorsHeaderState::Status::problem;
        state.statusText = *facts.lastError;
    } else if (facts.rowCount < 1) {
        state.status = CompetitorsHeaderState::Status::none;
    } else {
        state.status = CompetitorsHeaderState::Status::summary;
        state.statusText = facts.selectedCompetitorName
                               ? tr("%1 searches %2 ranks for \u00B7 %3 you do not")
                                     .arg(QString::number(facts.rowCount), *facts.selectedCompetitorName,
                                          QString::number(facts.gapCount))
                               : tr("%1 searches they rank for \u00B7 %2 you do not")
                                     .arg(facts.rowCount)
                                     .arg(facts.gapCount);
    }
    return state;
}

} // namespace Vemra
