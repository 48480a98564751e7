/*
 * Keeps the competitors tab's rows for one tracked app. It reads the app, its competitors, its
 * keywords and every stored TermTopApps list, turns each list that overlaps the competitors into a
 * CompetitorRow, and keeps those rows sorted in m_ordered. place() narrows them to the tab's
 * markets in m_rows, and refilter() applies the competitor, gap and sort settings into m_filtered
 * before emitting changed. Store batches reach follow(), which rereads everything or patches only
 * the named keywords and lists. Scanner signals only re-emit changed, which the header state
 * reads.
 */
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

namespace Vemra {

using AppStoreClient::Storefront;

namespace {
// Only changes to these four record types reach follow; saves of any other type never reread the
// tab.
constexpr RecordTypes shownTypes = RecordTypes(RecordType::TrackedApp) | RecordType::Keyword
                                   | RecordType::CompetitorApp | RecordType::TermTopApps;

// The key joins storefront and term with a bar, for example "us" and "notes" give "us|notes". It
// indexes both m_tracked and m_listBySearch.
QString searchOf(const QString &storefrontCode, const QString &term) {
    return storefrontCode + QLatin1Char('|') + term;
}
} // namespace

CompetitorsTabModel::CompetitorsTabModel(CompetitorViewServices services, PersistentID appID,
                                         std::optional<QString> marketCode, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_appID(appID), m_marketCode(std::move(marketCode)) {
    // A failed first read is reported, but place still runs, so the rows and the filter are built
    // from whatever state is current.
    if (auto error = reload())
        m_services.runner->report(*error);
    place();
    auto *saves = new StoreChangeBatch(*m_services.context, shownTypes, this);
    connect(saves, &StoreChangeBatch::changed, this, &CompetitorsTabModel::follow);
    // The scanner is optional. Its signals only emit changed, which is enough because the header
    // reads the scanner directly.
    if (CompetitorScanner *scanner = m_services.scanner) {
        for (auto signal : {&CompetitorScanner::activeAppIDChanged, &CompetitorScanner::completedChanged,
                            &CompetitorScanner::totalChanged, &CompetitorScanner::lastErrorChanged})
            connect(scanner, signal, this, &CompetitorsTabModel::changed);
    }
}

std::optional<StoreError> CompetitorsTabModel::reload() {
    // While this is false, the next batch in follow forces a full reread, so a failed reload is
    // retried on the next store change.
    m_isCurrent = false;   // until every read below succeeded
    const ModelContext &context = *m_services.context;
    auto app = context.fetch<TrackedApp>(m_appID);
    // Each error returns before any member is touched, so the rows last read stay intact.
    if (!app.ok())
        return app.error();
    std::vector<CompetitorApp> competitors;
    std::vector<Keyword> keywords;
    std::vector<TermTopApps> lists;
    // When the app no longer exists, the vectors stay empty and m_app takes the empty result,
    // which leaves no rows.
    if (*app) {
        auto storedCompetitors = (*app)->competitors(context);
        if (!storedCompetitors.ok())
            return storedCompetitors.error();
        auto storedKeywords = (*app)->keywords(context);
        if (!storedKeywords.ok())
            return storedKeywords.error();
        // Every stored list is read, not only this app's; the market filter in place narrows them.
        auto storedLists = context.fetchAll<TermTopApps>();
        if (!storedLists.ok())
            return storedLists.error();
        competitors = std::move(storedCompetitors).value();
        keywords = std::move(storedKeywords).value();
        lists = std::move(storedLists).value();
    }

    ++m_fullReads;
    m_app = std::move(*app);
    m_competitors = CompetitorsTab::distinct(competitors);   // a competitor stored twice counts once
    m_directory = CompetitorsTab::directory(m_competitors);
    const QList<qint64> ids = m_directory.keys();
    m_competitorIDs = QSet<qint64>(ids.begin(), ids.end());
    m_keywordSearches.clear();
    m_tracked.clear();
    for (const Keyword &keyword : keywords) {
        const QString search = searchOf(keyword.storefrontCode, keyword.term);
        m_keywordSearches.insert(keyword.persistentID, search);
        // The count is kept per search, so two keywords on "us|notes" give 2, and removing one
        // keeps the search tracked.
        ++m_tracked[search];
    }
    m_ordered.clear();
    m_lists.clear();
    m_listBySearch.clear();
    // setList reads m_app, m_competitorIDs, m_directory and m_tracked, so it must run after all of
    // them are filled.
    for (const TermTopApps &list : lists)
        setList(list);
    m_unread.reset();
    m_isCurrent = true;
    return std::nullopt;
}

void CompetitorsTabModel::follow(const StoreChanges &batch) {
    // Changes left over from a failed named read are merged into this batch, so they are retried
    // and not lost.
    StoreChanges changes = m_unread.value_or(StoreChanges());
    changes.merge(batch);
    const auto readAll = [this] {
        if (auto error = reload()) {
            m_services.runner->report(*error);
            return;   // the rows last read stay
        }
        place();
    };
    // A full reread is needed when the last read failed, when there is no app, when the app itself
    // changed, or when any of its competitors changed.
    bool whole = !m_isCurrent || !m_app || changes.ids(RecordType::TrackedApp).contains(m_appID) ||
                 changes.owners(RecordType::CompetitorApp).contains(m_appID);
    // A batch that does not name the ids of a watched type cannot be patched piece by piece, so it
    // forces a full reread.
    for (RecordType type : {RecordType::TrackedApp, RecordType::Keyword, RecordType::CompetitorApp,
                            RecordType::TermTopApps})
        whole = whole || !changes.isNamed(type);
    if (whole) {
        readAll();
        return;
    }

    // The named keywords of the app and the named lists, read into locals first.
    const ModelContext &context = *m_services.context;
    // Keywords are read only when a keyword change belongs to this app. Lists are read only when
    // the keyword read succeeded.
    auto keywords = readNamed<Keyword>(context, changes.owners(RecordType::Keyword).contains(m_appID)
                                                    ? changes.ids(RecordType::Keyword) : QSet<PersistentID>());
    auto lists = readNamed<TermTopApps>(context, keywords.ok() ? changes.ids(RecordType::TermTopApps)
                                                               : QSet<PersistentID>());
    if (!keywords.ok() || !lists.ok()) {
        // The merged changes wait in m_unread and are merged into the next batch.
        m_unread = std::move(changes);
        m_services.runner->report(!keywords.ok() ? keywords.error() : lists.error());
        return;   // the rows last read stay
    }
    m_unread.reset();
    m_namedReads += int(keywords->size() + lists->size());
    if (keywords->empty() && lists->empty())
        return;

    bool changed = false;
    for (const auto &[id, keyword] : *keywords) {
        // A keyword that was deleted or moved to another app maps to an empty search, which
        // untracks its old search.
        const QString search =
            keyword && keyword->appID == m_appID ? searchOf(keyword->storefrontCode, keyword->term) : QString();
        const QString was = m_keywordSearches.value(id);
        if (search == was)
            continue;
        QStringList flipped;
        // flipped collects the searches whose tracked state changes. For example, moving a keyword
        // from "us|a" (count 1) to "us|b" (count 0) drops a to 0 and raises b to 1, so both flip.
        if (!was.isEmpty() && --m_tracked[was] <= 0) {
            m_tracked.remove(was);
            flipped << was;
        }
        if (search.isEmpty()) {
            m_keywordSearches.remove(id);
        } else {
            m_keywordSearches.insert(id, search);
            if (++m_tracked[search] == 1)
                flipped << search;
        }
        for (const QString &flippedSearch : std::as_const(flipped)) {
            // Only the isTracked flag of an existing row is patched; the row's place in m_ordered
            // does not change.
            const auto list = m_lists.find(m_listBySearch.value(flippedSearch));
            if (list != m_lists.end() && list->second.row) {
                list->second.row->isTracked = m_tracked.contains(flippedSearch);
                changed = true;
            }
        }
    }
    for (const auto &[id, list] : *lists) {
        const auto found = m_lists.find(id);
        // A list that was shown and is now deleted still counts as a change, so its row leaves the
        // tab.
        const bool wasShown = found != m_lists.end() && found->second.row;
        if (found != m_lists.end())
            removeList(found);
        if (list)
            setList(*list);
        const auto now = m_lists.find(id);
        changed = changed || wasShown || (now != m_lists.end() && now->second.row);
    }
    if (changed)
        place();
}

// The tie on the id makes the order strict, so two lists with equal overlap are distinct set
// entries and keep the store's order.
bool CompetitorsTabModel::OverlapOrder::operator()(const ListEntry *a, const ListEntry *b) const {
    if (KeywordMetrics::CompetitorOverlap::isBefore(*a->termRow, *b->termRow))
        return true;
    if (KeywordMetrics::CompetitorOverlap::isBefore(*b->termRow, *a->termRow))
        return false;
    return a->id < b->id;   // the store's order
}

void CompetitorsTabModel::removeList(std::map<PersistentID, ListEntry>::iterator list) {
    // Only entries with a row are in m_ordered. The entry must be erased there before the map node
    // goes, because the comparator dereferences its termRow.
    if (list->second.row)
        m_ordered.erase(&list->second);
    m_listBySearch.remove(list->second.search);
    m_lists.erase(list);
}

void CompetitorsTabModel::setList(const TermTopApps &list) {
    if (const auto stored = m_lists.find(list.persistentID); stored != m_lists.end())
        removeList(stored);
    ListEntry entry;
    entry.id = list.persistentID;
    entry.search = searchOf(list.storefrontCode, list.term);
    entry.storefrontCode = list.storefrontCode;
    // Without an app or competitors, the entry gets no row but is still kept, so a later keyword
    // change can find it by search.
    if (m_app && !m_competitorIDs.isEmpty()) {
        entry.termRow = KeywordMetrics::CompetitorOverlap::row(list.ranking(), m_competitorIDs, m_app->adamID, 1);
        if (entry.termRow)
            entry.row = CompetitorRow(*entry.termRow, m_directory, int(m_directory.size()),
                                      m_tracked.contains(entry.search));
    }
    m_listBySearch.insert(entry.search, list.persistentID);
    // m_ordered holds pointers into map nodes. std::map nodes keep their address through other
    // inserts and erases, so a pointer stays valid until removeList.
    const ListEntry &stored = m_lists.emplace(list.persistentID, std::move(entry)).first->second;
    if (stored.row)
        m_ordered.insert(&stored);
}

void CompetitorsTabModel::place() {
    // The rows of the tab's markets in the overlap order; ties keep the order of the stored lists.
    const QStringList codes = m_marketCode ? QStringList{*m_marketCode}
                                           : (m_app ? m_app->marketCodes() : QStringList());
    const QSet<QString> markets(codes.begin(), codes.end());
    m_rows.clear();
    m_rows.reserve(qsizetype(m_ordered.size()));
    for (const ListEntry *entry : m_ordered)
        if (markets.contains(entry->storefrontCode))
            m_rows.append(*entry->row);
    // A selection whose competitor has disappeared is reset before filtering.
    if (m_selectedCompetitor && !selectedCompetitor())
        m_selectedCompetitor.reset();   // removed meanwhile: all competitors again
    refilter();
}

void CompetitorsTabModel::refilter() {
    // The result carries rowCount, gapCount and the shown rows that content and headerState read.
    m_filtered = CompetitorsTab::filter(m_rows, m_selectedCompetitor, m_onlyGaps, m_sortOrder);
    emit changed();
}

void CompetitorsTabModel::setMarketCode(const std::optional<QString> &code) {
    if (code == m_marketCode)
        return;
    m_marketCode = code;
    place();
}

// Unlike setMarketCode, this also emits marketCodeWritten, and only when the code actually
// differs.
void CompetitorsTabModel::writeMarketCode(const std::optional<QString> &code) {
    if (code == m_marketCode)
        return;
    setMarketCode(code);
    emit marketCodeWritten(code);
}

Storefront CompetitorsTabModel::storefront() const {
    // Without an app, the code is looked up directly; a missing or unknown code falls back to the
    // United States storefront.
    if (!m_app)
        return AppStoreClient::Storefronts::storefront(m_marketCode.value_or(QString()))
            .value_or(AppStoreClient::Storefronts::unitedStates());
    return CompetitorsTab::storefront(*m_app, m_marketCode);
}

void CompetitorsTabModel::setSortOrder(const CompetitorSortOrder &order) {
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    refilter();
}

// Changing the selection touches no rows, so it emits changed without a refilter.
void CompetitorsTabModel::setSelection(const std::optional<QString> &id) {
    if (id == m_selection)
        return;
    m_selection = id;
    emit changed();
}

void CompetitorsTabModel::setShowsOnlyGaps(bool on) {
    if (on == m_onlyGaps)
        return;
    m_onlyGaps = on;
    refilter();
}

void CompetitorsTabModel::setSelectedCompetitorID(const std::optional<qint64> &id) {
    if (id == m_selectedCompetitor)
        return;
    m_selectedCompetitor = id;
    // An id that matches no competitor is dropped at once, and the filter runs over all
    // competitors.
    if (m_selectedCompetitor && !selectedCompetitor())
        m_selectedCompetitor.reset();
    refilter();
}

std::optional<CompetitorApp> CompetitorsTabModel::selectedCompetitor() const {
    if (!m_selectedCompetitor)
        return std::nullopt;
    for (const CompetitorApp &competitor : m_competitors) {
        if (competitor.adamID == *m_selectedCompetitor)
            return competitor;
    }
    return std::nullopt;
}

CompetitorsContent CompetitorsTabModel::content() const {
    return CompetitorsTab::content(!m_competitors.empty(), m_rows, m_selectedCompetitor.has_value(),
                                   m_filtered.rowCount, m_filtered.shown);
}

bool CompetitorsTabModel::isScanning() const {
    return m_services.scanner && m_services.scanner->isScanning(m_appID);
}

CompetitorsHeaderState CompetitorsTabModel::headerState() const {
    CompetitorsHeaderFacts facts;
    facts.market = storefront();
    facts.hasCompetitors = !m_competitors.empty();
    if (const CompetitorScanner *scanner = m_services.scanner) {
        // The progress is asked for this app only, while lastError is the scanner's whatever app
        // it came from.
        facts.isScanning = scanner->isScanning(m_appID);
        facts.progress = scanner->progress(m_appID);
        facts.fraction = scanner->fraction();
        facts.lastError = scanner->lastError();
    }
    facts.rowCount = m_filtered.rowCount;
    facts.gapCount = m_filtered.gapCount;
    // The name is set only while the selected competitor still exists in m_competitors.
    if (const auto competitor = selectedCompetitor())
        facts.selectedCompetitorName = competitor->name;
    return competitorsHeaderState(facts);
}

void CompetitorsTabModel::scan() {
    // The scan runs in the same storefront that the header names.
    if (m_services.scanner)
        m_services.scanner->requestScan(m_appID, storefront());
}

void CompetitorsTabModel::cancelScan() {
    if (m_services.scanner)
        m_services.scanner->cancelScan();
}

void CompetitorsTabModel::track(const CompetitorRow &row) {
    // The row's storefront code must resolve, and an app and a scanner must exist; otherwise track
    // does nothing.
    const auto market = AppStoreClient::Storefronts::storefront(row.storefrontCode);
    if (!market || !m_app || !m_services.scanner)
        return;
    // The scanner sends "keywords_added" and starts the first check.
    m_services.scanner->track(row.term, *m_app, market->code());
}

void CompetitorsTabModel::research(const CompetitorRow &row) {
    // Research has the same conditions as track and asks the scanner for research on the row's
    // term and market.
    const auto market = AppStoreClient::Storefronts::storefront(row.storefrontCode);
    if (!market || !m_app || !m_services.scanner)
        return;
    m_services.scanner->research(row.term, *m_app, market->code());
}

} // namespace Vemra
