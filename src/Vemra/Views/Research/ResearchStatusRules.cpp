/*
 * Chooses one status from the facts by priority: running discovery first, then measuring, then
 * discovery's error, then metrics' error, else a default-constructed ResearchStatus.
 */
#include "Vemra/Views/Research/ResearchStatusRules.h"
#include "Platform/Text.h"

#include <QCoreApplication>

#include <algorithm>

namespace Vemra {

namespace {
// Uses the "ResearchStatusLine" context so these texts translate together with the widget's own.
QString tr(const char *text) {
    return QCoreApplication::translate("ResearchStatusLine", text);
}
} // namespace

ResearchStatus researchStatus(const ResearchStatusFacts &facts) {
    if (const auto progress = facts.discoveryProgress) {
        const auto [completed, total] = *progress;
        const QString text = facts.discoveryStalled
                                 ? tr("Waiting for the App Store\u2026 %1 of %2").arg(completed).arg(total)
                                 : tr("%1 \u00B7 %2 of %3").arg(facts.stageLabel, QString::number(completed), QString::number(total));
        return {ResearchStatus::Form::discovering, facts.discoveryFraction, text};
    }
    if (const auto progress = facts.metricsProgress) {
        const auto [completed, total] = *progress;
        // With 4 of 10 done, remaining is 6 and fraction 0.4; with 10 of 10, the text still says
        // "1 keyword", and a total of 0 gives fraction 0 instead of dividing by zero.
        const qint64 remaining = std::max<qint64>(total - completed, 1);
        const double fraction = double(completed) / double(std::max<qint64>(total, 1));
        const QString keywords = Platform::Text::counted(remaining, tr("keyword"), tr("keywords"));
        // A queued count of zero or less drops the queued part.
        const QString text = facts.metricsQueued <= 0
                                 ? tr("Measuring %1\u2026").arg(keywords)
                                 : tr("Measuring %1 \u00B7 %2 queued").arg(keywords, QString::number(facts.metricsQueued));
        return {ResearchStatus::Form::measuring, fraction, text};
    }
    // Errors show only while neither service reports progress for the app.
    if (facts.discoveryError)
        return {ResearchStatus::Form::problem, 0, *facts.discoveryError};
    if (facts.metricsError)
        return {ResearchStatus::Form::problem, 0, *facts.metricsError};
    return {};
}

} // namespace Vemra
