/*
 * Builds the tracking tab for one app: a quick-add bar, a research hint, an empty state, and a
 * controls row above either a no-match panel or the keyword table. The view caches one Entry per
 * keyword (its row, creation time, next clock-driven change, filter match and placement key),
 * together with the creation order, the shown order, and maps from top-app lists and searches to
 * keywords. Store saves arrive through apply, which either reloads everything or rereads only the
 * affected keywords, re-places them and hands the table only what changed. Every read finishes
 * before any cached state is replaced, and a failed read marks the cache stale so that the next
 * save reloads everything.
 */
#include "Vemra/Views/Keywords/TrackingTabView.h"

#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordActions.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Platform/Text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

// Keeps the market switcher on the line of the filter bar's search field: its
// place's top margin follows the field's centre, whatever opens below the field.
class SwitcherOnSearchLine : public QObject {
public:
    // The constructor watches the field's parent rather than the field, because that widget is the
    // one the bar's layout moves and resizes. align runs once at once, so the first layout already
    // has the right margin.
    SwitcherOnSearchLine(QWidget *switcher, QBoxLayout *place, QWidget *bar, QWidget *field, QObject *parent)
        : QObject(parent), m_switcher(switcher), m_place(place), m_bar(bar), m_field(field) {
        // The field's chrome sits in the bar: it moves and resizes with the bar's own layout.
        m_field->parentWidget()->installEventFilter(this);
        align();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            align();
        // Returning false lets every event go on to its target unchanged.
        return false;
    }

private:
    void align() {
        // This is the vertical centre of the search field, in the bar's coordinates.
        const int centre = m_field->mapTo(m_bar, m_field->rect().center()).y();
        const QMargins margins = m_place->contentsMargins();
        // For example, a centre at 20 with a switcher 28 high gives a top margin of 6; a negative
        // result is clamped to 0.
        const int top = std::max(0, centre - m_switcher->sizeHint().height() / 2);
        // Only a changed value is written, so repeated Move and Resize events do not keep
        // invalidating the layout. The bottom margin is always set to 0.
        if (margins.top() != top)
            m_place->setContentsMargins(margins.left(), top, margins.right(), 0);
    }

    QWidget *m_switcher;
    QBoxLayout *m_place;
    QWidget *m_bar;
    QWidget *m_field;
};

// The market switcher beside the filter bar; where the two do not fit side by
// side (a narrow middle column with the detail open, three markets, "Reset"
// shown) the bar goes below the switcher. Its least width is the wider of
// the two, so the column never has to scroll sideways for this row.
class ControlsRow : public QWidget {
public:
    ControlsRow() {
        m_line = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_line->setContentsMargins(0, 0, 0, 0);
        // fit counts this spacing of 8 when it decides whether the two parts fit side by side.
        m_line->setSpacing(8);
    }
    QBoxLayout *line() const { return m_line; }
    void setParts(QWidget *switcher, QWidget *bar) {
        m_switcher = switcher;
        m_bar = bar;
    }
    QSize minimumSizeHint() const override {
        // Until setParts has run, or if a part has been destroyed, the widget's default minimum is
        // used.
        if (!m_switcher || !m_bar)
            return QWidget::minimumSizeHint();
        // The width is the wider of the two minimums, because stacked parts need no more than
        // that. The height comes from the layout in its current direction.
        return {std::max(m_switcher->minimumSizeHint().width(), m_bar->minimumSizeHint().width()),
                m_line->totalMinimumSize().height()};
    }

protected:
    bool event(QEvent *event) override {
        // The base class handles the event first, then the direction is judged against the new
        // state.
        const bool handled = QWidget::event(event);
        // A part's least width moved (a market came, "Reset" showed): judge again.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            fit();
        return handled;
    }

private:
    void fit() {
        if (!m_switcher || !m_bar)
            return;
        // The switcher counts at its preferred width and the bar at its minimum. For example, 180
        // + 8 + 320 = 508, so at a width of 500 the row stacks.
        const int beside = m_switcher->sizeHint().width() + m_line->spacing() + m_bar->minimumSizeHint().width();
        const auto direction = width() >= beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_line->direction() != direction) {
            m_line->setDirection(direction);
            // The direction changes the minimum height, so the parent layout is asked to measure
            // the row again.
            updateGeometry();
        }
    }

    QBoxLayout *m_line;
    // QPointer turns to null if a part is destroyed, and fit and minimumSizeHint then stop using
    // it.
    QPointer<QWidget> m_switcher;
    QPointer<QWidget> m_bar;
};

// These are the record types whose saves can change what the tab shows; StoreChangeBatch reports
// only these to apply.
constexpr RecordTypes shownTypes = RecordType::TrackedApp | RecordType::Keyword | RecordType::RankSnapshot |
                                   RecordType::RankEvent | RecordType::TermTopApps | RecordType::KeywordSuggestion;

// The plain research hint: its text in Inter 11 Muted, no chrome.
class HintButton : public QPushButton {
public:
    HintButton() {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(TypeScale::caption());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The size follows the text, and the Fixed policy keeps the button at that size. This is
        // why showHint calls updateGeometry after it changes the text.
        return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteRole::Muted));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        // Without a call to the base class, the style draws no focus frame, so a dotted one is
        // drawn here instead.
        if (hasFocus()) {
            painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

// This is the one-shot, uncached form of the tab's rows. It reads every keyword in creation order,
// builds the icon index, reads each row, then filters and sorts. The first failed read returns its
// error, and no partial rows are returned.
StoreResult<TrackingTabView::Rows> TrackingTabView::buildRows(const ModelContext &context, const TrackedApp &app,
                                                              const KeywordFilter &filter,
                                                              const KeywordSortOrder &sortOrder, const QDateTime &now) {
    auto keywords = app.keywordsByCreation(context);
    if (!keywords.ok())
        return keywords.error();
    // The icons of every row come from one index over the stored lists: one
    // lookup by "<code>|<term>" per keyword. No competitor evidence here.
    auto lists = context.fetchAll<TermTopApps>();
    if (!lists.ok())
        return lists.error();
    const TopAppsIndex index(*lists, app.adamID);
    Rows rows;
    rows.all.reserve(qsizetype(keywords->size()));
    for (const Keyword &keyword : *keywords) {
        auto row = KeywordRow::read(context, keyword, now, index.icons(keyword.term, keyword.storefrontCode, 3));
        if (!row.ok())
            return row.error();
        rows.all.append(std::move(row).value());
    }
    // all keeps every keyword in creation order, while shown holds only the matching rows, in
    // sortOrder.
    const KeywordFilter::Matcher matcher(filter);
    QList<KeywordRow> matching;
    for (const KeywordRow &row : std::as_const(rows.all))
        if (matcher.matches(row))
            matching.append(row);
    rows.shown = sortedKeywordRows(std::move(matching), sortOrder);
    return rows;
}

TrackingTabView::TrackingTabView(const VemraEnvironment &environment, PersistentID appID, KeywordFilter filter,
                                 PersistentID selection, KeywordSortOrder sortOrder, int addFocusToken,
                                 int searchFocusToken, PerAppPreferences preferences,
                                 std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_context(environment.container->mainContext()),
      m_runner(*environment.runner), m_appID(appID), m_filter(std::move(filter)), m_selection(selection),
      m_sortOrder(std::move(sortOrder)), m_preferences(preferences), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("trackingTab"));
    fillWithBase(this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The quick-add bar starts on the filter's market; setFilter keeps it in step later.
    m_quickAdd = new KeywordQuickAddBar(environment, appID, m_filter.marketCode, addFocusToken, m_clock);
    connect(m_quickAdd, &KeywordQuickAddBar::bulkEditRequested, this, &TrackingTabView::addByHand);
    stack->addWidget(m_quickAdd);

    auto *hintRow = new QWidget;
    auto *hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(16, 0, 16, 8);
    m_researchHint = new HintButton;
    m_researchHint->setObjectName(QStringLiteral("researchHint"));
    connect(m_researchHint, &QAbstractButton::clicked, this, &TrackingTabView::showResearch);
    hintLayout->addWidget(m_researchHint);
    hintLayout->addStretch(1);
    m_hintRow = hintRow;
    stack->addWidget(hintRow);
    stack->addWidget(new Divider);

    m_empty = new EmptyStateView(tr("No keywords yet."), tr("Type one above, or let Vemra suggest a few."),
                                 QStringLiteral("text.magnifyingglass"), tr("Discover Keywords"),
                                 [this] { emit discoverKeywords(); });
    m_empty->setObjectName(QStringLiteral("noKeywords"));
    stack->addWidget(m_empty, 1);

    m_tracked = new QWidget;
    auto *tracked = new QVBoxLayout(m_tracked);
    tracked->setContentsMargins(0, 0, 0, 0);
    tracked->setSpacing(0);
    auto *controlsRow = new ControlsRow;
    QBoxLayout *controls = controlsRow->line();
    auto *switcherPlace = new QWidget;
    auto *switcherLayout = new QHBoxLayout(switcherPlace);
    switcherLayout->setContentsMargins(16, 0, 0, 0);
    m_switcher = new MarketSwitcher(m_filter.marketCode, {});
    // A market chosen in the switcher goes through writeFilter, like any other filter edit, so the
    // rows are placed again and filterEdited is emitted.
    connect(m_switcher, &MarketSwitcher::selectionWritten, this, [this](const std::optional<QString> &code) {
        KeywordFilter changed = m_filter;
        changed.marketCode = code;
        writeFilter(changed);
    });
    switcherLayout->addWidget(m_switcher, 0, Qt::AlignTop);
    controls->addWidget(switcherPlace, 0, Qt::AlignTop | Qt::AlignLeft);
    // The counts start at zero; showRows sets the real ones.
    m_filterBar = new KeywordFilterBar(m_filter, 0, 0, KeywordFilterBar::Mode::tracking,
                                       {tr("keyword"), tr("keywords")}, searchFocusToken);
    connect(m_filterBar, &KeywordFilterBar::filterEdited, this, &TrackingTabView::writeFilter);
    controls->addWidget(m_filterBar, 1);
    // The parts given are the switcher's place, not the switcher, so the width checks include that
    // place's 16 px left margin.
    controlsRow->setParts(switcherPlace, m_filterBar);
    // The aligner is parented to the switcher's place, so it is deleted together with it.
    new SwitcherOnSearchLine(m_switcher, switcherLayout, m_filterBar, m_filterBar->searchField(), switcherPlace);
    tracked->addWidget(controlsRow);
    tracked->addWidget(new Divider);

    m_noMatch = new QWidget;
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    auto *noMatch = new QVBoxLayout(m_noMatch);
    noMatch->setContentsMargins(24, 24, 24, 24);
    noMatch->setSpacing(8);
    noMatch->addStretch(1);
    noMatch->addWidget(new TextLabel(tr("No keyword matches this filter."), TypeScale::body(), PaletteRole::Muted), 0,
                       Qt::AlignHCenter);
    auto *reset = new StyledButton(tr("Reset filter"), ButtonStyle::secondary);
    reset->setObjectName(QStringLiteral("resetFilter"));
    connect(reset, &QAbstractButton::clicked, this, &TrackingTabView::resetFilter);
    noMatch->addWidget(reset, 0, Qt::AlignHCenter);
    noMatch->addStretch(1);
    tracked->addWidget(m_noMatch, 1);

    m_table = new KeywordTableView(m_context, m_runner, appID, m_clock);
    m_table->setSortOrder(m_sortOrder);
    // The sort order is saved per app, keyed by the app's adamID, or by 0 while no app is loaded.
    // Every placement key depends on the order, so all rows are placed again, and nullopt makes
    // the table take the full list.
    connect(m_table, &KeywordTableView::sortOrderWritten, this, [this](const KeywordSortOrder &order) {
        m_sortOrder = order;
        m_preferences.save(keywordSortState(order), PerAppPreferences::key(PerAppPreferences::keywordSortPrefix,
                                                                           m_app ? m_app->adamID : 0));
        placeAll();
        showRows(std::nullopt);
    });
    connect(m_table, &KeywordTableView::selectionWritten, this, [this](PersistentID id) {
        // The selection is kept here because the Space and Delete shortcuts act on it through
        // selectedKeyword.
        m_selection = id;
        emit selectionWritten(id);
    });
    connect(m_table, &KeywordTableView::openDetail, this,
            [this](const KeywordRow &row) { emit openDetail(row.id); });
    tracked->addWidget(m_table, 1);
    stack->addWidget(m_tracked, 1);

    // Space and Delete belong to the table: a text field keeps its keys.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, &TrackingTabView::toggleSelectedPause);
    // Delete and Backspace both ask to delete the selected keyword.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *remove = new QShortcut(key, m_table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, &TrackingTabView::requestDelete);
    }

    // The batch is parented to this view, so it stops reporting changes when the view is
    // destroyed.
    auto *saves = new StoreChangeBatch(m_context, shownTypes, this);
    connect(saves, &StoreChangeBatch::changed, this, &TrackingTabView::apply);
    // The rows are loaded before the selection is handed to the table, so the selected keyword is
    // already there.
    reloadAll();
    m_table->setSelectedKeyword(m_selection);
}

void TrackingTabView::reloadAll() {
    // A read that succeeds but finds no app leaves *app empty. The cache is then cleared below and
    // the empty state is shown.
    auto app = m_context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        readFailed(app.error());
        return;
    }
    // m_fullReads counts full reloads; apply counts partial ones in m_partialReads.
    ++m_fullReads;
    // Everything is read before anything is replaced: a failed read keeps the rows shown.
    std::vector<TermTopApps> lists;
    std::vector<KeywordRead> reads;
    OpenSuggestionCount openSuggestions;
    int waiting = 0;
    // With no app, lists, reads and the waiting count stay empty or zero, so the clearing below
    // leaves no rows.
    if (*app) {
        auto keywords = (*app)->keywordsByCreation(m_context);
        auto storedLists = m_context.fetchAll<TermTopApps>();
        if (!keywords.ok() || !storedLists.ok()) {
            readFailed(!keywords.ok() ? keywords.error() : storedLists.error());
            return;
        }
        lists = std::move(storedLists).value();
        const QDateTime now = m_clock->now();
        reads.reserve(keywords->size());
        for (const Keyword &keyword : *keywords) {
            auto read = readRow(keyword, now);
            if (!read.ok()) {
                readFailed(read.error());
                return;
            }
            reads.push_back(std::move(read).value());
        }
        auto open = openSuggestions.reload(m_context, **app);
        if (!open.ok()) {
            readFailed(open.error());
            return;
        }
        waiting = *open;
    }

    // From here on nothing can fail, so the old cache is replaced all at once.
    m_app = *app;
    m_stale = false;
    m_entries.clear();
    m_creation.clear();
    m_listKeys.clear();
    m_keywordsBySearch.clear();
    m_index = {};
    m_openSuggestions = std::move(openSuggestions);
    m_waiting = waiting;
    if (m_app) {
        // The icons of every row come from one index over the stored lists: one
        // lookup by "<code>|<term>" per keyword. No competitor evidence here.
        m_index = TopAppsIndex(lists, m_app->adamID);
        // m_listKeys records the search key each list was filed under, so that apply can find a
        // list's old key after the list is renamed or deleted.
        for (const TermTopApps &list : lists)
            m_listKeys.insert(list.persistentID, TopAppsIndex::key(list.term, list.storefrontCode));
        // m_entries is empty at this point, so every read counts as new and the creation order is
        // sorted once.
        takeRows(std::move(reads), m_clock->now());
    }
    // A full reload places every row and hands the table the full list.
    placeAll();
    showRows(std::nullopt);
}

// Nothing cached is changed here. m_stale makes the next apply call reloadAll, so saves missed
// since the failure are read again.
void TrackingTabView::readFailed(const StoreError &error) {
    m_stale = true;
    m_runner.report(error);
}

void TrackingTabView::apply(const StoreChanges &changes) {
    // Every one of these five types must be named, meaning the changes list their ids. Otherwise
    // the partial path cannot tell which rows to reread.
    const bool named = changes.isNamed(RecordType::Keyword) && changes.isNamed(RecordType::RankSnapshot) &&
                       changes.isNamed(RecordType::RankEvent) && changes.isNamed(RecordType::TermTopApps) &&
                       changes.isNamed(RecordType::TrackedApp);
    if (m_stale || !named || !m_app || changes.ids(RecordType::TrackedApp).contains(m_appID)) {
        // Rows the store cannot name, the app itself (its id, its markets), or
        // saves missed by a failed read: everything again.
        reloadAll();
        return;
    }
    ++m_partialReads;
    const QDateTime now = m_clock->now();

    // The keywords whose rows may read differently.
    QSet<PersistentID> dirty = expiredRows(now);
    for (PersistentID id : changes.ids(RecordType::Keyword))
        dirty.insert(id);   // the app's or not: takeRows sorts that out
    // History is followed only for keywords already cached; history of other apps' keywords is
    // ignored.
    for (RecordType history : {RecordType::RankSnapshot, RecordType::RankEvent})
        for (PersistentID keyword : changes.owners(history))
            if (m_entries.contains(keyword))
                dirty.insert(keyword);
    // The named lists (none: gone), and the keywords of their searches, old and new.
    std::vector<std::pair<PersistentID, std::optional<TermTopApps>>> lists;
    // A fetch that finds nothing means the list was deleted. Its old key still dirties the
    // keywords that showed its icons.
    for (PersistentID listID : changes.ids(RecordType::TermTopApps)) {
        auto list = m_context.fetch<TermTopApps>(listID);
        if (!list.ok()) {
            readFailed(list.error());
            return;
        }
        QStringList keys;
        if (const auto old = m_listKeys.constFind(listID); old != m_listKeys.constEnd())
            keys << *old;
        if (*list)
            keys << TopAppsIndex::key((*list)->term, (*list)->storefrontCode);
        for (const QString &key : std::as_const(keys))
            for (auto it = m_keywordsBySearch.constFind(key); it != m_keywordsBySearch.constEnd() && it.key() == key; ++it)
                dirty.insert(*it);
        // Each list is only stored here; the index takes it after every read has succeeded.
        lists.emplace_back(listID, std::move(list).value());
    }
    std::optional<std::vector<KeywordRead>> reads;
    // readRows reports its own failure. Returning here leaves the index, rows and count as they
    // were.
    if (!dirty.isEmpty() && !(reads = readRows(dirty, now)))
        return;
    int waiting = m_waiting;
    // The open-suggestion count is worked out again only when keywords or suggestions were saved.
    if (changes.touches(RecordType::Keyword | RecordType::KeywordSuggestion)) {
        auto open = m_openSuggestions.apply(m_context, *m_app, changes);
        if (!open.ok()) {
            readFailed(open.error());
            return;
        }
        waiting = *open;
    }

    // Every read succeeded: the rows take what was read.
    m_waiting = waiting;
    // The index is updated before takeRows, so the reread rows take their icons from the new
    // lists.
    for (auto &[listID, list] : lists) {
        if (list) {
            const QString key = TopAppsIndex::key(list->term, list->storefrontCode);
            m_index.setEntries(key, list->entries);
            m_listKeys.insert(listID, key);
        } else {
            m_index.removeEntries(m_listKeys.value(listID));
            m_listKeys.remove(listID);
        }
    }
    // With no row to reread, only the suggestion count can have changed, so the table is left
    // alone.
    if (dirty.isEmpty()) {
        showHint();
        return;
    }
    takeRows(std::move(*reads), now);
    // Only the dirty ids are placed again; their match flags and keys are out of date until place
    // runs.
    place(dirty);
    showRows(dirty);
}

void TrackingTabView::showHint() {
    // The hint always holds the current count of waiting suggestions, and is hidden while that
    // count is zero.
    m_researchHint->setText(
        tr("%1 in Research →").arg(Platform::Text::counted(m_waiting, tr("suggestion"), tr("suggestions"))));
    // The button's size follows its text, so the layout has to measure it again.
    m_researchHint->updateGeometry();
    m_hintRow->setVisible(m_waiting >= 1);
}

StoreResult<TrackingTabView::KeywordRead> TrackingTabView::readRow(const Keyword &keyword, const QDateTime &now) const {
    // Either read failing returns its error, and no KeywordRead is produced.
    auto observations = KeywordRow::recentObservations(m_context, keyword, now);
    if (!observations.ok())
        return observations.error();
    auto event = m_context.latestEvent(keyword.persistentID);
    if (!event.ok())
        return event.error();
    // newestEventAt is empty when the keyword has no event.
    return KeywordRead{keyword.persistentID, keyword, std::move(observations).value(),
                       *event ? std::optional<QDateTime>((*event)->at) : std::nullopt};
}

// An id that no longer exists, or that belongs to another app, gives a read with no keyword, which
// takeRows treats as a removal. The first failed fetch or read reports the error and returns
// nullopt, so no partial result goes out.
std::optional<std::vector<TrackingTabView::KeywordRead>> TrackingTabView::readRows(const QSet<PersistentID> &ids,
                                                                                   const QDateTime &now) {
    std::vector<KeywordRead> reads;
    reads.reserve(ids.size());
    for (PersistentID id : ids) {
        auto found = m_context.fetch<Keyword>(id);
        if (!found.ok()) {
            readFailed(found.error());
            return std::nullopt;
        }
        if (!*found || (*found)->appID != m_appID) {
            reads.push_back({id, std::nullopt, {}, std::nullopt});
            continue;
        }
        auto read = readRow(**found, now);
        if (!read.ok()) {
            readFailed(read.error());
            return std::nullopt;
        }
        reads.push_back(std::move(read).value());
    }
    return reads;
}

// takeRows writes fresh entries and keeps m_keywordsBySearch and m_creation in step with them. A
// fresh entry has no match flag or placement key yet, so placeAll or place must follow before the
// rows are shown.
void TrackingTabView::takeRows(std::vector<KeywordRead> reads, const QDateTime &now) {
    bool added = false;
    for (KeywordRead &read : reads) {
        const PersistentID id = read.id;
        const auto old = m_entries.constFind(id);
        if (!read.keyword) {
            // A removal of an id that is not cached does nothing.
            if (old != m_entries.constEnd()) {
                m_keywordsBySearch.remove(TopAppsIndex::key(old->row.term, old->row.storefrontCode), id);
                m_entries.erase(old);
                m_creation.removeOne(id);
            }
            continue;
        }
        const Keyword &keyword = *read.keyword;
        const std::optional<QDateTime> &eventAt = read.newestEventAt;
        Entry entry;
        entry.createdAt = keyword.createdAt;
        // nextChange records when this row would read differently with no save at all; expiredRows
        // uses it.
        entry.nextChange = KeywordRow::nextChange(read.observations, eventAt, now);
        // The event counts as recent when it is newer than 86,400 s before now. For example, one
        // 23 hours old counts, and one 25 hours old does not.
        entry.row = KeywordRow::make(keyword, std::move(read.observations), eventAt && *eventAt > now.addSecs(-86'400),
                                     now, m_index.icons(keyword.term, keyword.storefrontCode, 3));
        const QString search = TopAppsIndex::key(keyword.term, keyword.storefrontCode);
        const bool isNew = old == m_entries.constEnd();
        if (isNew) {
            m_keywordsBySearch.insert(search, id);
            m_creation.append(id);
            added = true;
        } else if (const QString was = TopAppsIndex::key(old->row.term, old->row.storefrontCode); was != search) {
            m_keywordsBySearch.remove(was, id);
            m_keywordsBySearch.insert(search, id);
        }
        // insert replaces any existing entry for this id.
        m_entries.insert(id, std::move(entry));
    }
    if (added)   // creation order: createdAt, then the store's order
        std::stable_sort(m_creation.begin(), m_creation.end(), [this](PersistentID a, PersistentID b) {
            const QDateTime &x = m_entries.constFind(a)->createdAt;
            const QDateTime &y = m_entries.constFind(b)->createdAt;
            // Equal creation times fall back to the id, so the order is total.
            return x != y ? x < y : a < b;
        });
}

QSet<PersistentID> TrackingTabView::expiredRows(const QDateTime &now) const {
    QSet<PersistentID> expired;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->nextChange.isValid() && it->nextChange <= now)
            expired.insert(it.key());
    return expired;
}

// Both ids must be in m_entries, because each lookup is dereferenced without a check. The
// comparison is by placement key, then creation time, then id.
bool TrackingTabView::before(PersistentID a, PersistentID b) const {
    const Entry &x = *m_entries.constFind(a);
    const Entry &y = *m_entries.constFind(b);
    if (const int order = m_placement.compare(x.key, y.key))
        return order < 0;
    // Ties keep the incoming (creation) order.
    return x.createdAt != y.createdAt ? x.createdAt < y.createdAt : a < b;
}

void TrackingTabView::placeAll() {
    // The placement is rebuilt from the current sort order; place reuses it until the next
    // placeAll.
    m_placement = KeywordRowPlacement(m_sortOrder);
    const KeywordFilter::Matcher matcher(m_filter);
    m_shown.clear();
    // Walking in creation order and sorting stably keeps equal keys in creation order.
    for (PersistentID id : std::as_const(m_creation)) {
        Entry &entry = m_entries[id];
        entry.matches = matcher.matches(entry.row);
        if (!entry.matches)
            continue;
        entry.key = m_placement.key(entry.row);
        m_shown.append(id);
    }
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](PersistentID a, PersistentID b) { return before(a, b); });
}

// m_shown must already be sorted by before, since lower_bound relies on it. Each given id is taken
// out, then put back at its sorted place if it still matches. Ids no longer cached are simply
// dropped.
void TrackingTabView::place(const QSet<PersistentID> &ids) {
    m_shown.removeIf([&ids](PersistentID id) { return ids.contains(id); });
    const KeywordFilter::Matcher matcher(m_filter);
    for (PersistentID id : ids) {
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            continue;
        found->matches = matcher.matches(found->row);
        if (!found->matches)
            continue;
        found->key = m_placement.key(found->row);
        const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), id,
                                         [this](PersistentID a, PersistentID b) { return before(a, b); });
        m_shown.insert(at, id);
    }
}

const TrackingTabView::Rows &TrackingTabView::rows() const {
    // The copies are built lazily and reused until showRows marks them out of date.
    if (!m_rowsCurrent) {
        m_rows.all.clear();
        m_rows.all.reserve(m_creation.size());
        for (PersistentID id : std::as_const(m_creation))
            m_rows.all.append(m_entries.constFind(id)->row);
        m_rows.shown.clear();
        m_rows.shown.reserve(m_shown.size());
        for (PersistentID id : std::as_const(m_shown))
            m_rows.shown.append(m_entries.constFind(id)->row);
        m_rowsCurrent = true;
    }
    return m_rows;
}

// With changed empty, as when passed nullopt, the table gets the full shown list. Otherwise, when
// the shown rows are the table's rows, only the changed rows are sent. For example, shown a, b, c
// against table a, b, c with b changed calls updateRows with b's row. Shown b, a, c calls
// reorderRows. A different set of rows falls through to setRows.
void TrackingTabView::showRows(std::optional<QSet<PersistentID>> changed) {
    m_rowsCurrent = false;
    showHint();
    const bool hasKeywords = !m_creation.isEmpty();
    m_empty->setVisible(!hasKeywords);
    m_tracked->setVisible(hasKeywords);
    if (m_app)
        m_switcher->setMarkets(m_app->markets());
    m_switcher->setSelection(m_filter.marketCode);
    m_filterBar->setFilter(m_filter);
    m_filterBar->setCounts(int(m_shown.size()), int(m_creation.size()));
    m_noMatch->setVisible(hasKeywords && m_shown.isEmpty());
    m_table->setVisible(hasKeywords && !m_shown.isEmpty());
    if (changed && m_shown.size() == m_tableOrder.size()) {
        // The same rows (a tracking run's usual save), perhaps in a new order:
        // only the changed ones are handed over, not a copy of every row.
        const bool sameOrder = m_shown == m_tableOrder;
        const bool sameRows =
            sameOrder || QSet<PersistentID>(m_shown.cbegin(), m_shown.cend()) ==
                             QSet<PersistentID>(m_tableOrder.cbegin(), m_tableOrder.cend());
        if (sameRows) {
            QList<KeywordRow> updated;
            // Changed ids that were removed or no longer match are left out.
            for (PersistentID id : std::as_const(*changed))
                if (const auto entry = m_entries.constFind(id); entry != m_entries.constEnd() && entry->matches)
                    updated.append(entry->row);
            if (sameOrder) {
                m_table->updateRows(updated);
            } else {
                m_tableOrder = m_shown;
                m_table->reorderRows(m_tableOrder, updated);
            }
            return;
        }
    }
    m_tableOrder = m_shown;
    m_table->setRows(rows().shown, std::move(changed));
}

void TrackingTabView::setFilter(const KeywordFilter &filter) {
    // An equal filter changes nothing and causes no reread.
    if (filter == m_filter)
        return;
    const bool marketChanged = filter.marketCode != m_filter.marketCode;
    m_filter = filter;
    if (marketChanged)
        m_quickAdd->setSelectedMarketCode(m_filter.marketCode);
    // Rows the clock has changed are read again before they are filtered.
    const QDateTime now = m_clock->now();
    // These rows are read again first, so the filter and the sort judge them as they read now.
    QSet<PersistentID> expired = expiredRows(now);
    if (!expired.isEmpty()) {
        if (auto reads = readRows(expired, now))
            takeRows(std::move(*reads), now);
        else
            expired.clear();   // they stay as they were until the next save reads everything
    }
    placeAll();
    // expired goes to showRows as the set of changed rows, so an empty set still takes the
    // incremental path when the shown rows match the table.
    showRows(expired);
}

void TrackingTabView::writeFilter(const KeywordFilter &filter) {
    setFilter(filter);
    // The signal carries m_filter, which setFilter has already set to the new filter.
    emit filterEdited(m_filter);
}

void TrackingTabView::setSelection(PersistentID id) {
    m_selection = id;
    m_table->setSelectedKeyword(id);
}

void TrackingTabView::setAddFocusToken(int token) {
    m_quickAdd->setFocusToken(token);
}

void TrackingTabView::setSearchFocusToken(int token) {
    m_filterBar->setFocusToken(token);
}

// The keyword is fetched again from the store on each call. A read error is reported, and a
// keyword that is missing or belongs to another app gives nullopt.
std::optional<Keyword> TrackingTabView::selectedKeyword() const {
    if (!m_selection)
        return std::nullopt;
    auto keyword = m_context.fetch<Keyword>(m_selection);
    if (!keyword.ok()) {
        m_runner.report(keyword.error());
        return std::nullopt;
    }
    if (!*keyword || (*keyword)->appID != m_appID)
        return std::nullopt;
    return **keyword;
}

void TrackingTabView::toggleSelectedPause() {
    const auto keyword = selectedKeyword();
    if (!keyword)
        return;
    // Only the store is written here; the view picks up the change when the save arrives through
    // apply.
    KeywordActions::setPaused(m_context, m_runner, {*keyword}, !keyword->isPaused);
}

void TrackingTabView::requestDelete() {
    const auto keyword = selectedKeyword();
    // While a confirmation is open, further requests are ignored. The finished handler clears the
    // pointer.
    if (!keyword || m_confirmation)
        return;
    auto *box = new ConfirmationBox(tr("Delete ‘%1’?").arg(keyword->term), tr("Its history and alerts go with it."),
                                    tr("Delete"), ConfirmationBox::Action::destructive, this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->actionButton()->setObjectName(QStringLiteral("confirmDelete"));
    box->cancelButton()->setObjectName(QStringLiteral("cancelDelete"));
    connect(box, &ConfirmationBox::confirmed, this, &TrackingTabView::deleteSelected);
    connect(box, &QDialog::finished, this, [this] { m_confirmation.clear(); });
    m_confirmation = box;
    // open shows the box without blocking; deleteSelected runs only on confirmed.
    box->open();
}

void TrackingTabView::deleteSelected() {
    // The selection is read again when the user confirms, so the keyword deleted is whichever one
    // is selected then.
    const auto keyword = selectedKeyword();
    if (!keyword)
        return;
    // The selection goes first, so the table never holds a deleted row.
    m_selection = 0;
    m_table->setSelectedKeyword(0);
    emit selectionWritten(0);
    KeywordActions::remove(m_context, m_runner, {*keyword});
}

void TrackingTabView::resetFilter() {
    // Every other filter field returns to its default, and only the market is kept.
    KeywordFilter fresh;
    fresh.marketCode = m_filter.marketCode;
    writeFilter(fresh);
}

} // namespace Vemra
