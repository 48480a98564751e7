#pragma once
// What the insights tab of one app shows and does, without widgets.
//
// For the market the tab works on (activeMarketCode) it builds the app's facts
// from the store, asks the insights engine for advice and the planner for a
// metadata plan. Those are rebuilt only when the refresh key changes (app,
// market, number of keywords and suggestions, last refresh) or when the tab is
// shown; the competitor gaps are worked out whenever they are asked for, from
// the rankings of the stored lists, which are read once and then kept up to
// date from the store's saves (only the lists a save names are read again).
// The store's saves reach the model once per turn of the event loop; the view
// is told (storeChanged) when the app or its competitors changed or when the
// gaps came out different. Everything a save calls for is read before anything
// changes: when a read fails (reported) the tab stays as it was and the next
// save reads everything again.
//
// The listing texts (name, subtitle, keyword field) of the market live in the
// app's AppListing record, which the tab creates (and saves) at its first
// refresh in a market. Edits go into the model's copy of the record at once
// and are saved one second after the last edit on the clock, before the market
// changes, when the model goes and when the application quits. A failed save
// is reported through the tracking runner and the edits stay, so the next
// edit or the quit tries again; edits whose save failed as the market changed
// stay too, are shown again when the tab comes back to their market, and are
// written by the next save that succeeds. The model never holds a record across a
// signal: every save fetches the row again by id (a deleted listing is
// dropped with its edits). A market change whose listing cannot be read shows
// no listing, so that nothing typed lands in the market left, until the next
// save or refresh reads it. A refresh or key check that cannot read is
// reported, and the next save reads everything again.
//
// The term check of the audit card goes to `addTerm` (the discovery service's
// add-a-searched-term) and measures the suggestion it returns. Main thread only.
#include "Vemra/Store/AppListing.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/StoreResult.h"

#include "AppStoreClient/Storefront.h"
#include "Insights/Insight.h"
#include "Insights/MetadataAudit.h"
#include "Insights/MetadataPlanner.h"
#include "KeywordMetrics/TermRanking.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Vemra {

class MetricsService;
class ModelContext;
class StoreChangeBatch;
class TrackingRunner;
struct StoreError;
struct TrackedApp;

class InsightsTabModel : public QObject {
    Q_OBJECT
public:
    using Field = Insights::MetadataFinding::Field;
    // Stores a checked term as a searched suggestion of the app in the market;
    // the suggestion's id, or nothing when the term normalises to nothing.
    using AddTerm =
        std::function<std::optional<PersistentID>(const QString &term, PersistentID appID, const QString &code)>;

    // Seconds between the last edit of a listing text and its save.
    static constexpr double listingSaveDelay = 1.0;

    // `columnMarket`: the keyword column's market filter (nothing: all markets).
    // `runner` reports failed saves and gives the last refresh; `metrics`
    // measures checked terms. Either may be null.
    InsightsTabModel(ModelContext &context, TrackingRunner *runner, MetricsService *metrics, PersistentID appID,
                     std::optional<QString> columnMarket,
                     Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                     std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QObject *parent = nullptr);
    ~InsightsTabModel() override;

    void setAddTerm(AddTerm addTerm) { m_addTerm = std::move(addTerm); }

    PersistentID appID() const { return m_appID; }
    // The app as stored now; nothing once it is gone or cannot be read.
    std::optional<TrackedApp> app() const;

    // The market chosen on this tab (may be one the app no longer has).
    QString market() const { return m_market; }
    QString activeMarketCode() const;
    AppStoreClient::Storefront activeStorefront() const;
    // The app's markets in its order (the switcher shows them from two on).
    QList<AppStoreClient::Storefront> markets() const;
    QString brand() const;
    QString refreshKey() const;
    // Terms competitors rank for and the app does not, read now (at most six).
    QStringList competitorGaps() const;

    // The results of the last refresh.
    const Insights::AppFacts &currentFacts() const { return m_facts; }
    const QList<Insights::Insight> &insights() const { return m_insights; }
    const Insights::MetadataPlan &plan() const { return m_plan; }
    bool hasRefreshed() const { return m_lastKey.has_value(); }

    // The listing of the active market with the unsaved edits; nothing before
    // the refresh has created it.
    const std::optional<AppListing> &listing() const { return m_listing; }
    // Edits not yet stored, of this market or of one left after a failed save.
    bool hasUnsavedEdits() const { return m_dirty || !m_unsaved.empty(); }

    // The tab was shown: rebuilds at once, then on every change of the key.
    void shown();
    // Rebuilds the facts, advice and plan (creating the listing when needed).
    void refresh();

    // The switcher chose a market: written to the column and remembered for the app.
    void selectMarket(const QString &code);
    // The column's market filter changed (nothing: all markets, ignored).
    void setColumnMarket(const std::optional<QString> &code);

    // An edit of one listing text; stamps the listing's time and schedules its save.
    void editListing(Field field, const QString &text);
    // Appends the words to the keyword field (see InsightsRules::appendToKeywordField).
    void appendToKeywordField(const QStringList &terms);
    // Saves unsaved listing edits now (every market's); false when a save failed (reported).
    bool saveListing();

    // Checks a term of the audit in the App Store: stored as a searched
    // suggestion of the active market, then measured in the background.
    void check(const QString &term);

signals:
    // Facts, advice and plan were rebuilt.
    void refreshed();
    // Something stored changed that the tab shows without a rebuild (markets,
    // competitor gaps).
    void storeChanged();
    // The active market changed.
    void marketChanged();
    // The listing record appeared, went, or its texts changed other than by an edit.
    void listingChanged();
    // An edit changed the listing texts.
    void listingEdited();
    // The chosen market, for the column's market filter.
    void marketCodeWritten(const QString &code);

private:
    // What a refresh shows, read from the store.
    struct Refreshed {
        Insights::AppFacts facts;
        QList<Insights::Insight> insights;
        Insights::MetadataPlan plan;
        QString key;
    };

    void storeDidSave(const StoreChanges &changes);
    // A read failed: reported, and the next save reads everything again.
    void readFailed(const StoreError &error);
    void checkKey();
    // The app as stored now; nothing when it is gone or cannot be read (readFailed).
    std::optional<TrackedApp> readApp();
    StoreResult<QString> readKey(const TrackedApp &stored) const;
    StoreResult<Refreshed> readRefresh(const TrackedApp &stored) const;
    void takeRefresh(Refreshed built);
    // The gaps from the kept rankings.
    QStringList gapsFor(const TrackedApp &stored) const;
    void ensureListing(const TrackedApp &stored);
    // The listing of the active market as stored, and taking it (a failed read
    // keeps the one shown and answers false).
    StoreResult<std::optional<AppListing>> readListing(const TrackedApp &stored) const;
    bool loadListing();
    void takeListing(std::optional<AppListing> loaded);
    void report(const StoreError &error);
    void scheduleSave();
    enum class Written { saved, gone, failed };
    // Writes the texts of `edited` into its stored row (read again by id).
    Written writeListing(const AppListing &edited);

    ModelContext &m_context;
    TrackingRunner *m_runner;
    MetricsService *m_metrics;
    PersistentID m_appID;
    Platform::UserDefaults &m_defaults;
    std::shared_ptr<Platform::Clock> m_clock;
    AddTerm m_addTerm;

    QString m_market;
    bool m_shown = false;
    std::optional<QString> m_lastKey;
    Insights::AppFacts m_facts;
    QList<Insights::Insight> m_insights;
    Insights::MetadataPlan m_plan;

    StoreChangeBatch *m_saves;
    // Every stored list's ranking by the list's id, read on first use.
    mutable std::optional<QHash<PersistentID, KeywordMetrics::TermRanking>> m_rankings;
    QStringList m_shownGaps;   // the gaps the view was last told of
    bool m_stale = false;      // a read failed since everything was last read

    std::optional<AppListing> m_listing;
    bool m_dirty = false;
    // Edits of other markets' listings that a save could not write, by listing id.
    std::map<PersistentID, AppListing> m_unsaved;
    std::unique_ptr<Platform::CancellationSource> m_pendingSave;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
