#pragma once
// One of the user's own App Store apps: the root of everything stored about it.
// Owns its keywords, suggestions, competitor rows and listing texts (deleting
// the app deletes them, and through the keywords their snapshots and events).
// The App Store id is unique in the store.
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreResult.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace Vemra {

class ModelContext;
struct Keyword;
struct KeywordSuggestion;
struct AppListing;
struct CompetitorApp;

struct TrackedApp {
    PersistentID persistentID = 0;

    qint64 adamID = 0;
    QString name;
    QString developer;
    std::optional<QUrl> iconURL;
    std::optional<QString> bundleID;
    std::optional<QString> subtitle;
    QStringList genres;
    QDateTime addedAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> factsCheckedAt;
    QString storefrontCode = QStringLiteral("us");
    QStringList storefrontCodes;   // the markets in the user's order; empty = the one market storefrontCode
    QList<qint64> competitorIDs;   // App Store ids of picked competitors, in the user's order

    // Defaults only; the store fills stored rows through this.
    TrackedApp() = default;
    // A new app, not yet inserted: the storefront code is lower-cased and is the one market.
    TrackedApp(qint64 adamID, QString name, QString developer, std::optional<QUrl> iconURL,
               std::optional<QString> bundleID, std::optional<QString> subtitle, QStringList genres,
               QDateTime addedAt, const QString &storefrontCode);

    // The market codes in order: storefrontCodes, or [storefrontCode] when that is empty.
    QStringList marketCodes() const;
    // Replaces the market list: lower-cased, duplicates dropped (first kept), order kept;
    // an empty result becomes [storefrontCode]. storefrontCode itself is not touched.
    void setMarkets(const QStringList &codes);
    // One market per market code, in order: the table's market, or for a code the
    // table lacks a market with that code, no storefront id and the locale "en-<code>".
    QList<AppStoreClient::Storefront> markets() const;
    // The market of the first market code.
    AppStoreClient::Storefront primaryStorefront() const;
    // The app's own listing: store facts of the record, everything else absent.
    AppStoreClient::AppSummary summary() const;

    // Relations, read through the context (relation order = insertion order;
    // each read may fail: see StoreResult).
    StoreResult<std::vector<Keyword>> keywords(const ModelContext &context) const;
    StoreResult<std::vector<KeywordSuggestion>> suggestions(const ModelContext &context) const;
    StoreResult<std::vector<AppListing>> listings(const ModelContext &context) const;
    StoreResult<std::vector<CompetitorApp>> competitors(const ModelContext &context) const;

    // The first listing (relation order) whose code equals `storefrontCode` exactly.
    StoreResult<std::optional<AppListing>> listing(const ModelContext &context, const QString &storefrontCode) const;
    // The terms (as stored) of the keywords in exactly this storefront, paused ones included.
    StoreResult<QSet<QString>> trackedTerms(const ModelContext &context, const QString &storefrontCode) const;
    // Suggestions of the storefront that are neither dismissed nor tracked there
    // (stale ones kept), higher score first, then term in scalar order; stable.
    StoreResult<std::vector<KeywordSuggestion>> openSuggestions(const ModelContext &context,
                                                                const QString &storefrontCode) const;
    // The same of suggestions already read (in store order) and the terms tracked in their storefront.
    static std::vector<KeywordSuggestion> openAmong(std::vector<KeywordSuggestion> suggestions,
                                                    const QSet<QString> &trackedTerms);
    // Suggestions in any of the app's markets that are neither dismissed, stale nor tracked.
    StoreResult<int> openSuggestionCount(const ModelContext &context) const;
    // Keywords sorted by createdAt ascending, stable.
    StoreResult<std::vector<Keyword>> keywordsByCreation(const ModelContext &context) const;
    // The summaries of the competitor rows in the order of competitorIDs; an id
    // without a row is skipped (the first row of an id wins).
    StoreResult<QList<AppStoreClient::AppSummary>> competitorSummaries(const ModelContext &context) const;

    VEMRA_RECORD_IDENTITY(TrackedApp)
};

} // namespace Vemra
