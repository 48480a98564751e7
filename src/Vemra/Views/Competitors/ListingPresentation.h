#pragma once
// What the competitor listing inspector shows of a listing, decided without
// pixels (CompetitorListingSheet draws it). Lengths are characters as the user
// sees them (grapheme clusters). Every text is translated when the function is
// called; texts of the store listing are passed through verbatim.
//
// Ranked searches: the stored top-app lists of one storefront (exact code) in
// which the competitor's id occurs, its first occurrence as its position, the
// user's app's first occurrence as "own"; sorted by the competitor's position
// with a stable sort, so equal positions keep the order of the lists given.
//
// Benchmark: title and subtitle lengths of the rival against the user's own
// (the listing typed for the storefront when there is one, else the app's
// store facts). Hints judge the rival alone: a title of 28 or more characters
// "maximizes", a subtitle of 25 or more "uses" its room.
//
// Counters: "<n> / 30" in Muted up to the limit, Danger beyond it; the
// description counts against "4,000" the same way.
#include "Vemra/Views/Look/Palette.h"

#include "Vemra/Store/AppListing.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppSummary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace Vemra {

// One search in which the inspected competitor occurs.
struct RankedSearchResult {
    QString term;
    int competitorPosition = 0;
    std::optional<int> ownPosition;
    bool isGap = false;

    const QString &id() const { return term; }
    friend bool operator==(const RankedSearchResult &, const RankedSearchResult &) = default;
};

namespace ListingPresentation {

inline constexpr int titleLimit = 30;
inline constexpr int subtitleLimit = 30;
inline constexpr int keywordFieldLimit = 100;
inline constexpr int descriptionLimit = 4000;
inline constexpr int shownRankedSearches = 15;
inline constexpr int shownExtractedKeywords = 6;
inline constexpr int descriptionTerms = 10;
inline constexpr int previewLines = 3;
inline constexpr int previewCharacters = 180;

QList<RankedSearchResult> rankedSearchResults(const std::vector<TermTopApps> &lists, const QString &storefrontCode,
                                              qint64 competitorID, qint64 ownID);
// The result of one list: none when it is of another storefront or the competitor is not in it.
std::optional<RankedSearchResult> rankedSearchResult(const TermTopApps &list, const QString &storefrontCode,
                                                     qint64 competitorID, qint64 ownID);
// The order of rankedSearchResults(): the competitor's position, best first; ties keep their order.
void sortRankedSearchResults(QList<RankedSearchResult> &results);
// The results whose isGap is set, in their order.
QList<RankedSearchResult> gapResults(const QList<RankedSearchResult> &results);

// Characters as the user sees them.
int length(const QString &text);

struct Counter {
    QString text;
    PaletteRole color = PaletteRole::Muted;
    friend bool operator==(const Counter &, const Counter &) = default;
};
// "<length> / <limit>" (limits written as in the fields card: 30, 100).
Counter fieldCounter(int length, int limit);
// "<length> / 4,000".
Counter descriptionCounter(int length);

struct BenchmarkColumn {
    QString title;
    QString rival;
    QString yours;
    QString hint;
    friend bool operator==(const BenchmarkColumn &, const BenchmarkColumn &) = default;
};
struct Benchmark {
    BenchmarkColumn title;
    BenchmarkColumn subtitle;
    friend bool operator==(const Benchmark &, const Benchmark &) = default;
};
Benchmark benchmark(const AppStoreClient::AppSummary &shown, const TrackedApp &app,
                    const std::optional<AppListing> &ownListing);
QString benchmarkHeading(const QString &rivalName);
// "1 search gap: they rank for these, you do not." / "3 search gaps: …".
QString gapRowText(int count);
QString addedGapsText(int count);

// The searches card.
QString knownSearchesText(int count);
QString noRankedSearchesText(const QString &storefrontCode);
QString competitorPositionText(int position);
QString ownPositionText(std::optional<int> position);
QString trackHelp(const QString &term);
QString researchHelp(const QString &term);

// The extracted-keywords row: the first six keywords.
QStringList shownKeywords(const QStringList &keywords);

// The rating badge: the rating to one decimal ("4.7", never localised) and
// the count grouped for the current locale in parentheses when at least 1.
QString ratingText(double rating);
std::optional<QString> ratingCountText(std::optional<qint64> count);
bool showsRating(const AppStoreClient::AppSummary &listing);
// "·  v2.4" when the listing has a version.
std::optional<QString> versionText(const AppStoreClient::AppSummary &listing);

struct DescriptionCard {
    Counter counter;
    QString copyText;          // the description, empty when absent
    bool isPresent = false;    // at least one character (blanks count)
    QString preview;           // the first three non-blank lines, cut after 180 characters
    QStringList pills;         // "game (3×)"
    friend bool operator==(const DescriptionCard &, const DescriptionCard &) = default;
};
DescriptionCard descriptionCard(const std::optional<QString> &description);

QString screenshotCountText(int count);

struct DetailCell {
    QString label;
    QString value;
    friend bool operator==(const DetailCell &, const DetailCell &) = default;
};
// Price, Age Rating, Minimum iOS, Bundle ID, in grid order.
QList<DetailCell> detailCells(const AppStoreClient::AppSummary &listing);

QString loadingText(const QString &name);

// Only http and https addresses are handed to the desktop's browser.
bool isOpenableStoreURL(const std::optional<QUrl> &url);

} // namespace ListingPresentation

} // namespace Vemra
