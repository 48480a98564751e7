/*
 * Turns a competitor's stored rankings and App Store listing into the listing sheet's words and
 * values, as plain functions. The ranked-search functions read each top-app list of one storefront
 * for the competitor's and the app's positions. They keep the lists where the competitor ranks and
 * order them by the competitor's position, and gapResults() keeps those the app misses. The
 * counter and benchmark functions measure text length and mark counts over a limit with the Danger
 * role. The rest format the rating, version, description card, detail cells and store URL,
 * translating in the "CompetitorListing" context.
 */
#include "Vemra/Views/Competitors/ListingPresentation.h"

#include "KeywordDiscovery/CompetitorDocument.h"
#include "Platform/Text.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace Vemra::ListingPresentation {

using AppStoreClient::AppSummary;
namespace Extractor = KeywordDiscovery::CompetitorASOExtractor;

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("CompetitorListing", text);
}

// Chooses "char" or "chars" by the count through Platform::Text::counted.
QString chars(int length) {
    return Platform::Text::counted(length, tr("char"), tr("chars"));
}

} // namespace

std::optional<RankedSearchResult> rankedSearchResult(const TermTopApps &list, const QString &storefrontCode,
                                                     qint64 competitorID, qint64 ownID) {
    // Lists of another storefront are skipped even when the competitor ranks in them.
    if (list.storefrontCode != storefrontCode)
        return std::nullopt;
    const QList<qint64> ids = list.rankedIDs();
    // Positions are one-based indexes into the list's ranked ids, so an id at index 0 is #1.
    const qsizetype competitor = ids.indexOf(competitorID);
    // There is no result when the competitor is absent from the list.
    if (competitor < 0)
        return std::nullopt;
    const qsizetype own = ids.indexOf(ownID);
    RankedSearchResult result;
    result.term = list.term;
    result.competitorPosition = int(competitor + 1);
    // The app's position stays empty when the app is not in the list, and exactly that case marks
    // a gap. Example: ids [5, 9, 2], competitor 9, own 4 give competitor #2, no own position, and
    // a gap.
    if (own >= 0)
        result.ownPosition = int(own + 1);
    result.isGap = !result.ownPosition;
    return result;
}

void sortRankedSearchResults(QList<RankedSearchResult> &results) {
    // Sorted by competitor position only, and stably, so results with the same position keep the
    // order of the stored lists.
    std::stable_sort(results.begin(), results.end(), [](const RankedSearchResult &a, const RankedSearchResult &b) {
        return a.competitorPosition < b.competitorPosition;
    });
}

QList<RankedSearchResult> rankedSearchResults(const std::vector<TermTopApps> &lists, const QString &storefrontCode,
                                              qint64 competitorID, qint64 ownID) {
    QList<RankedSearchResult> results;
    for (const TermTopApps &list : lists)
        if (auto result = rankedSearchResult(list, storefrontCode, competitorID, ownID))
            results.append(std::move(*result));
    sortRankedSearchResults(results);
    return results;
}

QList<RankedSearchResult> gapResults(const QList<RankedSearchResult> &results) {
    QList<RankedSearchResult> gaps;
    for (const RankedSearchResult &result : results) {
        if (result.isGap)
            gaps.append(result);
    }
    return gaps;
}

// Every field and description length below is taken by Platform::Text::graphemeCount.
int length(const QString &text) {
    return int(Platform::Text::graphemeCount(text));
}

Counter fieldCounter(int length, int limit) {
    // Only a length over the limit is Danger; exactly at the limit stays Muted. Example: 31 of 30
    // is Danger, 30 of 30 is Muted.
    return {tr("%1 / %2").arg(length).arg(limit), length > limit ? PaletteRole::Danger : PaletteRole::Muted};
}

Counter descriptionCounter(int length) {
    // Uses the same strictly-greater rule against descriptionLimit.
    return {tr("%1 / 4,000").arg(length), length > descriptionLimit ? PaletteRole::Danger : PaletteRole::Muted};
}

Benchmark benchmark(const AppSummary &shown, const TrackedApp &app, const std::optional<AppListing> &ownListing) {
    const int rivalTitle = length(shown.name);
    const int rivalSubtitle = shown.subtitle ? length(*shown.subtitle) : 0;
    // Your side prefers the given stored listing's name and subtitle, else the tracked app's own.
    // A missing subtitle counts as 0.
    const int yourTitle = length(ownListing ? ownListing->name : app.name);
    const int yourSubtitle = ownListing ? length(ownListing->subtitle) : (app.subtitle ? length(*app.subtitle) : 0);
    // A zero-length subtitle reads "None" instead of a character count.
    const auto subtitleValue = [](int length) { return length == 0 ? tr("None") : chars(length); };

    Benchmark result;
    // Title advice switches at 28. Example: a rival title of 28 graphemes gets the maximizes line,
    // and one of 27 gets the room-unused line.
    result.title = {tr("Title Budget (30 chars)"), chars(rivalTitle), chars(yourTitle),
                    rivalTitle >= 28 ? tr("Rival maximizes title keywords. Use available characters to add your "
                                          "primary keyword.")
                                     : tr("Rival leaves title room unused.")};
    // Subtitle advice switches at 25. A rival subtitle of 25 or more gets the keyword-phrases
    // line; a shorter or missing one gets the 30-char suggestion.
    result.subtitle = {tr("Subtitle Budget (30 chars)"), subtitleValue(rivalSubtitle), subtitleValue(yourSubtitle),
                       rivalSubtitle >= 25 ? tr("Rival uses subtitle for strong keyword phrases.")
                                           : tr("Consider a 30-char subtitle highlighting secondary benefits.")};
    return result;
}

QString benchmarkHeading(const QString &rivalName) {
    return tr("ASO Benchmark: You vs. %1").arg(rivalName);
}

QString gapRowText(int count) {
    return tr("%1: they rank for these, you do not.")
        .arg(Platform::Text::counted(count, tr("search gap"), tr("search gaps")));
}

QString addedGapsText(int count) {
    return tr("Added %1 to research").arg(count);
}

QString knownSearchesText(int count) {
    return Platform::Text::counted(count, tr("known search"), tr("known searches"));
}

QString noRankedSearchesText(const QString &storefrontCode) {
    return tr("No ranking searches recorded yet for this competitor in %1. Run a scan in the Competitors tab to "
              "discover their keywords.")
        .arg(AppStoreClient::countryName(storefrontCode));
}

QString competitorPositionText(int position) {
    return tr("#%1").arg(position);
}

QString ownPositionText(std::optional<int> position) {
    return position ? tr("(You #%1)").arg(*position) : tr("(You miss)");
}

QString trackHelp(const QString &term) {
    return tr("Track \u2018%1\u2019").arg(term);
}

QString researchHelp(const QString &term) {
    return tr("Add \u2018%1\u2019 to Research").arg(term);
}

QStringList shownKeywords(const QStringList &keywords) {
    // Keeps at most the first shownExtractedKeywords entries; mid() returns all of them when there
    // are fewer.
    return keywords.mid(0, shownExtractedKeywords);
}

QString ratingText(double rating) {
    // Always one decimal place, e.g. 4 gives "4.0".
    return QString::asprintf("%.1f", rating);
}

std::optional<QString> ratingCountText(std::optional<qint64> count) {
    // No count, zero or a negative count gives no text. A positive count is grouped by the current
    // locale.
    if (!count || *count < 1)
        return std::nullopt;
    return tr("(%1)").arg(QLocale().toString(*count));
}

bool showsRating(const AppSummary &listing) {
    // A missing, zero or negative average hides the rating.
    return listing.averageRating && *listing.averageRating > 0;
}

std::optional<QString> versionText(const AppSummary &listing) {
    if (!listing.version)
        return std::nullopt;
    return tr("\u00B7  v%1").arg(*listing.version);
}

DescriptionCard descriptionCard(const std::optional<QString> &description) {
    DescriptionCard card;
    card.copyText = description.value_or(QString());
    card.counter = descriptionCounter(length(card.copyText));
    // An absent description and an empty one are treated alike: empty copy text, no preview and no
    // pills. The counter still shows a length of 0.
    card.isPresent = !card.copyText.isEmpty();
    if (!card.isPresent)
        return card;
    // The preview and keyword pills come from the extractor, given the original optional and
    // limited by previewLines, previewCharacters and descriptionTerms.
    card.preview = Extractor::aboveTheFold(description, previewLines, previewCharacters);
    for (const auto &term : Extractor::descriptionKeywords(description, descriptionTerms))
        card.pills.append(tr("%1 (%2\u00D7)").arg(term.term, QString::number(term.count)));
    return card;
}

QString screenshotCountText(int count) {
    return Platform::Text::counted(count, tr("screenshot"), tr("screenshots"));
}

QList<DetailCell> detailCells(const AppSummary &listing) {
    // A missing value shows an em dash, but a missing price reads "Free" and a missing age rating
    // "4+".
    const QString none = QStringLiteral("\u2014");
    return {
        {tr("Price"), listing.formattedPrice.value_or(tr("Free"))},
        {tr("Age Rating"), listing.contentAdvisoryRating.value_or(QStringLiteral("4+"))},
        {tr("Minimum iOS"), listing.minimumOSVersion ? tr("iOS %1+").arg(*listing.minimumOSVersion) : none},
        {tr("Bundle ID"), listing.bundleID.value_or(none)},
    };
}

QString loadingText(const QString &name) {
    return tr("Fetching App Store listing for %1\u2026").arg(name);
}

bool isOpenableStoreURL(const std::optional<QUrl> &url) {
    // Only a valid URL with a host and an http or https scheme, compared case-insensitively, can
    // be opened. Anything else, including no URL, is refused.
    if (!url || !url->isValid() || url->host().isEmpty())
        return false;
    const QString scheme = url->scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace Vemra::ListingPresentation
