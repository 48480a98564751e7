/*
 * Turns stored rank events of the last 24 hours into the tray panel's movers: at most three, most
 * important first, grouped by app name. It also formats the panel's status line. MoverReads holds
 * the events read, newest first, with the keywords and apps they use. read() loads everything,
 * apply() folds in one save by the IDs it names, trim() drops aged events and unused lookups, and
 * movers() joins events to names. MenuBarContent forwards the runner's signals as changed and
 * follows saves only while active. It falls back to a full reload whenever a save cannot be
 * followed, and keeps the old movers when a read fails.
 */
#include "Vemra/Shell/MenuBarContent.h"

#include "AppStoreClient/Storefront.h"
#include "RankingEngine/RankFormatter.h"
#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace Vemra {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("MenuBarContent", text); }

QString positionLabel(std::optional<qint64> position) {
    return RankingEngine::RankFormatter::label(position, 250, true);
}

} // namespace

// Places gained: a move from 14 to 8 gives +6, and a fall from 8 to 14 gives −6.
std::optional<qint64> Mover::delta() const {
    if (!fromPosition || !toPosition)
        return std::nullopt;
    return *fromPosition - *toPosition;
}

QString Mover::flag() const {
    // Without a keyword the storefront code is empty, so no flag is asked for.
    if (!hasKeyword)
        return {};
    if (const auto storefront = AppStoreClient::Storefronts::storefront(storefrontCode))
        return storefront->flag();
    // A code outside the table gets the flag of the code all the same.
    return AppStoreClient::Storefront(storefrontCode, QString(), QString()).flag();
}

QString Mover::positionsText() const {
    return positionLabel(fromPosition) + QStringLiteral(" → ") + positionLabel(toPosition);
}

namespace MenuBarRules {

std::vector<MoverGroup> movers(const std::vector<Mover> &newestFirst, const QDateTime &now) {
    // Only the first eventLimit entries are considered, and of those only events strictly later
    // than now − 24 h.
    const QDateTime cutoff = now.addSecs(-windowSeconds);
    std::vector<Mover> recent;
    const size_t considered = std::min(newestFirst.size(), size_t(eventLimit));
    for (size_t i = 0; i < considered; ++i)
        if (newestFirst[i].at > cutoff)
            recent.push_back(newestFirst[i]);
    // Highest importance first, the newer first among equals; the stable sort keeps input order
    // where both tie.
    std::stable_sort(recent.begin(), recent.end(), [](const Mover &a, const Mover &b) {
        const qint64 ia = a.importance();
        const qint64 ib = b.importance();
        if (ia != ib)
            return ia > ib;
        return a.at > b.at;
    });
    if (recent.size() > size_t(moverLimit))
        recent.resize(size_t(moverLimit));

    std::vector<MoverGroup> groups;
    // Groups appear in order of their first event: movers from apps A, B, A give group A with the
    // first and third, then group B with the second.
    for (const Mover &mover : recent) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const MoverGroup &g) { return g.appName == mover.appName; });
        if (group == groups.end())
            groups.push_back({mover.appName, {mover}});
        else
            group->events.push_back(mover);
    }
    return groups;
}

QString statusText(bool isRefreshing, int completed, int total, const std::optional<QDateTime> &lastRefreshAt,
                   const QDateTime &now) {
    if (isRefreshing)
        return tr("Refreshing %1 of %2").arg(QString::number(completed), QString::number(total));
    if (!lastRefreshAt)
        return tr("Never refreshed");
    return tr("Updated %1").arg(RelativeDate::format(*lastRefreshAt, now));
}

QString unknownAppName() { return tr("Unknown app"); }

QString noMovesText() { return tr("No moves in the last 24 hours."); }

QString databaseWarningText() {
    return tr("Vemra could not open its database. Nothing you change now will be saved. Quit and relaunch; if it "
              "persists, export your data from Settings and contact support.");
}

namespace {

// Newest first; the later row first among equal times.
bool isNewer(const RankEvent &a, const RankEvent &b) {
    // Equal times fall back to the larger persistentID first, so the order is total and
    // repeatable.
    if (a.at != b.at)
        return a.at > b.at;
    return a.persistentID > b.persistentID;
}

} // namespace

StoreResult<MoverReads> MoverReads::read(const ModelContext &context, const QDateTime &now) {
    // Only events later than the cutoff can be listed, so the newest 100 of
    // those are the newest 100 events as far as the panel is concerned.
    auto stored = context.events(now.addSecs(-windowSeconds));
    if (!stored.ok())
        return stored.error();
    MoverReads reads;
    reads.m_events = std::move(stored).value();
    // Reversed so the list runs newest first, as m_events and the 100-event cut below require.
    std::reverse(reads.m_events.begin(), reads.m_events.end());
    // 130 events later than the cutoff keep the newest 100 and mark the reads incomplete; 80 keep
    // all and stay complete.
    reads.m_complete = reads.m_events.size() <= size_t(eventLimit);
    if (!reads.m_complete)
        reads.m_events.resize(size_t(eventLimit));

    QSet<PersistentID> keywordIDs;
    // A keywordID of 0 means the event has no keyword, so nothing is read for it.
    for (const RankEvent &event : reads.m_events)
        if (event.keywordID != 0)
            keywordIDs.insert(event.keywordID);
    // Keywords are read before apps because the apps to read come from the keywords' appID.
    auto keywords = readNamed<Keyword>(context, keywordIDs);
    if (!keywords.ok())
        return keywords.error();
    QSet<PersistentID> appIDs;
    for (const auto &[id, keyword] : *keywords)
        if (keyword && keyword->appID != 0)
            appIDs.insert(keyword->appID);
    auto apps = readNamed<TrackedApp>(context, appIDs);
    if (!apps.ok())
        return apps.error();
    for (auto &[id, keyword] : *keywords)
        reads.m_keywords.insert(id, std::move(keyword));
    for (auto &[id, app] : *apps)
        reads.m_apps.insert(id, std::move(app));
    return reads;
}

StoreResult<std::optional<MoverReads>> MoverReads::apply(const ModelContext &context, const StoreChanges &changes,
                                                         const QDateTime &now, int &readCount) const {
    // A save that does not name its rows of all three types cannot be followed; the empty optional
    // makes the caller read everything again.
    for (RecordType type : {RecordType::RankEvent, RecordType::Keyword, RecordType::TrackedApp})
        if (!changes.isNamed(type))
            return std::optional<MoverReads>();

    // Everything is read before anything is taken over. Every named event may
    // be a new mover; keywords and apps only matter when an event uses them.
    const QSet<PersistentID> &eventIDs = changes.ids(RecordType::RankEvent);
    auto events = readNamed<RankEvent>(context, eventIDs);
    if (!events.ok())
        return events.error();
    // readCount grows by the IDs asked for, whether or not each record still exists.
    readCount += int(eventIDs.size());
    // The owners to read: those held that a save names, and those the records
    // just read use that are not held yet.
    const auto ownersToRead = [](const QSet<PersistentID> &named, const auto &held, const auto &users,
                                 auto ownerOf) {
        QSet<PersistentID> ids;
        for (PersistentID id : named)
            if (held.contains(id))
                ids.insert(id);
        for (const auto &[id, user] : users)
            if (user && ownerOf(*user) != 0 && !held.contains(ownerOf(*user)))
                ids.insert(ownerOf(*user));
        return ids;
    };
    const QSet<PersistentID> keywordIDs = ownersToRead(changes.ids(RecordType::Keyword), m_keywords, *events,
                                                       [](const RankEvent &event) { return event.keywordID; });
    auto keywords = readNamed<Keyword>(context, keywordIDs);
    if (!keywords.ok())
        return keywords.error();
    readCount += int(keywordIDs.size());
    // Apps are taken only from the keywords just read; the apps of held keywords that the save did
    // not name are already held.
    const QSet<PersistentID> appIDs = ownersToRead(changes.ids(RecordType::TrackedApp), m_apps, *keywords,
                                                   [](const Keyword &keyword) { return keyword.appID; });
    auto apps = readNamed<TrackedApp>(context, appIDs);
    if (!apps.ok())
        return apps.error();
    readCount += int(appIDs.size());

    // Changes go into a copy, so a failed read above leaves these reads, and the panel, as they
    // were.
    MoverReads next = *this;
    QSet<PersistentID> goneKeywords;
    for (auto &[id, keyword] : *keywords) {
        if (!keyword)
            goneKeywords.insert(id);   // its events went with it
        next.m_keywords.insert(id, std::move(keyword));
    }
    for (auto &[id, app] : *apps)
        next.m_apps.insert(id, std::move(app));
    const QDateTime cutoff = now.addSecs(-windowSeconds);
    // An event stays listed only if it still exists, is not older than the cutoff and its keyword
    // was not deleted.
    const auto listed = [&](const std::optional<RankEvent> &event) {
        return event && event->at >= cutoff && !goneKeywords.contains(event->keywordID);
    };
    QSet<PersistentID> kept;   // named events listed after the save
    for (const auto &[id, event] : *events)
        if (listed(event))
            kept.insert(id);
    bool removed = false;
    // Every held event the save names, or whose keyword went, is dropped. removed records whether
    // any of them will not come back below.
    std::erase_if(next.m_events, [&](const RankEvent &event) {
        if (!eventIDs.contains(event.persistentID) && !goneKeywords.contains(event.keywordID))
            return false;
        removed = removed || !kept.contains(event.persistentID);
        return true;
    });
    // An event that leaves a list cut at 100 leaves room for one that was never read.
    if (removed && !m_complete)
        return std::optional<MoverReads>();
    // Named events still listed return, updated or new, and are re-sorted into place.
    for (auto &[id, event] : *events)
        if (listed(event))
            next.m_events.push_back(std::move(*event));
    std::sort(next.m_events.begin(), next.m_events.end(), isNewer);
    // Adding new events can push the list past eventLimit; trim cuts it back and drops lookups
    // that no event uses.
    next.trim(cutoff);
    return std::optional<MoverReads>(std::move(next));
}

void MoverReads::trim(const QDateTime &cutoff) {
    // Events that grew too old leave, and with them any that a cut left unread (they are older still).
    const size_t before = m_events.size();
    // Any event that aged out means every event the cut left unread was older still, so the list
    // is complete again.
    std::erase_if(m_events, [&](const RankEvent &event) { return event.at < cutoff; });
    if (m_events.size() < before)
        m_complete = true;
    // Example: 100 held and complete plus 2 new gives 102, which is cut to 100 and marked
    // incomplete.
    if (m_events.size() > size_t(eventLimit)) {
        m_events.resize(size_t(eventLimit));
        m_complete = false;
    }
    // The lookups are rebuilt from the kept events alone, including empty entries for deleted
    // keywords. An app survives only through a kept keyword.
    QHash<PersistentID, std::optional<Keyword>> keywords;
    QHash<PersistentID, std::optional<TrackedApp>> apps;
    for (const RankEvent &event : m_events) {
        const auto keyword = m_keywords.constFind(event.keywordID);
        if (keyword == m_keywords.constEnd())
            continue;
        keywords.insert(keyword.key(), *keyword);
        if (*keyword && (*keyword)->appID != 0)
            if (const auto app = m_apps.constFind((*keyword)->appID); app != m_apps.constEnd())
                apps.insert(app.key(), *app);
    }
    m_keywords = std::move(keywords);
    m_apps = std::move(apps);
}

std::vector<Mover> MoverReads::movers() const {
    std::vector<Mover> movers;
    movers.reserve(m_events.size());
    for (const RankEvent &event : m_events) {
        Mover mover;
        mover.eventID = event.persistentID;
        mover.at = event.at;
        mover.kind = event.kind();
        mover.fromPosition = event.fromPosition;
        mover.toPosition = event.toPosition;
        mover.appName = unknownAppName();
        // value() gives an empty optional for an unknown ID, which is treated the same as a
        // deleted keyword: the mover keeps no term and the unknown app name.
        const std::optional<Keyword> keyword = m_keywords.value(event.keywordID);
        if (event.keywordID != 0 && keyword) {
            mover.hasKeyword = true;
            mover.term = keyword->term;
            mover.storefrontCode = keyword->storefrontCode;
            if (const std::optional<TrackedApp> app = m_apps.value(keyword->appID); keyword->appID != 0 && app)
                mover.appName = app->name;
        }
        movers.push_back(std::move(mover));
    }
    return movers;
}

} // namespace MenuBarRules

MenuBarContent::MenuBarContent(TrackingRunner &runner, const StoreState &storeState, ModelContext &context,
                               std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent), m_runner(runner), m_storeState(storeState), m_context(context), m_clock(std::move(clock)) {
    // Each runner change can alter the status line or the Refresh button, so all four are
    // forwarded as changed.
    connect(&m_runner, &TrackingRunner::isRefreshingChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::completedChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::totalChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::lastRefreshAtChanged, this, &MenuBarContent::changed);
    auto *saves = new StoreChangeBatch(
        m_context, RecordTypes(RecordType::RankEvent) | RecordType::Keyword | RecordType::TrackedApp, this);
    connect(saves, &StoreChangeBatch::changed, this, &MenuBarContent::follow);
}

QString MenuBarContent::statusText() const {
    return MenuBarRules::statusText(m_runner.isRefreshing(), m_runner.completed(), m_runner.total(),
                                    m_runner.lastRefreshAt(), m_clock->now());
}

bool MenuBarContent::canRefresh() const { return !m_runner.isRefreshing(); }

bool MenuBarContent::showsDatabaseWarning() const { return m_storeState.isTemporary(); }

void MenuBarContent::setActive(bool active) {
    const bool wasActive = m_active;
    m_active = active;
    // Only the step from inactive to active reloads. Repeated setActive(true) calls, as from popUp
    // and then showEvent, read once.
    if (active && !wasActive)
        reload();
}

void MenuBarContent::follow(const StoreChanges &changes) {
    // Saves missed while hidden cannot be applied later, so the reads are marked stale.
    if (!m_active) {
        m_current = false;   // the panel reads everything when it is shown again
        return;
    }
    const QDateTime now = m_clock->now();
    if (m_current) {
        // If apply fails, the error is reported. If it gives new reads, those are taken. If it
        // gives none, the code falls through to a full reload, which also runs when the reads were
        // not current.
        auto next = m_reads.apply(m_context, changes, now, m_namedReads);
        if (!next.ok()) {
            failed(next.error());
            return;
        }
        if (*next) {
            take(std::move(**next), now);
            return;
        }
    }
    reload();
}

void MenuBarContent::reload() {
    const QDateTime now = m_clock->now();
    // Counted before reading, so failed full reads count too.
    ++m_fullReads;
    auto reads = MenuBarRules::MoverReads::read(m_context, now);
    if (!reads.ok()) {
        failed(reads.error());
        return;
    }
    take(std::move(reads).value(), now);
}

void MenuBarContent::take(MenuBarRules::MoverReads reads, const QDateTime &now) {
    m_reads = std::move(reads);
    m_current = true;
    m_readFailed = false;
    // The groups are recomputed with the same now that the reads were cut at.
    m_movers = MenuBarRules::movers(m_reads.movers(), now);
    emit changed();
}

void MenuBarContent::failed(const StoreError &error) {
    // The moves shown stay; the next save reads everything again.
    m_current = false;
    m_readFailed = true;
    // The runner carries the error to wherever store failures are reported; the panel itself shows
    // readFailed.
    m_runner.report(error);
    emit changed();
}

namespace {

QCoro::Task<void> refreshEveryKeyword(TrackingRunner *runner) {
    // The IDs are fetched before awaiting, so keywords added during the run are not part of it.
    const QList<PersistentID> ids = runner->allKeywordIDs();
    co_await runner->refresh(ids, true);
}

} // namespace

void MenuBarContent::refresh() {
    // The runner lives as long as the application; the task runs to its end on its own.
    refreshEveryKeyword(&m_runner);
}

} // namespace Vemra
