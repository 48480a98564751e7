#pragma once
// What the research status line says, decided from the two services' observed
// values (the widget, ResearchStatusLine, reads them and draws the result).
// Exactly one form, first that applies:
//
//   discovering  a discovery of the app reports (completed, total): a bar of
//                the service's fraction and "<stage> · c of t", or "Waiting
//                for the App Store… c of t" while the run is stalled; Cancel
//                stops the app's discovery
//   measuring    the metrics service reports (completed, total) for the app:
//                a bar of completed / max(total, 1) and "Measuring r
//                keywords…" (r = max(total − completed, 1)), with " · q
//                queued" while work waits behind; Cancel empties the whole
//                measuring queue
//   problem      the discovery problem, else the metrics problem, verbatim in
//                Warning (problems are not tied to an app)
//   none         nothing, taking no space
#include <QString>

#include <optional>
#include <utility>

namespace Vemra {

struct ResearchStatusFacts {
    std::optional<std::pair<qint64, qint64>> discoveryProgress;   // for this app
    double discoveryFraction = 0;
    bool discoveryStalled = false;
    QString stageLabel;
    std::optional<QString> discoveryError;
    std::optional<std::pair<qint64, qint64>> metricsProgress;     // for this app
    qint64 metricsQueued = 0;
    std::optional<QString> metricsError;
};

struct ResearchStatus {
    enum class Form { none, discovering, measuring, problem };
    Form form = Form::none;
    double fraction = 0;   // the bar's value, 0...1
    QString text;
    bool operator==(const ResearchStatus &) const = default;
};

ResearchStatus researchStatus(const ResearchStatusFacts &facts);

} // namespace Vemra
