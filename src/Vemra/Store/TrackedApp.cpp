/*
 * Implements the tracked-app record: normalizing its market list, turning market codes into
 * storefronts, and reading its relations through a ModelContext keyed by persistentID. The derived
 * reads each take one or two relation reads and reshape them, mostly through StoreResult::map, or
 * hand back the first error unchanged, so a failed read never turns into an empty answer.
 * openAmong and openSuggestionCount compare terms and codes in their Platform::Text::canonical
 * form, while listing and trackedTerms match storefront codes exactly as given.
 */
#include "Vemra/Store/TrackedApp.h"

#include "Vemra/Store/ModelContext.h"

#include "Platform/Text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Vemra {

// storefrontCodes is built from the already lower-cased storefrontCode; this relies on
// storefrontCode being declared before it, since members are initialized in declaration order.
TrackedApp::TrackedApp(qint64 adamID_, QString name_, QString developer_, std::optional<QUrl> iconURL_,
                       std::optional<QString> bundleID_, std::optional<QString> subtitle_, QStringList genres_,
                       QDateTime addedAt_, const QString &storefrontCode_)
    : adamID(adamID_),
      name(std::move(name_)),
      developer(std::move(developer_)),
      iconURL(std::move(iconURL_)),
      bundleID(std::move(bundleID_)),
      subtitle(std::move(subtitle_)),
      genres(std::move(genres_)),
      addedAt(std::move(addedAt_)),
      storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      storefrontCodes{storefrontCode} {}

QStringList TrackedApp::marketCodes() const {
    return storefrontCodes.isEmpty() ? QStringList{storefrontCode} : storefrontCodes;
}

void TrackedApp::setMarkets(const QStringList &codes) {
    QStringList result;
    QSet<QString> seen;
    for (const QString &code : codes) {
        // Duplicates are judged after lower-casing, so ["US", "us", "de"] becomes ["us", "de"].
        const QString lower = Platform::Text::lowercasedFull(code);
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        result.append(lower);
    }
    // A list set here is never empty: setMarkets({}) or an empty input stores [storefrontCode].
    if (result.isEmpty())
        result.append(storefrontCode);
    storefrontCodes = result;
}

QList<AppStoreClient::Storefront> TrackedApp::markets() const {
    QList<AppStoreClient::Storefront> result;
    for (const QString &code : marketCodes()) {
        // A code missing from the table still yields a market, so markets() has one element per
        // code; for "xx" the locale is "en-xx".
        if (auto market = AppStoreClient::Storefronts::storefront(code))
            result.append(*market);
        else
            result.append(AppStoreClient::Storefront(code, QString(), QStringLiteral("en-") + code));
    }
    return result;
}

// markets() is never empty, because a non-empty storefrontCodes gives one market per code and an
// empty one falls back to [storefrontCode].
AppStoreClient::Storefront TrackedApp::primaryStorefront() const { return markets().constFirst(); }

AppStoreClient::AppSummary TrackedApp::summary() const {
    AppStoreClient::AppSummary result;
    result.id = adamID;
    result.name = name;
    result.developer = developer;
    result.subtitle = subtitle;
    result.bundleID = bundleID;
    result.iconURL = iconURL;
    result.genres = genres;
    return result;
}

StoreResult<std::vector<Keyword>> TrackedApp::keywords(const ModelContext &context) const {
    return context.keywords(persistentID);
}

StoreResult<std::vector<KeywordSuggestion>> TrackedApp::suggestions(const ModelContext &context) const {
    return context.suggestions(persistentID);
}

StoreResult<std::vector<AppListing>> TrackedApp::listings(const ModelContext &context) const {
    return context.listings(persistentID);
}

StoreResult<std::vector<CompetitorApp>> TrackedApp::competitors(const ModelContext &context) const {
    return context.competitors(persistentID);
}

StoreResult<std::optional<AppListing>> TrackedApp::listing(const ModelContext &context, const QString &code) const {
    // The vector is taken by value so the match can be moved out; the comparison is exact, so "US"
    // does not find a stored "us".
    return context.listings(persistentID).map([&code](std::vector<AppListing> listings) -> std::optional<AppListing> {
        for (AppListing &listing : listings)
            if (listing.storefrontCode == code)
                return std::move(listing);
        return std::nullopt;
    });
}

StoreResult<QSet<QString>> TrackedApp::trackedTerms(const ModelContext &context, const QString &code) const {
    return context.keywords(persistentID, code).map([](std::vector<Keyword> keywords) {
        QSet<QString> terms;
        for (const Keyword &keyword : keywords)
            terms.insert(keyword.term);
        return terms;
    });
}

StoreResult<std::vector<KeywordSuggestion>> TrackedApp::openSuggestions(const ModelContext &context,
                                                                        const QString &code) const {
    auto terms = trackedTerms(context, code);
    // The suggestions are not read when this first read fails; either failure is returned as it
    // is.
    if (!terms.ok())
        return terms.error();
    auto suggestions = context.suggestions(persistentID, code);
    if (!suggestions.ok())
        return suggestions.error();
    return openAmong(std::move(suggestions).value(), *terms);
}

std::vector<KeywordSuggestion> TrackedApp::openAmong(std::vector<KeywordSuggestion> suggestions,
                                                     const QSet<QString> &trackedTerms) {
    QSet<QString> tracked;
    // Tracked terms come back as stored, so both sides are canonicalized before a suggestion is
    // tested against them.
    for (const QString &term : trackedTerms)
        tracked.insert(Platform::Text::canonical(term));
    std::vector<KeywordSuggestion> open;
    for (KeywordSuggestion &suggestion : suggestions)
        if (!suggestion.isDismissed && !tracked.contains(Platform::Text::canonical(suggestion.term)))
            open.push_back(std::move(suggestion));
    // stable_sort keeps store order among suggestions with equal score and equal term.
    std::stable_sort(open.begin(), open.end(), [](const KeywordSuggestion &a, const KeywordSuggestion &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return Platform::Text::compareScalarOrder(a.term, b.term) < 0;
    });
    return open;
}

StoreResult<int> TrackedApp::openSuggestionCount(const ModelContext &context) const {
    // Code and term are joined with '|', so a term tracked in another storefront does not hide a
    // suggestion here.
    const auto key = [](const QString &code, const QString &term) {
        return Platform::Text::canonical(code) + QLatin1Char('|') + Platform::Text::canonical(term);
    };
    const auto keywords = context.keywords(persistentID);
    if (!keywords.ok())
        return keywords.error();
    const auto suggestions = context.suggestions(persistentID);
    if (!suggestions.ok())
        return suggestions.error();
    QSet<QString> tracked;
    for (const Keyword &keyword : *keywords)
        tracked.insert(key(keyword.storefrontCode, keyword.term));
    QSet<QString> markets;
    for (const QString &code : marketCodes())
        markets.insert(Platform::Text::canonical(code));
    int count = 0;
    for (const KeywordSuggestion &suggestion : *suggestions) {
        // Unlike openSuggestions, this spans all markets and also drops stale suggestions; a
        // suggestion whose storefront is not in marketCodes() is not counted.
        if (markets.contains(Platform::Text::canonical(suggestion.storefrontCode)) && !suggestion.isDismissed &&
            !suggestion.isStale && !tracked.contains(key(suggestion.storefrontCode, suggestion.term)))
            ++count;
    }
    return count;
}

StoreResult<std::vector<Keyword>> TrackedApp::keywordsByCreation(const ModelContext &context) const {
    return context.keywords(persistentID).map([](std::vector<Keyword> keywords) {
        // Stable, so keywords with equal createdAt keep relation (insertion) order.
        std::stable_sort(keywords.begin(), keywords.end(),
                         [](const Keyword &a, const Keyword &b) { return a.createdAt < b.createdAt; });
        return keywords;
    });
}

StoreResult<QList<AppStoreClient::AppSummary>> TrackedApp::competitorSummaries(const ModelContext &context) const {
    return context.competitors(persistentID).map([this](std::vector<CompetitorApp> stored) {
        QHash<qint64, CompetitorApp> rows;
        // Only the first row of an adamID is kept; later duplicates are ignored.
        for (CompetitorApp &row : stored)
            if (!rows.contains(row.adamID))
                rows.insert(row.adamID, std::move(row));
        QList<AppStoreClient::AppSummary> result;
        // Order comes from competitorIDs, not from the rows: ids [7, 3] with rows for 3 and 7 give
        // summaries for 7 then 3, and an id without a row adds nothing.
        for (const qint64 id : competitorIDs) {
            const auto it = rows.constFind(id);
            if (it != rows.constEnd())
                result.append(it->summary());
        }
        return result;
    });
}

} // namespace Vemra
