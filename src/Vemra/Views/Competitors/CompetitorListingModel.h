#pragma once
// The state and actions of the competitor listing inspector, without pixels.
//
// Shown listing: the listing fetched in this inspector (the latest lookup that
// found the app), else the summary of the stored competitor row; nothing
// resets it, so after a market switch the previous market's listing stays
// until a lookup in the new market finds one.
//
// Loading: load() looks the competitor up in the active market. A successful
// lookup becomes the shown listing and is written into the stored row (a
// failed save is reported through the runner; the fetched listing is still
// shown). A lookup that finds nothing changes nothing; a failure leaves the
// App Store's sentence as errorMessage. Each load is tagged with its market:
// an answer for a market that is no longer the active one is dropped. The
// market's own load (start(), and every market change) cancels the previous
// one; a retry runs beside it. isLoading holds while any load runs.
//
// Actions on terms (all in the active market): track() starts tracking the
// term (KeywordTracker: its normal form unless the app tracks it there
// already; "keywords_added" with count 1 and source "competitor_inspector";
// its rank check); addToResearch() merges the terms as competitor-title
// suggestions marked "research" (score 3, brand test without tokens) in one
// save, so later discoveries keep them. A failed save is reported and nothing
// follows it: no event, no rank check, no count; its sentence stays in
// actionError (for the open sheet to show) until the next action succeeds or
// the user dismisses it.
//
// Stored rows follow the store through a StoreChangeBatch: the competitor, the
// app and its listing are read again when a save names them, the competitor's
// searches only from the top-app lists a save names; a save of nothing shown
// reads nothing and changes nothing. Everything a save calls for is read
// before any of it is taken over: a failed read keeps what was read last
// (of the active market: after a market switch whose read fails, the
// searches and the own listing are empty), is reported through the runner
// and shown (readFailed), and the next save reads everything again.
#include "Vemra/Views/Competitors/CompetitorViewServices.h"
#include "Vemra/Views/Competitors/ListingPresentation.h"

#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"
#include "Platform/Cancellation.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Vemra {

class CompetitorListingModel : public QObject {
    Q_OBJECT
public:
    CompetitorListingModel(CompetitorViewServices services, const CompetitorApp &competitor, const TrackedApp &app,
                           AppStoreClient::Storefront market, QObject *parent = nullptr);
    ~CompetitorListingModel() override;

    const CompetitorApp &competitor() const { return m_competitor; }
    const TrackedApp &app() const { return m_app; }

    const AppStoreClient::Storefront &activeMarket() const { return m_activeMarket; }
    // The market switch: a code among the app's markets becomes the active
    // market (and its load starts); none, or a code the app lacks, changes nothing.
    void setMarketCode(const std::optional<QString> &code);

    bool isLoading() const { return m_running > 0; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    AppStoreClient::AppSummary shownListing() const;
    std::optional<int> addedGapsCount() const { return m_addedGaps; }

    enum class Content { loading, failed, sections };
    Content content() const;

    // The market's load: cancels the previous market load and starts a new one.
    void start();
    // A load of the active market beside the running one ("Retry").
    void retry();
    // One load of the active market; returns when it has ended.
    QCoro::Task<void> load(Platform::CancellationToken token = {});

    // Searches of the active market in which the competitor ranks.
    const QList<RankedSearchResult> &rankedSearchResults() const { return m_ranked; }
    QList<RankedSearchResult> gapResults() const { return ListingPresentation::gapResults(m_ranked); }
    // The app's typed listing for the active market, if any.
    const std::optional<AppListing> &ownListing() const { return m_ownListing; }
    // Whether the last read of the stored rows failed (what shows was read before).
    bool readFailed() const { return m_readFailed; }

    // Why the last track or add-to-research stored nothing; none after a success.
    const std::optional<QString> &actionError() const { return m_actionError; }
    void clearActionError();

    // True when the keyword was stored.
    bool track(const QString &term);
    // True when the merge was stored.
    bool addToResearch(const QStringList &terms);
    void addGapsToResearch();

signals:
    // Anything shown changed (state, stored rows, the active market).
    void changed();
    void activeMarketChanged();
    void addedGapsChanged();

private:
    // The competitor, the app and its own listing of the active market.
    struct Rows {
        CompetitorApp competitor;
        TrackedApp app;
        std::optional<AppListing> ownListing;
    };
    void follow(const StoreChanges &changes);
    std::optional<Rows> readRows();
    void takeRows(Rows rows);
    // The rows and the searches of every stored list; false when a read failed.
    bool readAll();
    void readFailed(const StoreError &error);
    void placeRanked();
    void finishLoad(const QString &market, std::optional<AppStoreClient::AppSummary> listing,
                    std::optional<QString> error);
    void setActionError(std::optional<QString> message);

    CompetitorViewServices m_services;
    CompetitorApp m_competitor;
    TrackedApp m_app;
    AppStoreClient::Storefront m_activeMarket;
    int m_running = 0;
    std::optional<QString> m_error;
    std::optional<AppStoreClient::AppSummary> m_full;
    std::optional<int> m_addedGaps;
    std::optional<QString> m_actionError;
    QList<RankedSearchResult> m_ranked;
    std::map<PersistentID, RankedSearchResult> m_rankedByList;   // store order
    bool m_current = false;      // false: the next save reads everything
    bool m_readFailed = false;
    std::optional<AppListing> m_ownListing;

    std::unique_ptr<Platform::CancellationSource> m_marketLoad;
    Platform::CancellationSource m_lifetime;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
