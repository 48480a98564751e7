/*
 * Builds the header's button texts, its enabled flag and one status line from a
 * CompetitorsHeaderFacts value, and touches no other state. The if-chain picks the status:
 * progress comes first, then the scanner's error, then none for zero rows, then the summary.
 */
#include "Vemra/Views/Competitors/CompetitorsHeaderRules.h"
#include "Platform/Text.h"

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
    // Both conditions are needed: with no competitors or with this app's scan running, the button
    // is disabled.
    state.scanEnabled = facts.hasCompetitors && !facts.isScanning;

    if (facts.progress) {
        state.status = CompetitorsHeaderState::Status::progress;
        state.statusText = tr("Checking search %1 of %2\u2026").arg(facts.progress->first).arg(facts.progress->second);
        // Only the progress branch sets fraction, so every other status keeps 0 and compares equal
        // through the defaulted operator==.
        state.fraction = facts.fraction;
    } else if (facts.lastError) {
        state.status = CompetitorsHeaderState::Status::problem;
        state.statusText = *facts.lastError;
    } else if (facts.rowCount < 1) {
        state.status = CompetitorsHeaderState::Status::none;
    } else {
        state.status = CompetitorsHeaderState::Status::summary;
        const QString searches = Platform::Text::counted(facts.rowCount, tr("search"), tr("searches"));
        // The gap count is inserted as a plain number, while the row count goes through the
        // counted helper with singular and plural forms.
        state.statusText = facts.selectedCompetitorName
                               ? tr("%1 %2 ranks for \u00B7 %3 you do not")
                                     .arg(searches, *facts.selectedCompetitorName, QString::number(facts.gapCount))
                               : tr("%1 they rank for \u00B7 %2 you do not")
                                     .arg(searches, QString::number(facts.gapCount));
    }
    return state;
}

} // namespace Vemra
