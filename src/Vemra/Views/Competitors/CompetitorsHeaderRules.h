#pragma once
// What the competitors header shows and enables, decided from the tab's
// values and the scanner's state (CompetitorsHeader draws it):
//
// - "Scan in <CODE>" with the help "Check where your competitors rank in
//   <country>"; disabled while this app is scanned and while it has no
//   competitors (a scan of another app leaves it enabled).
// - The status line, the first that applies: the scan's progress ("Checking
//   search <done> of <total>…" with its bar) while this app is scanned and the
//   scan knows its total; else the scanner's last problem (verbatim, Warning,
//   whatever app it came from); else nothing when no row is counted; else the
//   summary "<n> searches they rank for · <g> you do not", naming the chosen
//   competitor when there is one.
#include "AppStoreClient/Storefront.h"

#include <QString>

#include <optional>
#include <utility>

namespace Vemra {

struct CompetitorsHeaderFacts {
    AppStoreClient::Storefront market;
    bool hasCompetitors = false;
    bool isScanning = false;                          // this app is being scanned
    std::optional<std::pair<int, int>> progress;      // (completed, total) of this app's scan
    double fraction = 0;
    std::optional<QString> lastError;                 // the scanner's, not tied to an app
    int rowCount = 0;
    int gapCount = 0;
    std::optional<QString> selectedCompetitorName;    // the chosen competitor, when it exists
};

struct CompetitorsHeaderState {
    enum class Status { progress, problem, none, summary };

    QString scanTitle;
    QString scanHelp;
    bool scanEnabled = false;
    Status status = Status::none;
    QString statusText;
    double fraction = 0;   // progress only
    bool operator==(const CompetitorsHeaderState &) const = default;
};

CompetitorsHeaderState competitorsHeaderState(const CompetitorsHeaderFacts &facts);

} // namespace Vemra
