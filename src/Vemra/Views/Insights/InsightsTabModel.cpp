/*
 * Holds the insights tab's state for one tracked app without any widgets: the chosen market, the
 * facts, advice and plan of the last refresh, a cache of competitor rankings, and the editable
 * listing of the active market. The constructor picks the starting market and loads the listing.
 * It then listens to a batch of store saves (storeDidSave), to the runner's refresh time
 * (checkKey) and to application quit. storeDidSave does all of its reads before it changes any
 * state, so one failed read leaves everything as it was and sets m_stale, which makes the next
 * save read everything again. Listing edits live in m_listing with m_dirty set and are saved by a
 * cancellable delayed coroutine; edits that could not be saved when leaving a market wait in
 * m_unsaved for a later saveListing.
 */
#include "Vemra/Views/Insights/InsightsTabModel.h"

#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Insights/InsightsRules.h"

#include "Insights/InsightsEngine.h"
#include "Platform/Log.h"

#include <QCoreApplication>

namespace Vemra {

namespace {

// Waits out the delay after the last edit, then saves (unless a newer edit
// or an earlier save cancelled the wait, or the model is gone).
QCoro::Task<void> saveAfterDelay(std::shared_ptr<Platform::Clock> clock, double delay,
                                 Platform::CancellationToken token, std::weak_ptr<bool> alive,
                                 InsightsTabModel *model) {
    // A cancelled wait (a newer scheduleSave, or saveListing) surfaces here as CancellationError
    // and just ends the task.
    try {
        co_await clock->sleep(delay, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    // `alive` is a weak copy of the model's m_alive, which goes with the model, so a wait that
    // outlives the model never touches the raw pointer; the token is checked again because a
    // cancel can arrive after the sleep has finished.
    if (alive.expired() || token.isCancelled())
        co_return;
    model->saveListing();
}

} // namespace

InsightsTabModel::InsightsTabModel(ModelContext &context, TrackingRunner *runner, MetricsService *metrics,
                                   PersistentID appID, std::optional<QString> columnMarket,
                                   Platform::UserDefaults &defaults, std::shared_ptr<Platform::Clock> clock,
                                   QObject *parent)
    : QObject(parent), m_context(context), m_runner(runner), m_metrics(metrics), m_appID(appID),
      m_defaults(defaults), m_clock(std::move(clock)) {
    // An empty column filter means all markets and counts as no filter, so initialMarket falls
    // back to the remembered market or the app's codes.
    if (columnMarket && columnMarket->isEmpty())
        columnMarket.reset();
    // app() does not report: an app that cannot be read here only leaves no codes and no
    // remembered market.
    const std::optional<TrackedApp> stored = app();
    const QStringList codes = stored ? stored->marketCodes() : QStringList();
    std::optional<QString> rememberedMarket;
    if (stored)
        rememberedMarket = PerAppPreferences(m_defaults).insightsMarket(stored->adamID);
    m_market = InsightsRules::initialMarket(columnMarket, rememberedMarket, codes);
    // Loaded before any signal is connected; a failed read only marks the model stale, so the
    // first save reads everything.
    loadListing();

    // Only saves that touch these record types reach storeDidSave; the batch is a child of the
    // model and goes with it.
    m_saves = new StoreChangeBatch(m_context,
                                   RecordTypes(RecordType::TrackedApp) | RecordType::TermTopApps |
                                       RecordType::CompetitorApp | RecordType::AppListing | RecordType::Keyword |
                                       RecordType::KeywordSuggestion,
                                   this);
    connect(m_saves, &StoreChangeBatch::changed, this, &InsightsTabModel::storeDidSave);
    // Without a runner the key can only change through saves, never through a new refresh time.
    if (m_runner)
        connect(m_runner, &TrackingRunner::lastRefreshAtChanged, this, &InsightsTabModel::checkKey);
    // Edits still waiting for their save are written before the application ends.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { saveListing(); });
}

// The disconnect comes first so that the final save below cannot call back into storeDidSave while
// the model is being destroyed.
InsightsTabModel::~InsightsTabModel() {
    // Nothing may answer the store's signal while the model goes.
    disconnect(&m_context, nullptr, this, nullptr);
    saveListing();
}

// A failed fetch and a missing row both come out as nothing, and neither is reported; callers that
// must tell them apart use readApp or fetch directly.
std::optional<TrackedApp> InsightsTabModel::app() const {
    auto stored = m_context.fetch<TrackedApp>(m_appID);
    if (!stored.ok())
        return std::nullopt;
    return std::move(stored).value();
}

// Like app(), but a failed fetch sets m_stale through readFailed; a missing row is not a failure.
std::optional<TrackedApp> InsightsTabModel::readApp() {
    auto stored = m_context.fetch<TrackedApp>(m_appID);
    if (!stored.ok()) {
        readFailed(stored.error());
        return std::nullopt;
    }
    return std::move(stored).value();
}

// m_market is resolved by InsightsRules against the app's current codes, with an empty list when
// the app cannot be read.
QString InsightsTabModel::activeMarketCode() const {
    const std::optional<TrackedApp> stored = app();
    return InsightsRules::activeMarketCode(m_market, stored ? stored->marketCodes() : QStringList());
}

AppStoreClient::Storefront InsightsTabModel::activeStorefront() const {
    return InsightsRules::storefront(activeMarketCode());
}

QList<AppStoreClient::Storefront> InsightsTabModel::markets() const {
    const std::optional<TrackedApp> stored = app();
    return stored ? stored->markets() : QList<AppStoreClient::Storefront>();
}

QString InsightsTabModel::brand() const {
    const std::optional<TrackedApp> stored = app();
    return stored ? InsightsRules::brand(stored->name) : QString();
}

// Empty both when the app is missing and when a count fails; neither case is reported.
QString InsightsTabModel::refreshKey() const {
    const std::optional<TrackedApp> stored = app();
    if (!stored)
        return {};
    return readKey(*stored).valueOr(QString());
}

// Built from the same inputs as the key in readRefresh, so checkKey and storeDidSave can compare
// it with m_lastKey without reading any positions.
StoreResult<QString> InsightsTabModel::readKey(const TrackedApp &stored) const {
    const auto keywordCount = m_context.countOwned<Keyword>(m_appID);
    if (!keywordCount.ok())
        return keywordCount.error();
    const auto suggestionCount = m_context.countOwned<KeywordSuggestion>(m_appID);
    if (!suggestionCount.ok())
        return suggestionCount.error();
    return InsightsRules::refreshKey(stored.adamID, InsightsRules::activeMarketCode(m_market, stored.marketCodes()),
                                     *keywordCount, *suggestionCount,
                                     m_runner ? m_runner->lastRefreshAt() : std::nullopt);
}

QStringList InsightsTabModel::competitorGaps() const {
    const std::optional<TrackedApp> stored = app();
    if (!stored || stored->competitorIDs.isEmpty())
        return {};
    // The rankings of every stored list are read once and then kept up to
    // date from the saves (storeDidSave), so a tracking run's saves do not
    // decode every list again. Asked between a save and its turn, they are
    // read afresh.
    if (m_saves->isPending())
        m_rankings.reset();
    // A failed bulk read leaves the cache unset and yields no gaps, unreported; the next call
    // tries again.
    if (!m_rankings) {
        const auto lists = m_context.fetchAll<TermTopApps>();
        if (!lists.ok())
            return {};
        m_rankings.emplace();
        for (const TermTopApps &list : *lists)
            m_rankings->insert(list.persistentID, list.ranking());
    }
    return gapsFor(*stored);
}

// Gives nothing until the rankings cache has been filled; only rankings of the active market
// count.
QStringList InsightsTabModel::gapsFor(const TrackedApp &stored) const {
    if (stored.competitorIDs.isEmpty() || !m_rankings)
        return {};
    const QString code = InsightsRules::activeMarketCode(m_market, stored.marketCodes());
    // In the store's order (ascending id), as the lists are read.
    QList<PersistentID> ids = m_rankings->keys();
    // QHash iteration order is unspecified; sorting keeps the result, and so the m_shownGaps
    // comparison in storeDidSave, independent of it.
    std::sort(ids.begin(), ids.end());
    QList<KeywordMetrics::TermRanking> rankings;
    for (PersistentID id : std::as_const(ids)) {
        const KeywordMetrics::TermRanking &ranking = *m_rankings->constFind(id);
        if (ranking.storefrontCode == code)
            rankings.append(ranking);
    }
    return InsightsRules::competitorGaps(rankings, stored.competitorIDs, stored.adamID);
}

void InsightsTabModel::shown() {
    // Set before the refresh so that later key changes (checkKey, storeDidSave) also rebuild.
    m_shown = true;
    refresh();
}

void InsightsTabModel::refresh() {
    const std::optional<TrackedApp> stored = readApp();
    if (!stored)
        return;
    // The active market gets its listing record before the facts are built.
    ensureListing(*stored);
    auto refreshed = readRefresh(*stored);
    if (!refreshed.ok()) {
        readFailed(refreshed.error());
        return;
    }
    takeRefresh(std::move(refreshed).value());
}

// Const: it only reads. Any failed read returns the error before anything is built, and
// takeRefresh commits the result.
StoreResult<InsightsTabModel::Refreshed> InsightsTabModel::readRefresh(const TrackedApp &stored) const {
    const QString code = InsightsRules::activeMarketCode(m_market, stored.marketCodes());
    const QDateTime now = m_clock->now();
    auto keywords = m_context.keywords(m_appID);
    if (!keywords.ok())
        return keywords.error();
    std::vector<std::pair<Keyword, QList<RankingEngine::RankObservation>>> tracked;
    for (Keyword &keyword : *keywords) {
        QList<RankingEngine::RankObservation> observations;
        // Positions are read only for keywords in the active market; the rest enter the facts with
        // no observations. With 5 keywords, 2 of them in the active market, positions are fetched
        // twice, but tracked holds 5 entries and the key counts 5.
        if (keyword.storefrontCode == code) {
            auto positions = m_context.positions(keyword.persistentID);
            if (!positions.ok())
                return positions.error();
            for (const StoredPosition &position : *positions)
                observations.append({position.date, position.position});
        }
        tracked.emplace_back(std::move(keyword), std::move(observations));
    }
    auto suggestions = m_context.suggestions(m_appID);
    if (!suggestions.ok())
        return suggestions.error();
    // Goes into both the facts and the key, so a finished tracking run changes the key even when
    // the counts stay the same.
    const std::optional<QDateTime> lastRefreshAt = m_runner ? m_runner->lastRefreshAt() : std::nullopt;

    Refreshed refreshed;
    refreshed.facts = InsightsRules::makeFacts(stored, tracked, *suggestions, code, lastRefreshAt, now);
    refreshed.insights = Insights::InsightsEngine::insights(refreshed.facts, now);
    refreshed.plan = Insights::MetadataPlanner::plan(refreshed.facts, InsightsRules::brand(stored.name),
                                                     InsightsRules::titleLimit, InsightsRules::subtitleLimit,
                                                     InsightsRules::keywordLimit);
    // The same values that readKey uses, so the keys compare equal when nothing relevant changed.
    refreshed.key = InsightsRules::refreshKey(stored.adamID, code, qint64(tracked.size()), qint64(suggestions->size()),
                                              lastRefreshAt);
    return refreshed;
}

void InsightsTabModel::takeRefresh(Refreshed built) {
    m_facts = std::move(built.facts);
    m_insights = std::move(built.insights);
    m_plan = std::move(built.plan);
    // A set m_lastKey is what makes hasRefreshed true.
    m_lastKey = std::move(built.key);
    emit refreshed();
}

// Runs when the runner's refresh time changes and after selectMarket; the market is part of the
// key, so a market switch rebuilds once the tab has been shown.
void InsightsTabModel::checkKey() {
    if (!m_shown)
        return;
    const std::optional<TrackedApp> stored = readApp();
    if (!stored)
        return;
    const auto key = readKey(*stored);
    if (!key.ok()) {
        readFailed(key.error());
        return;
    }
    if (*key != m_lastKey)
        refresh();
}

void InsightsTabModel::storeDidSave(const StoreChanges &changes) {
    const RecordTypes types = changes.types();
    // After a failed read, everything is read again.
    const bool everything = m_stale;

    // Everything this save calls for is read before anything changes: a read
    // that fails leaves what the tab shows as it was.
    auto stored = m_context.fetch<TrackedApp>(m_appID);
    // A failed app read returns before anything has changed.
    if (!stored.ok()) {
        readFailed(stored.error());
        return;
    }
    if (!*stored) {
        // The app is gone: no markets, gaps or listing.
        m_stale = false;
        // The view is told only when this save concerned the app or its competitors.
        if (types & (RecordTypes(RecordType::TrackedApp) | RecordType::CompetitorApp))
            emit storeChanged();
        // While edits are unsaved the listing stays, so that saveListing finds its row gone and
        // drops the edits.
        if (!m_dirty)
            takeListing(std::nullopt);
        return;
    }
    const TrackedApp &app = **stored;
    // The rankings of the named lists (none: gone), or of every list when the
    // save cannot name them.
    bool listsChanged = changes.touches(RecordType::TermTopApps);
    std::vector<std::pair<PersistentID, std::optional<TermTopApps>>> lists;
    std::optional<std::vector<TermTopApps>> allLists;
    // With a cache, every list is read when the model is stale or the save cannot name its lists;
    // otherwise only the named ids are read (nothing means deleted). Without a cache, the lists
    // are read only if the app has competitors; otherwise competitorGaps fills the cache later.
    if (m_rankings && (everything || (listsChanged && !changes.isNamed(RecordType::TermTopApps)))) {
        auto read = m_context.fetchAll<TermTopApps>();
        if (!read.ok()) {
            readFailed(read.error());
            return;
        }
        allLists = std::move(read).value();
        // After a full reread the gaps are always compared with those last shown.
        listsChanged = true;
    } else if (m_rankings) {
        for (PersistentID id : changes.ids(RecordType::TermTopApps)) {
            auto list = m_context.fetch<TermTopApps>(id);
            if (!list.ok()) {
                readFailed(list.error());
                return;
            }
            lists.emplace_back(id, std::move(list).value());
        }
    } else if (!app.competitorIDs.isEmpty()) {
        // The rankings were never needed so far: read them now (the gaps are compared).
        auto read = m_context.fetchAll<TermTopApps>();
        if (!read.ok()) {
            readFailed(read.error());
            return;
        }
        allLists = std::move(read).value();
    }
    // The outer optional is empty when the listing was not read; the inner one is empty when it
    // was read and there is none.
    std::optional<std::optional<AppListing>> listing;
    // Never read while edits are unsaved, so a save cannot overwrite typed text. A TrackedApp
    // change can move the active market code and with it the listing.
    if (!m_dirty && (everything || (types & (RecordTypes(RecordType::TrackedApp) | RecordType::AppListing)))) {
        auto read = readListing(app);
        if (!read.ok()) {
            readFailed(read.error());
            return;
        }
        listing = std::move(read).value();
    }
    std::optional<Refreshed> refreshed;
    // Rebuilds only a shown tab, and only when the key changed, unless the model is stale.
    if (m_shown &&
        (everything || (types & (RecordTypes(RecordType::TrackedApp) | RecordType::Keyword | RecordType::KeywordSuggestion)))) {
        auto key = readKey(app);
        if (!key.ok()) {
            readFailed(key.error());
            return;
        }
        if (everything || *key != m_lastKey) {
            auto read = readRefresh(app);
            if (!read.ok()) {
                readFailed(read.error());
                return;
            }
            refreshed = std::move(read).value();
        }
    }

    // Every read succeeded.
    m_stale = false;
    // A full read replaces the whole cache.
    if (allLists) {
        m_rankings.emplace();
        for (const TermTopApps &list : *allLists)
            m_rankings->insert(list.persistentID, list.ranking());
    }
    // Named lists are applied on top; they are only read when the cache already existed.
    for (auto &[id, list] : lists) {
        if (list)
            m_rankings->insert(id, list->ranking());
        else
            m_rankings->remove(id);
    }
    // The audit's inputs are handed over again only when the gaps it shows can differ.
    bool shownChanged = everything || (types & (RecordTypes(RecordType::TrackedApp) | RecordType::CompetitorApp));
    // Computed from the updated cache.
    const QStringList gaps = gapsFor(app);
    // When only lists changed, the view is told only if the gaps differ; a save of a list in
    // another market leaves them equal and emits nothing.
    if (listsChanged && !shownChanged)
        shownChanged = gaps != m_shownGaps;
    if (shownChanged) {
        // Updated only when the view is told, so it always matches what the view last received.
        m_shownGaps = gaps;
        emit storeChanged();
    }
    if (listing)
        takeListing(std::move(*listing));
    if (refreshed) {
        ensureListing(app);   // a market left without one (the app's markets changed)
        takeRefresh(std::move(*refreshed));
    }
}

void InsightsTabModel::readFailed(const StoreError &error) {
    // The flag is cleared only after a storeDidSave whose reads all succeeded.
    m_stale = true;
    report(error);
}

// Creates the active market's listing when there is none: the app's name, its subtitle or empty,
// an empty keyword field, stamped now. A failed write is reported but does not mark the model
// stale.
void InsightsTabModel::ensureListing(const TrackedApp &stored) {
    const QString code = InsightsRules::activeMarketCode(m_market, stored.marketCodes());
    auto existing = stored.listing(m_context, code);
    if (!existing.ok()) {
        readFailed(existing.error());
        return;
    }
    if (!*existing) {
        AppListing listing(code, stored.name, stored.subtitle.value_or(QString()), QString(), m_clock->now());
        listing.appID = m_appID;
        auto writer = m_context.writer();
        if (!writer.insert(listing) || !writer.save()) {
            report(writer.error());
            return;
        }
    }
    // With unsaved edits the shown listing stays; reloading would replace the typed text.
    if (!m_dirty)
        loadListing();
}

StoreResult<std::optional<AppListing>> InsightsTabModel::readListing(const TrackedApp &stored) const {
    return stored.listing(m_context, InsightsRules::activeMarketCode(m_market, stored.marketCodes()));
}

// A missing app yields no listing (taken as nothing), while a failed read keeps the current
// listing and answers false.
bool InsightsTabModel::loadListing() {
    auto stored = m_context.fetch<TrackedApp>(m_appID);
    if (!stored.ok()) {
        readFailed(stored.error());   // the listing shown stays
        return false;
    }
    std::optional<AppListing> loaded;
    if (*stored) {
        auto listing = readListing(**stored);
        if (!listing.ok()) {
            readFailed(listing.error());
            return false;
        }
        loaded = std::move(listing).value();
    }
    takeListing(std::move(loaded));
    return true;
}

void InsightsTabModel::takeListing(std::optional<AppListing> loaded) {
    // Edits of this listing that an earlier save could not write come back with it.
    if (loaded) {
        // Edits stashed for this listing replace the stored texts, set m_dirty so later reads
        // leave them alone, and are scheduled to save again.
        if (const auto kept = m_unsaved.find(loaded->persistentID); kept != m_unsaved.end()) {
            loaded = kept->second;
            m_unsaved.erase(kept);
            m_dirty = true;
            scheduleSave();
        }
    }
    // Only the id and the three texts are compared; updatedAt is ignored, so reading back the
    // model's own saved edits emits no listingChanged.
    const bool same = loaded.has_value() == m_listing.has_value() &&
                      (!loaded || (loaded->persistentID == m_listing->persistentID && loaded->name == m_listing->name &&
                                   loaded->subtitle == m_listing->subtitle &&
                                   loaded->keywordField == m_listing->keywordField));
    // Assigned even when the texts are the same, so other fields such as updatedAt follow the
    // store.
    m_listing = std::move(loaded);
    if (!same)
        emit listingChanged();
}

void InsightsTabModel::selectMarket(const QString &code) {
    if (code == m_market)
        return;
    // Edits that cannot be saved now stay with the model, shown again in their
    // market and written by a later save.
    if (!saveListing() && m_dirty && m_listing)
        m_unsaved.insert_or_assign(m_listing->persistentID, *m_listing);
    // Switched only after the save above, which works on the old market's m_listing.
    m_market = code;
    // Emitted after m_market is set, so when the view echoes this back as the column filter,
    // setColumnMarket sees an equal code and returns.
    emit marketCodeWritten(code);
    if (const std::optional<TrackedApp> stored = app())
        PerAppPreferences(m_defaults).setInsightsMarket(code, stored->adamID);
    // The old market's edits are either saved or stashed in m_unsaved by now.
    m_dirty = false;
    // The listing shown belongs to the market left: when the new market's cannot be
    // read, none is shown (and no edit can land in the other market's row)
    // until a later save or refresh reads it.
    if (!loadListing())
        takeListing(std::nullopt);
    emit marketChanged();
    checkKey();
}

void InsightsTabModel::setColumnMarket(const std::optional<QString> &code) {
    // Codes the app does not have are ignored, so a filter to such a market leaves the tab as it
    // is.
    if (!code || code->isEmpty() || *code == m_market)
        return;
    const std::optional<TrackedApp> stored = app();
    if (!stored || !stored->marketCodes().contains(*code))
        return;
    selectMarket(*code);
}

void InsightsTabModel::editListing(Field field, const QString &text) {
    if (!m_listing)
        return;
    // Any field other than name or subtitle edits the keyword field.
    QString &target = field == Field::name       ? m_listing->name
                      : field == Field::subtitle ? m_listing->subtitle
                                                 : m_listing->keywordField;
    // An unchanged text returns before stamping, so a no-op edit schedules no save.
    if (target == text)
        return;
    target = text;
    m_listing->updatedAt = m_clock->now();
    m_dirty = true;
    scheduleSave();
    emit listingEdited();
}

void InsightsTabModel::appendToKeywordField(const QStringList &terms) {
    if (!m_listing || terms.isEmpty())
        return;
    editListing(Field::keywords, InsightsRules::appendToKeywordField(m_listing->keywordField, terms));
    // The view's audit card reacts to listingChanged, not to listingEdited, so this shows the
    // appended words; it is emitted even when the append left the text unchanged.
    emit listingChanged();
}

void InsightsTabModel::scheduleSave() {
    // Cancelling the earlier wait means only the last edit's timer saves: edits at 0.0 s and 0.6 s
    // save once, at 1.6 s.
    if (m_pendingSave)
        m_pendingSave->cancel();
    m_pendingSave = std::make_unique<Platform::CancellationSource>();
    saveAfterDelay(m_clock, listingSaveDelay, m_pendingSave->token(), m_alive, this);
}

// Only the texts and updatedAt are copied into the freshly fetched row, so its other stored fields
// are kept; a deleted row answers gone.
InsightsTabModel::Written InsightsTabModel::writeListing(const AppListing &edited) {
    auto stored = m_context.fetch<AppListing>(edited.persistentID);
    if (!stored.ok()) {
        report(stored.error());
        return Written::failed;
    }
    if (!*stored)
        return Written::gone;
    AppListing row = **stored;
    row.name = edited.name;
    row.subtitle = edited.subtitle;
    row.keywordField = edited.keywordField;
    row.updatedAt = edited.updatedAt;
    auto writer = m_context.writer();
    if (!writer.update(row) || !writer.save()) {
        report(writer.error());
        return Written::failed;
    }
    return Written::saved;
}

bool InsightsTabModel::saveListing() {
    // The pending wait is cancelled first so that its timer does not save a second time.
    if (m_pendingSave) {
        m_pendingSave->cancel();
        m_pendingSave.reset();
    }
    bool saved = true;
    // Edits left in another market by a failed save: written now, or kept for the next try.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        // Stashed edits whose row is gone are dropped just like saved ones.
        if (writeListing(it->second) == Written::failed) {
            saved = false;
            ++it;
        } else {
            it = m_unsaved.erase(it);
        }
    }
    if (!m_dirty || !m_listing)
        return saved;
    switch (writeListing(*m_listing)) {
    // m_dirty stays set, so the next edit, save or quit tries again.
    case Written::failed: return false;
    case Written::gone:
        // The listing went with its app (or all data): its edits have no place left.
        m_dirty = false;
        // Shows whatever is stored now in place of the dropped edits.
        loadListing();
        return saved;
    case Written::saved: break;
    }
    m_dirty = false;
    return saved;
}

// Without addTerm, or when it returns no suggestion, nothing is stored or measured.
void InsightsTabModel::check(const QString &term) {
    if (!m_addTerm)
        return;
    const QString code = activeStorefront().code();
    const std::optional<PersistentID> suggestion = m_addTerm(term, m_appID, code);
    if (!suggestion || !m_metrics)
        return;
    // Not tied to the tab: the measurement finishes even when the tab closes.
    m_metrics->measure({*suggestion}, m_appID);
}

// Goes through the runner when there is one; otherwise it is only logged.
void InsightsTabModel::report(const StoreError &error) {
    if (m_runner)
        m_runner->report(error);
    else
        qCWarning(Platform::Log::persistence()).noquote() << error.message;
}

} // namespace Vemra
