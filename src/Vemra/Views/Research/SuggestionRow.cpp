/*
 * Formats the competitor-evidence column of a suggestion row and computes its rivals and source
 * sort keys; the other keys are inline accessors. Translations are looked up in the SuggestionRow
 * context.
 */
#include "Vemra/Views/Research/SuggestionRow.h"

#include "Platform/Text.h"

#include <QCoreApplication>

namespace Vemra {

QString SuggestionRow::rivalsLabel() const {
    // Without rival evidence the column shows an em dash; otherwise it shows count over total.
    if (!rivals)
        return QStringLiteral("\u2014");
    return QStringLiteral("%1/%2").arg(rivals->count).arg(rivals->total);
}

QString SuggestionRow::rivalsHelp() const {
    if (!rivals)
        return QCoreApplication::translate("SuggestionRow",
                                           "None of your competitors ranks for this, or it has not been checked yet.");
    // The index puts a best position into every evidence it builds.
    // The noun agrees with the total, the verb with the number that rank.
    const auto tr = [](const char *text) { return QCoreApplication::translate("SuggestionRow", text); };
    // The sentence form (ranks/rank) is picked by count and the noun by total through counted; a
    // missing best position prints 0.
    return Platform::Text::plural(rivals->count, tr("%1 of %2 ranks for this, the best at #%3."),
                                  tr("%1 of %2 rank for this, the best at #%3."))
        .arg(QString::number(rivals->count),
             Platform::Text::counted(rivals->total, tr("competitor"), tr("competitors")),
             QString::number(rivals->best.value_or(0)));
}

qint64 SuggestionRow::rivalsOrder() const {
    // Rows without evidence sort as -1, below every row with a count, including a count of 0.
    return rivals ? qint64(rivals->count) : -1;
}

qint64 SuggestionRow::sourceOrder() const {
    using KeywordDiscovery::CandidateSource;
    // A search-sourced row sorts first whatever its sources; otherwise only the first listed
    // source decides.
    if (isFromSearch)
        return 0;
    if (!sources.isEmpty()) {
        switch (sources.first()) {
        case CandidateSource::title: return 1;
        case CandidateSource::autocomplete: return 2;
        case CandidateSource::competitorTitle: return 3;
        case CandidateSource::description: return 4;
        }
    }
    // Reached with no sources, or with a first source outside the four cases: combinations sort as
    // 5, everything else as 6.
    return isCombination ? 5 : 6;
}

} // namespace Vemra
