/*
 * Keeps the inspector's view of one competitor beside the user's app in one storefront: stored
 * rows read from the ModelContext, and a live App Store lookup. The constructor reads everything,
 * then subscribes follow to batched store saves. follow, readAll and setMarketCode read through
 * readRows and take results over only when every read succeeded. A failure keeps the previous
 * state and clears m_current, so the next save reads everything. load is a coroutine that copies
 * what it needs before awaiting and hands its answer to finishLoad, which drops answers for a
 * market no longer active and writes a found listing back into the competitor row.
 */
#include "Vemra/Views/Competitors/CompetitorListingModel.h"

#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Discovery/SuggestionStore.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

namespace {
// The record types whose saves the StoreChangeBatch reports; follow tests that a save names each
// of these same four types before reading only part of the store.
constexpr RecordTypes shownTypes = RecordTypes(RecordType::TrackedApp) | RecordType::CompetitorApp
                                   | RecordType::TermTopApps | RecordType::AppListing;
}

CompetitorListingModel::CompetitorListingModel(CompetitorViewServices services, const CompetitorApp &competitor,
                                               const TrackedApp &app, Storefront market, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_competitor(competitor), m_app(app),
      m_activeMarket(std::move(market)) {
    // The result is not checked: a failed read has already cleared m_current, so the first save
    // that arrives reads everything again.
    readAll();
    // The batch is a child of this model, so it and its connection end with the model.
    auto *saves = new StoreChangeBatch(*m_services.context, shownTypes, this);
    connect(saves, &StoreChangeBatch::changed, this, &CompetitorListingModel::follow);
}

// The shared flag turns false so a load that resumes after destruction returns without touching
// members; cancelling the lifetime source then reaches every retry, which uses its token, and
// every market load, whose source is made from it.
CompetitorListingModel::~CompetitorListingModel() {
    *m_alive = false;
    m_lifetime.cancel();
}

void CompetitorListingModel::follow(const StoreChanges &changes) {
    // named stays true only when the save names the changed ids of all four shown types; a single
    // unnamed type falls back to a full read.
    bool named = true;
    for (RecordType type : {RecordType::TrackedApp, RecordType::CompetitorApp, RecordType::TermTopApps,
                            RecordType::AppListing})
        named = named && changes.isNamed(type);
    if (!m_current || !named) {
        readAll();   // saves the store cannot name, or missed by a failed read
        // changed is emitted here even when readAll failed, since readFailed emits only on
        // entering the failed state.
        emit changed();
        return;
    }
    // The rows need reading when the app row, the competitor row or any AppListing owned by the
    // app changed; any named top-app list may change the searches, whatever its term.
    const bool rows = changes.ids(RecordType::TrackedApp).contains(m_app.persistentID) ||
                      changes.ids(RecordType::CompetitorApp).contains(m_competitor.persistentID) ||
                      changes.owners(RecordType::AppListing).contains(m_app.persistentID);
    const bool lists = !changes.ids(RecordType::TermTopApps).isEmpty();
    if (!rows && !lists)
        return;   // nothing this inspector shows
    // Everything named is read before anything is taken over.
    std::optional<Rows> read;
    // readRows reports its own failure, so returning here leaves everything as readFailed set it.
    if (rows && !(read = readRows()))
        return;
    std::optional<NamedRecords<TermTopApps>> namedLists;
    if (lists) {
        auto found = readNamed<TermTopApps>(*m_services.context, changes.ids(RecordType::TermTopApps));
        if (!found.ok()) {
            readFailed(found.error());
            return;
        }
        namedLists = std::move(found).value();
    }
    if (read)
        takeRows(std::move(*read));
    if (namedLists) {
        for (const auto &[id, list] : *namedLists) {
            // Each named list loses its old entry first, so a deleted list (null) or one with no
            // result for these apps drops out; the adamIDs used are those of the rows just taken
            // over.
            m_rankedByList.erase(id);
            if (!list)
                continue;
            if (auto result = ListingPresentation::rankedSearchResult(*list, m_activeMarket.code(),
                                                                      m_competitor.adamID, m_app.adamID))
                m_rankedByList.insert_or_assign(id, std::move(*result));
        }
        placeRanked();
    }
    // A successful partial read clears the warning; m_current was already true to get here.
    m_readFailed = false;
    emit changed();
}

std::optional<CompetitorListingModel::Rows> CompetitorListingModel::readRows() {
    // A row that is gone keeps the values last read.
    const ModelContext &context = *m_services.context;
    // fetch yields either a failure or an optional row; an empty row means the record is gone, and
    // value_or below then keeps the last values read.
    auto competitor = context.fetch<CompetitorApp>(m_competitor.persistentID);
    if (!competitor.ok()) {
        readFailed(competitor.error());
        return std::nullopt;
    }
    auto app = context.fetch<TrackedApp>(m_app.persistentID);
    if (!app.ok()) {
        readFailed(app.error());
        return std::nullopt;
    }
    // The listing is read for the fetched app when it still exists, else for the copy held, always
    // in the active market.
    auto listing = (*app ? **app : m_app).listing(context, m_activeMarket.code());
    if (!listing.ok()) {
        readFailed(listing.error());
        return std::nullopt;
    }
    return Rows{std::move(*competitor).value_or(m_competitor), std::move(*app).value_or(m_app), std::move(*listing)};
}

void CompetitorListingModel::takeRows(Rows rows) {
    m_competitor = std::move(rows.competitor);
    m_app = std::move(rows.app);
    m_ownListing = std::move(rows.ownListing);
}

bool CompetitorListingModel::readAll() {
    // The rows and every list of the active market, read before any is taken over.
    std::optional<Rows> rows = readRows();
    if (!rows)
        return false;
    // Every stored list is fetched; rankedSearchResult gets the market code and both adamIDs, and
    // only lists it returns a result for are kept.
    auto lists = m_services.context->fetchAll<TermTopApps>();
    if (!lists.ok()) {
        readFailed(lists.error());
        return false;
    }
    takeRows(std::move(*rows));
    // Cleared only after the takeover so the map is rebuilt against the new rows, and never
    // emptied by a failed fetch.
    m_rankedByList.clear();
    for (const TermTopApps &list : *lists)
        if (auto result = ListingPresentation::rankedSearchResult(list, m_activeMarket.code(), m_competitor.adamID,
                                                                  m_app.adamID))
            m_rankedByList.insert_or_assign(list.persistentID, std::move(*result));
    placeRanked();
    m_current = true;
    m_readFailed = false;
    return true;
}

void CompetitorListingModel::readFailed(const StoreError &error) {
    // What was read last stays; the next save reads everything again.
    m_services.runner->report(error);
    m_current = false;
    // changed is emitted only on the switch into the failed state, so repeated failures while
    // already failed cause no extra render.
    const bool changedState = !m_readFailed;
    m_readFailed = true;
    if (changedState)
        emit changed();
}

void CompetitorListingModel::placeRanked() {
    // m_ranked is rebuilt wholly from the map, iterated in persistent-id order, then sorted for
    // display, so its order never depends on which save filled which entry.
    m_ranked.clear();
    for (const auto &[id, result] : m_rankedByList)
        m_ranked.append(result);
    ListingPresentation::sortRankedSearchResults(m_ranked);
}

AppSummary CompetitorListingModel::shownListing() const {
    // Once a lookup has found the app, its listing wins; nothing in this model resets m_full.
    return m_full ? *m_full : m_competitor.summary();
}

CompetitorListingModel::Content CompetitorListingModel::content() const {
    // A fetched listing keeps the sections up even while a retry runs or after a later failure;
    // without one, a running load shows the placeholder, and a finished load with no error shows
    // the sections for the stored summary.
    if (m_full)
        return Content::sections;
    if (isLoading())
        return Content::loading;
    if (m_error)
        return Content::failed;
    return Content::sections;
}

void CompetitorListingModel::setMarketCode(const std::optional<QString> &code) {
    if (!code)
        return;
    // An unknown code ends the loop with nothing changed, and the active code returns early so no
    // new load starts.
    for (const Storefront &market : m_app.markets()) {
        if (market.code() != *code)
            continue;
        if (market.code() == m_activeMarket.code())
            return;
        m_activeMarket = market;
        // A failed read takes nothing over, so m_competitor and m_app keep their earlier values.
        if (!readAll()) {
            // What was read belongs to the market left: nothing of it shows under this one.
            m_rankedByList.clear();
            placeRanked();
            m_ownListing.reset();
        }
        emit activeMarketChanged();
        emit changed();
        // start cancels the load of the market left; finishLoad would drop its answer anyway, as
        // the market code no longer matches.
        start();
        return;
    }
}

void CompetitorListingModel::start() {
    if (m_marketLoad)
        m_marketLoad->cancel();
    // The new source is made from the lifetime token, so destruction cancels it too.
    m_marketLoad = std::make_unique<Platform::CancellationSource>(m_lifetime.token());
    load(m_marketLoad->token());
}

void CompetitorListingModel::retry() {
    // Uses the lifetime token, so a market switch never cancels a retry; finishLoad still drops
    // its answer if the market changed meanwhile.
    load(m_lifetime.token());
}

QCoro::Task<void> CompetitorListingModel::load(Platform::CancellationToken token) {
    // Everything used after the await is copied first: by the time the lookup returns, the model
    // may be gone or the market switched.
    const auto alive = m_alive;
    const auto appStore = m_services.appStore;
    const Storefront market = m_activeMarket;
    const qint64 adamID = m_competitor.adamID;
    ++m_running;
    // Clearing the error and emitting before the await lets content() show the placeholder instead
    // of the old failure, unless a listing is already shown.
    m_error.reset();
    emit changed();
    std::optional<AppSummary> listing;
    std::optional<QString> error;
    try {
        listing = co_await appStore->lookup(adamID, market, token);
    } catch (const Platform::CancellationError &) {
        // Cancellation is not a failure, so no message is kept for it.
        error.reset();
    } catch (const std::exception &failure) {
        error = AppStoreClient::userFacingMessage(failure);
    }
    // After destruction nothing is touched, not even m_running.
    if (!*alive)
        co_return;
    --m_running;
    // A cancelled load still ends through finishLoad with nothing to apply, so the lowered count
    // of running loads is rendered.
    if (token.isCancelled()) {
        listing.reset();
        error.reset();
    }
    finishLoad(market.code(), std::move(listing), std::move(error));
}

void CompetitorListingModel::finishLoad(const QString &market, std::optional<AppSummary> listing,
                                        std::optional<QString> error) {
    // An answer for a market that is no longer shown is dropped.
    if (market == m_activeMarket.code()) {
        // m_error is only set here; it is cleared when a load starts.
        if (error)
            m_error = std::move(error);
        if (listing) {
            m_full = listing;
            ModelContext &context = *m_services.context;
            // The row is read fresh rather than taken from m_competitor; a deleted row is left
            // alone while the fetched listing still shows.
            auto row = context.fetch<CompetitorApp>(m_competitor.persistentID);
            if (!row.ok()) {
                m_services.runner->report(row.error());
            } else if (*row) {
                CompetitorApp updated = **row;
                updated.update(*listing, m_services.timeSource()->now());
                auto writer = context.writer();
                // A failed update skips the save; either failure is reported with the writer's
                // error, and m_full stays set.
                if (!writer.update(updated) || !writer.save())
                    m_services.runner->report(writer.error());
            }
        }
    }
    emit changed();
}

void CompetitorListingModel::clearActionError() {
    setActionError(std::nullopt);
}

void CompetitorListingModel::setActionError(std::optional<QString> message) {
    // An unchanged message emits nothing, so clearing an absent error costs no render.
    if (message == m_actionError)
        return;
    m_actionError = std::move(message);
    emit changed();
}

bool CompetitorListingModel::track(const QString &term) {
    TrackingRunner &runner = *m_services.runner;
    const TrackOutcome outcome =
        KeywordTracker(*m_services.context, runner, m_services.analytics, m_services.timeSource())
            .track(m_app.persistentID, QStringList{term}, QStringList{m_activeMarket.code()},
                   KeywordsAddedSource::competitorInspector);
    if (!outcome.stored()) {
        runner.report(outcome.error);
        // The sentence names the term in its normal form, as it would have been stored.
        setActionError(tr("\u2018%1\u2019 could not be saved, so it is not tracked.")
                           .arg(RankingEngine::KeywordNormalizer::normalize(term)));
        return false;
    }
    // Nothing new was stored but nothing failed either, so actionError is left as it was.
    if (outcome.created.empty())
        return false;   // blank, already tracked, or the app is gone
    setActionError(std::nullopt);
    return true;
}

bool CompetitorListingModel::addToResearch(const QStringList &terms) {
    ModelContext &context = *m_services.context;
    TrackingRunner &runner = *m_services.runner;
    const QString failed = tr("The searches could not be saved, so nothing was added to research.");
    auto app = context.fetch<TrackedApp>(m_app.persistentID);
    if (!app.ok()) {
        runner.report(app.error());
        setActionError(failed);
        return false;
    }
    // A deleted app adds nothing and shows no error.
    if (!*app)
        return false;
    QList<KeywordDiscovery::KeywordCandidate> candidates;
    for (const QString &term : terms) {
        const QString normal = RankingEngine::KeywordNormalizer::normalize(term);
        // Terms that normalize to nothing are skipped; a list of only blank terms still goes
        // through merge with no candidates.
        if (normal.isEmpty())
            continue;
        candidates.append(KeywordDiscovery::KeywordCandidate::make(
            normal, KeywordDiscovery::CandidateSources{KeywordDiscovery::CandidateSource::competitorTitle},
            std::nullopt, 3.0));
    }
    auto writer = context.writer();
    const auto merged = SuggestionStore::merge(candidates, **app, m_activeMarket.code(),
                                               QString::fromLatin1(SuggestionStore::researchSource), context, writer,
                                               m_services.timeSource()->now());
    if (!merged.ok()) {
        // The writer's pending changes are discarded so nothing of a failed merge gets saved.
        writer.discard();
        runner.report(merged.error());
        setActionError(failed);
        return false;
    }
    if (!writer.save()) {
        runner.report(writer.error());
        setActionError(failed);
        return false;
    }
    setActionError(std::nullopt);
    return true;
}

void CompetitorListingModel::addGapsToResearch() {
    QStringList terms;
    for (const RankedSearchResult &gap : gapResults())
        terms.append(gap.term);
    if (!addToResearch(terms))
        return;
    // Counts the gap terms handed over, blanks included, and only after a stored merge: three
    // gaps, one of them blank after normalizing, still show 3.
    m_addedGaps = int(terms.size());
    emit addedGapsChanged();
    emit changed();
}

} // namespace Vemra
