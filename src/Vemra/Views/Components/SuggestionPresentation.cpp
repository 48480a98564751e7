/*
 * Turns the candidate sources of a keyword suggestion into the labels, explanation and single
 * badge shown for it. The long and short labels come from one private mapping, so the two forms
 * differ in only two cases. Every string is passed to QCoreApplication::translate in the
 * SuggestionPresentation context each time a function runs, so a language change takes effect on
 * the next call.
 */
#include "Vemra/Views/Components/SuggestionPresentation.h"

#include <QCoreApplication>

namespace Vemra {

namespace SuggestionPresentation {

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("SuggestionPresentation", text);
}

// The one mapping of labels: only autocomplete and competitorTitle differ
// between the long and the short form.
QString label(CandidateSource source, const QString &popular, const QString &competitors) {
    switch (source) {
    case CandidateSource::title: return tr("Title");
    case CandidateSource::autocomplete: return popular;
    case CandidateSource::competitorTitle: return competitors;
    case CandidateSource::description: return tr("Description");
    }
    // Reached only by a value outside the enum, which gets an empty label.
    return {};
}

} // namespace

QList<CandidateSource> orderedSources(const KeywordDiscovery::CandidateSources &sources) {
    QList<CandidateSource> ordered;
    // Walking displayOrder rather than the set makes the result follow display order whatever the
    // set's own order, with each source at most once.
    for (CandidateSource source : displayOrder) {
        if (sources.contains(source))
            ordered.append(source);
    }
    return ordered;
}

QString sourceLabel(CandidateSource source) {
    return label(source, tr("Popular search"), tr("Competitors"));
}

QString shortSourceLabel(CandidateSource source) {
    return label(source, tr("Popular"), tr("Competitor"));
}

PillBadge::Tone badgeTone(CandidateSource source) {
    switch (source) {
    case CandidateSource::title: return PillBadge::Tone::accent;
    case CandidateSource::autocomplete: return PillBadge::Tone::success;
    case CandidateSource::competitorTitle:
    case CandidateSource::description: return PillBadge::Tone::neutral;
    }
    return PillBadge::Tone::neutral;
}

std::optional<QString> autocompleteCaption(std::optional<qint64> rank) {
    if (!rank)
        return std::nullopt;
    // The rank is inserted as stored, so rank 3 gives "#3 suggestion".
    return tr("#%1 suggestion").arg(*rank);
}

QString sourcesExplanation(const QList<CandidateSource> &sources, bool isFromSearch, bool isCombination) {
    QStringList parts;
    if (isFromSearch)
        parts.append(tr("You searched for this"));
    for (CandidateSource source : sources)
        parts.append(sourceLabel(source));
    if (isCombination)
        parts.append(tr("Your term combined with a word your app already uses"));
    // For a search with sources [title], this gives "You searched for this, Title".
    return parts.join(QStringLiteral(", "));
}

std::optional<Badge> primaryBadge(const QList<CandidateSource> &sources, bool isFromSearch, bool isCombination) {
    // The rules are checked in order and the first match wins. With sources [autocomplete] and no
    // search, the result is "Popular" in the success tone; with no sources and only a combination,
    // it is "Idea".
    if (isFromSearch)
        return Badge{tr("Search"), PillBadge::Tone::neutral};
    if (!sources.isEmpty())
        return Badge{shortSourceLabel(sources.first()), badgeTone(sources.first())};
    if (isCombination)
        return Badge{tr("Idea"), PillBadge::Tone::neutral};
    return std::nullopt;
}

} // namespace SuggestionPresentation

std::optional<QString> scoreBandLabel(std::optional<qint64> score) {
    if (!score)
        return std::nullopt;
    // Bounds are exclusive above: 24 is Low, 25 Fair, 74 Good and 75 Strong; negatives fall into
    // Low.
    if (*score < 25)
        return QCoreApplication::translate("SuggestionPresentation", "Low");
    if (*score < 50)
        return QCoreApplication::translate("SuggestionPresentation", "Fair");
    if (*score < 75)
        return QCoreApplication::translate("SuggestionPresentation", "Good");
    return QCoreApplication::translate("SuggestionPresentation", "Strong");
}

} // namespace Vemra
