#include "Vemra/Shell/MenuBarContent.h"

#include "AppStoreClient/Storefront.h"
#include "Platform/Log.h"
#include "RankingEngine/RankFormatter.h"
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

std::optional<qint64> Mover::delta() const {
    if (!fromPosition || !toPosition)
        return std::nullopt;
    return *fromPosition - *toPosition;
}

QString Mover::flag() const {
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
    const QDateTime cutoff = now.addSecs(-windowSeconds);
    std::vector<Mover> recent;
    const size_t considered = std::min(newestFirst.size(), size_t(eventLimit));
    for (size_t i = 0; i < considered; ++i)
        if (newestFirst[i].at > cutoff)
            recent.push_back(newestFirst[i]);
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

std::vector<Mover> recentMovers(const ModelContext &context, const QDateTime &now) {
    // Only events later than the cutoff can be listed, so the newest 100 of
    // those are the newest 100 events as far as the panel is concerned.
    auto read = context.events(now.addSecs(-windowSeconds));
    if (!read.ok()) {
        qCCritical(Platform::Log::tracking()).noquote()
            << QStringLiteral("The recent rank events could not be read: %1").arg(read.error().message);
        return {};
    }
    std::vector<RankEvent> events = std::move(read).value();
    std::reverse(events.begin(), events.end());   // newest first; the later row first among equal times
    if (events.size() > size_t(eventLimit))
        events.resize(size_t(eventLimit));

    QHash<PersistentID, std::optional<Keyword>> keywords;
    QHash<PersistentID, std::optional<TrackedApp>> apps;
    std::vector<Mover> movers;
    movers.reserve(events.size());
    for (const RankEvent &event : events) {
        Mover mover;
        mover.eventID = event.persistentID;
        mover.at = event.at;
        mover.kind = event.kind();
        mover.fromPosition = event.fromPosition;
        mover.toPosition = event.toPosition;
        mover.appName = unknownAppName();
        if (event.keywordID != 0) {
            auto keyword = keywords.find(event.keywordID);
            if (keyword == keywords.end())
                keyword = keywords.insert(event.keywordID, context.fetch<Keyword>(event.keywordID).valueOr(std::nullopt));
            if (keyword->has_value()) {
                const Keyword &stored = **keyword;
                mover.hasKeyword = true;
                mover.term = stored.term;
                mover.storefrontCode = stored.storefrontCode;
                if (stored.appID != 0) {
                    auto app = apps.find(stored.appID);
                    if (app == apps.end())
                        app = apps.insert(stored.appID, context.fetch<TrackedApp>(stored.appID).valueOr(std::nullopt));
                    if (app->has_value())
                        mover.appName = (*app)->name;
                }
            }
        }
        movers.push_back(std::move(mover));
    }
    return movers;
}

} // namespace MenuBarRules

MenuBarContent::MenuBarContent(TrackingRunner &runner, const StoreState &storeState, ModelContext &context,
                               std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : QObject(parent), m_runner(runner), m_storeState(storeState), m_context(context), m_clock(std::move(clock)) {
    connect(&m_runner, &TrackingRunner::isRefreshingChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::completedChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::totalChanged, this, &MenuBarContent::changed);
    connect(&m_runner, &TrackingRunner::lastRefreshAtChanged, this, &MenuBarContent::changed);
    auto *saves = new StoreChangeBatch(
        m_context, RecordTypes(RecordType::RankEvent) | RecordType::Keyword | RecordType::TrackedApp, this);
    connect(saves, &StoreChangeBatch::changed, this, [this] {
        if (m_active)
            reload();
    });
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
    if (active && !wasActive)
        reload();
}

void MenuBarContent::reload() {
    const QDateTime now = m_clock->now();
    m_movers = MenuBarRules::movers(MenuBarRules::recentMovers(m_context, now), now);
    emit changed();
}

namespace {

QCoro::Task<void> refreshEveryKeyword(TrackingRunner *runner) {
    const QList<PersistentID> ids = runner->allKeywordIDs();
    co_await runner->refresh(ids, true);
}

} // namespace

void MenuBarContent::refresh() {
    // The runner lives as long as the application; the task runs to its end on its own.
    refreshEveryKeyword(&m_runner);
}

} // namespace Vemra
