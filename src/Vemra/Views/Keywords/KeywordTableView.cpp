/*
 * Shows an app's tracked keywords as a table, with one row per keyword and fixed-width columns
 * around a stretching keyword column. KeywordTableModel holds the rows and gives text, accessible
 * text and tooltips. It also animates rank labels that change and tracks whether the runner is
 * refreshing. KeywordTableDelegate paints each cell and reads three fields that the view sets: the
 * bell's pulse opacity, the spinner angle and the region being repainted. KeywordTableView owns
 * both and keeps the selection and sort order in step with its owner, guarding its own selection
 * changes with m_syncing. It fits the columns to the header's width and drives a single-shot timer
 * that repaints only the bells and spinners that change.
 */
#include "Vemra/Views/Keywords/KeywordTableView.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Apps/TopAppsStack.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/ComponentPicture.h"
#include "Vemra/Views/Components/TableCells.h"
#include "Vemra/Views/Components/TableHeader.h"
#include "Vemra/Views/Keywords/KeywordActions.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Keywords/SparklineView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace Vemra {

namespace {

using Column = KeywordTableModel::Column;

// Used both by setUpRows and by the delegate's size hint, so rows and hints agree.
constexpr int tableRowHeight = 34;
// fitColumns never makes the keyword column narrower than this, and the view's minimum width is
// built from it.
constexpr int keywordMinimum = 240;
// Only the keyword column's size hint; fitColumns gives it its real width from the room left in
// the header.
constexpr int keywordIdeal = 320;
// Room after the last column, so its content never touches the scroll bar or the edge.
constexpr int trailingGap = 12;
constexpr int compactBelow = 900;
// Passed as the bar width to paintMetric; it is a third of the 58-pixel metric column.
constexpr qreal metricBarWidth = 58.0 / 3.0;
// Equals the trend column's width, so the sparkline spans its whole column.
constexpr int trendWidth = 76;
constexpr int trendHeight = 26;
constexpr qreal topAppIconSize = 18;

// Gives the delegate's size hint and the fixed section size that fitColumns sets. The keyword
// entry is only its ideal width, because fitColumns works out that column's real width.
int fixedWidth(Column column) {
    switch (column) {
    case Column::topApps: return 60;
    case Column::country: return 64;
    case Column::rank: return 64;
    case Column::daily:
    case Column::weekly: return 52;
    case Column::trend: return trendWidth;
    case Column::popularity:
    case Column::difficulty:
    case Column::opportunity: return 58;
    case Column::keyword: return keywordIdeal;
    }
    // Fallback for a value outside the enum.
    return 60;
}

// Pop., Diff. and Opp. are the metrics in their order.
TableCells::Metric metricOf(Column column) {
    // Relies on the three metric columns being consecutive: popularity gives Metric(0), difficulty
    // Metric(1) and opportunity Metric(2).
    return TableCells::Metric(column - Column::popularity);
}

std::optional<int> clampedMetric(std::optional<qint64> value) {
    if (!value)
        return std::nullopt;
    // Fits a 64-bit estimate into int for paintMetric, e.g. 5000000000 becomes the int maximum.
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The last column the header shows: it carries the trailing gap.
int lastShownColumn(const QHeaderView &header) {
    // Scans from the right and stops before column 0, so the keyword column is the answer when
    // every other column is hidden.
    for (int c = KeywordTableModel::columnTotal - 1; c > 0; --c)
        if (!header.isSectionHidden(c))
            return c;
    return Column::keyword;
}

// A cell's room for its content: the last column's without the trailing gap.
QRect contentRect(const QHeaderView *header, const QRect &rect, int column) {
    // The keyword column never loses the gap here; when it is the last column shown, fitColumns
    // leaves the gap out of its width instead.
    if (header && column != Column::keyword && column == lastShownColumn(*header))
        return rect.adjusted(0, 0, -trailingGap, 0);
    return rect;
}

// Draws a component in a cell through the shared picture cache; the keys are
// this table's own.
template <class Make>
void paintComponent(QPainter *painter, const QString &key, const QRect &rect, Qt::Alignment alignment, Make make) {
    ComponentPicture::paint(*painter, QStringLiteral("keywordTable.") + key, rect, alignment,
                            [&make]() -> std::unique_ptr<QWidget> { return make(); });
}

// The shared column titles; the last column's title stays clear of its
// trailing gap, and a change of width fits the columns again.
class KeywordTableHeader : public TableHeader {
public:
    using TableHeader::TableHeader;
    // Called whenever the header (the table's viewport width) changes size.
    std::function<void()> resized;

protected:
    // The base handling runs first, so the header's new width is in place when resized refits the
    // columns.
    void resizeEvent(QResizeEvent *event) override {
        TableHeader::resizeEvent(event);
        if (resized)
            resized();
    }
    // For the last column shown, the whole section is first filled with the base colour and given
    // its bottom border. The gap cut from the title's rect then still looks like header, and the
    // title is drawn in the narrower rect.
    void paintSection(QPainter *painter, const QRect &section, int logicalIndex) const override {
        const QRect content = contentRect(this, section, logicalIndex);
        if (content != section) {
            painter->fillRect(section, Palette::color(PaletteRole::Base));
            painter->fillRect(QRect(section.left(), section.bottom(), section.width(), 1),
                              Palette::color(PaletteRole::Border));
        }
        TableHeader::paintSection(painter, content, logicalIndex);
    }
};

} // namespace

// --- KeywordTableModel ------------------------------------------------------

KeywordTableModel::KeywordTableModel(std::shared_ptr<Platform::Clock> clock, QObject *parent)
    : RowTableModel(columnTotal, parent), m_clock(std::move(clock)) {}

// The same text serves as the header's display and accessible text.
QString KeywordTableModel::title(Column column) {
    switch (column) {
    case Column::keyword: return tr("Keyword");
    case Column::topApps: return tr("Top apps");
    case Column::country: return tr("Country");
    case Column::rank: return tr("Rank");
    case Column::daily: return tr("1d");
    case Column::weekly: return tr("7d");
    case Column::trend: return tr("Trend");
    case Column::popularity: return tr("Pop.");
    case Column::difficulty: return tr("Diff.");
    case Column::opportunity: return tr("Opp.");
    }
    return {};
}

// Top apps and Trend map to no field, so clicking their headers never sorts.
std::optional<KeywordSortField> KeywordTableModel::sortField(Column column) {
    switch (column) {
    case Column::keyword: return KeywordSortField::term;
    case Column::country: return KeywordSortField::market;
    case Column::rank: return KeywordSortField::rank;
    case Column::daily: return KeywordSortField::daily;
    case Column::weekly: return KeywordSortField::weekly;
    case Column::popularity: return KeywordSortField::popularity;
    case Column::difficulty: return KeywordSortField::difficulty;
    case Column::opportunity: return KeywordSortField::opportunity;
    case Column::topApps:
    case Column::trend: return std::nullopt;
    }
    return std::nullopt;
}

// Found through firstColumn over all columnTotal columns with sortField, so it follows sortField's
// mapping.
std::optional<KeywordTableModel::Column> KeywordTableModel::column(KeywordSortField field) {
    return firstColumn<Column>(columnTotal, field, &KeywordTableModel::sortField);
}

// widthChanged hides these four columns in the compact width, and the constructor leaves them out
// of the minimum width.
bool KeywordTableModel::isCompactHidden(Column column) {
    return column == Column::country || column == Column::popularity || column == Column::difficulty ||
           column == Column::opportunity;
}

void KeywordTableModel::setRows(QList<KeywordRow> rows, std::optional<QSet<PersistentID>> changed) {
    replaceRows(std::move(rows), changed);
}

void KeywordTableModel::updateRows(const QList<KeywordRow> &rows) {
    RowTableModel::updateRows(rows);
}

void KeywordTableModel::reorderRows(const QList<PersistentID> &order, const QList<KeywordRow> &updated) {
    reorder(order);
    // The new values are announced where their rows now stand.
    RowTableModel::updateRows(updated);
}

// Only a change of positionLabel starts a roll, from the old label to the new one.
void KeywordTableModel::aboutToUpdate(const KeywordRow &old, const KeywordRow &row) {
    if (old.positionLabel != row.positionLabel)
        roll(row.id, old.positionLabel);
}

// Each animation tick looks the id up again, so a tick does nothing once the entry is gone. A tick
// stores the clamped progress and removes the entry at t ≥ 1. Every tick that finds the entry asks
// the view to repaint that row's rank cell.
void KeywordTableModel::roll(PersistentID id, const QString &previous) {
    m_rolls.insert(id, {previous, 0.0});
    animate(this, 0.0, 1.0, standardMotion(), [this, id](qreal t) {
        auto found = m_rolls.find(id);
        if (found == m_rolls.end())
            return;
        found->progress = std::clamp(t, 0.0, 1.0);
        if (t >= 1.0)
            m_rolls.erase(found);
        emit repaintNeeded(id);
    });
}

// Only the rank column depends on refreshing, since it switches between spinner and label, so only
// that column is announced. An empty table emits nothing, because index(-1, …) would be invalid.
void KeywordTableModel::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Column::rank), index(int(m_rows.size()) - 1, Column::rank));
}

QVariant KeywordTableModel::data(const QModelIndex &index, int role) const {
    // Rows past the end of m_rows get no data.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const KeywordRow &row = m_rows[index.row()];
    const auto column = Column(index.column());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // The same switch serves both roles: display gives the visible text, and accessible text
        // gives a spoken form.
        const bool accessible = role == Qt::AccessibleTextRole;
        switch (column) {
        case Column::keyword:
            return accessible && row.isPaused ? tr("%1, paused").arg(row.term) : row.term;
        case Column::topApps:
            return accessible ? TopAppsStack::label(row.topApps) : QString();
        // The display shows the code upper-cased, e.g. "us" as "US"; the accessible text and the
        // tooltip use the storefront's full name.
        case Column::country: return accessible ? row.storefrontName : row.storefrontCode.toUpper();
        case Column::rank:
            // While the spinner shows, the display text is empty and the accessible text says the
            // rank is being checked.
            if (showsSpinner(index.row()))
                return accessible ? tr("Checking") : QString();
            return row.positionLabel;
        case Column::daily:
        case Column::weekly: {
            const auto delta = column == Column::daily ? row.dailyDelta : row.weeklyDelta;
            return accessible ? RankDelta::accessibleLabel(delta) : RankDelta::numberText(delta);
        }
        case Column::trend: {
            // Trend has no display text. Its accessible label is given only when the same points
            // call the delegate draws from yields at least two points, enough for a line.
            const bool line = SparklineView::points(row.observations, 30, m_clock->now()).size() >= 2;
            return accessible && line ? SparklineView::accessibleText(30) : QString();
        }
        case Column::popularity:
        case Column::difficulty:
        case Column::opportunity: {
            const auto value = TableCells::value(row, metricOf(column));
            if (accessible)
                return value ? tr("%1 of 100").arg(*value) : tr("Not estimated yet");
            // A metric with no estimate displays an em dash.
            return value ? QString::number(*value) : QStringLiteral("—");
        }
        }
    }
    if (role == Qt::ToolTipRole) {
        if (column == Column::country)
            return row.storefrontName;
        if (column == Column::keyword)
            return PlainText::toolTip(row.term);
        if (column == Column::topApps && !row.topApps.isEmpty())
            return PlainText::toolTip(TopAppsStack::label(row.topApps));
    }
    return {};
}

QVariant KeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return title(Column(section));
    if (role == Qt::FontRole)
        return TypeScale::caption();
    if (role == Qt::ForegroundRole)
        return Palette::color(PaletteRole::Muted);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(section == Column::keyword ? Qt::AlignLeft | Qt::AlignVCenter
                                                                             : Qt::AlignCenter));
    return {};
}

// --- KeywordTableDelegate ---------------------------------------------------

KeywordTableDelegate::KeywordTableDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize KeywordTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    // The width comes from fixedWidth whatever the option holds; the height is the shared row
    // height.
    return {fixedWidth(Column(index.column())), tableRowHeight};
}

void KeywordTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const KeywordTableModel *>(index.model());
    // With any model other than KeywordTableModel nothing is painted, not even the selection.
    if (!model)
        return;
    // The row's background (selection in the tint).
    TableCells::paintSelection(*painter, option);

    const KeywordRow &row = model->row(index.row());
    const auto *view = qobject_cast<const QTableView *>(option.widget);
    // With no table view there is no header, so the trailing gap is not taken off.
    const QRect cell = contentRect(view ? view->horizontalHeader() : nullptr, option.rect, index.column());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (Column(index.column())) {
    case Column::keyword: {
        QRect content = cell.adjusted(8, 4, -8, -4);
        // A keyword with a recent event shows a bell instead of the magnifying glass.
        const QString symbol = row.hasRecentEvent ? QStringLiteral("bell.badge") : QStringLiteral("magnifyingglass");
        const QRectF symbolRect = bellRect(cell);
        painter->save();
        // pulse is the opacity the view sets on each animation frame; only the bell fades, never
        // the text.
        if (row.hasRecentEvent)
            painter->setOpacity(pulse);
        Symbols::paint(*painter, symbolRect, symbol, Palette::color(PaletteRole::Ink));
        painter->restore();
        // The text starts 8 px to the right of the symbol.
        content.setLeft(int(symbolRect.right()) + 8);
        // A frame of the pulse repaints the bell alone: the text stays as it is.
        if (exposed && !exposed->intersects(content))
            break;

        // Paused keywords are drawn muted, with a "paused" tag and its own cache key.
        TableCells::paintTerm(*painter, content, row.term, row.isPaused ? PaletteRole::Muted : PaletteRole::Ink,
                              row.isPaused ? KeywordTableView::tr("paused") : QString(),
                              QStringLiteral("keywordTable.paused"), 8);
        break;
    }
    case Column::topApps:
        TopAppsStack::paint(*painter, QRectF(cell.adjusted(6, 0, -2, 0)), row.topApps, topAppIconSize);
        break;
    case Column::country:
        TableCells::paintMarket(*painter, QStringLiteral("keywordTable.market.") + row.storefrontCode, cell, row.flag,
                                row.storefrontCode, row.storefrontName);
        break;
    case Column::rank: {
        // While the runner refreshes, the spinner takes the place of the rank label.
        if (model->showsSpinner(index.row())) {
            paintSpinner(*painter, spinnerRect(cell), spinnerAngle);
            break;
        }
        // rankRoll supplies this row's previous label and progress, from which RollingNumber draws
        // the roll from the old label to the new one.
        const auto roll = model->rankRoll(row.id);
        RollingNumber number{row.positionLabel, roll.previous, roll.progress};
        painter->setFont(TypeScale::numeric());
        // Clipping keeps the rolling digits inside the rank cell.
        painter->setClipRect(cell);
        const QColor ink = Palette::color(PaletteRole::Ink);
        number.paint(*painter, QRectF(cell), Qt::AlignCenter, ink, ink);
        break;
    }
    case Column::daily:
    case Column::weekly: {
        const auto delta = index.column() == Column::daily ? row.dailyDelta : row.weeklyDelta;
        // The key holds the delta, e.g. "delta.-3" or "delta.none", so rows with equal deltas
        // share one cached picture.
        const QString key = delta ? QStringLiteral("delta.%1").arg(*delta) : QStringLiteral("delta.none");
        paintComponent(painter, key, cell, Qt::AlignHCenter, [delta] { return std::make_unique<RankDelta>(delta); });
        break;
    }
    case Column::trend: {
        // A fixed 76×26 frame centred in the cell.
        QRectF frame(0, 0, trendWidth, trendHeight);
        frame.moveCenter(QRectF(cell).center());
        SparklineView::paint(*painter, frame, SparklineView::points(row.observations, 30, model->clock()->now()));
        break;
    }
    case Column::popularity:
    case Column::difficulty:
    case Column::opportunity: {
        const TableCells::Metric metric = metricOf(Column(index.column()));
        // The metric gets the shared prefix for its cache keys and its value clamped into int
        // range.
        TableCells::paintMetric(*painter, QStringLiteral("keywordTable."), cell, metric,
                                clampedMetric(TableCells::value(row, metric)), metricBarWidth, false);
        break;
    }
    }
    painter->restore();
}

// Static, so that animationFrame can work out the same bell rect to repaint that paint draws into.
// The square's side is Symbols::pixelSize(12), at the left of the content inset and centred
// vertically.
QRectF KeywordTableDelegate::bellRect(const QRect &keywordCell) {
    const QRect content = keywordCell.adjusted(8, 4, -8, -4);
    const int side = Symbols::pixelSize(12);
    return {qreal(content.left()), content.center().y() - side / 2.0, qreal(side), qreal(side)};
}

// A 10×10 square centred in the rank cell; animationFrame pads it by 2 px when marking it for
// repaint.
QRectF KeywordTableDelegate::spinnerRect(const QRect &rankCell) {
    QRectF spinner(0, 0, 10, 10);
    spinner.moveCenter(QRectF(rankCell).center());
    return spinner;
}

// --- KeywordTableView -------------------------------------------------------

KeywordTableView::KeywordTableView(ModelContext &context, TrackingRunner &runner, PersistentID appID,
                                   std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : DataTableView(parent), m_context(context), m_runner(runner), m_appID(appID) {
    setObjectName(QStringLiteral("keywordTable"));
    m_model = new KeywordTableModel(std::move(clock), this);
    m_delegate = new KeywordTableDelegate(this);
    m_frames = new QTimer(this);
    // Single-shot: each frame starts the timer again with its own delay.
    m_frames->setSingleShot(true);
    // Never early: a frame that came before its step changed would be wasted.
    m_frames->setTimerType(Qt::PreciseTimer);
    connect(m_frames, &QTimer::timeout, this, &KeywordTableView::animationFrame);
    // A change of reduce motion starts or stops the pulse through updateTicking.
    connect(&Appearance::shared(), &Appearance::reduceMotionChanged, this, &KeywordTableView::updateTicking);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setAccessibleName(tr("Keywords"));
    auto *header = new KeywordTableHeader(this);
    setUpRows(header, tableRowHeight);
    // Set before the first fit, so that every later change of the header's width refits the
    // columns.
    header->resized = [this] { fitColumns(); };
    fitColumns();
    // Never narrower than its compact columns beside the vertical bar: the
    // column around the table scrolls sideways then, and the table itself
    // never needs a sideways bar of its own.
    int narrowest = keywordMinimum + trailingGap;
    // Example: 240 + 12 + top apps 60 + rank 64 + 1d 52 + 7d 52 + trend 76 = 556, and then the
    // scroll bar's width and two frame widths are added.
    for (int c = 1; c < KeywordTableModel::columnTotal; ++c)
        if (!KeywordTableModel::isCompactHidden(Column(c)))
            narrowest += fixedWidth(Column(c));
    setMinimumWidth(narrowest + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2 * frameWidth());
    followColours([](QPalette &palette) { palette.setColor(QPalette::ButtonText, Palette::color(PaletteRole::Muted)); });

    connect(header, &QHeaderView::sectionClicked, this, &KeywordTableView::headerClicked);
    // Ignored while m_syncing, so that selections the view makes itself are not reported.
    // Otherwise only a change of id is emitted, with 0 for no selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList rows = selectionModel()->selectedRows();
        // Only the first selected row counts.
        const PersistentID id = rows.isEmpty() ? 0 : m_model->row(rows.first().row()).id;
        if (id == m_selected)
            return;
        m_selected = id;
        emit selectionWritten(id);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = indexAt(position);
        if (!index.isValid())
            return;   // beside the rows: no keywords, no menu
        // The unique_ptr deletes the menu once exec returns; a null menu, where no keyword could
        // be resolved, shows nothing.
        std::unique_ptr<QMenu> menu(contextMenuFor({m_model->row(index.row()).id}));
        if (menu)
            menu->exec(viewport()->mapToGlobal(position));
    });
    // A rolling rank label redraws its own cell only.
    connect(m_model, &KeywordTableModel::repaintNeeded, this, [this](PersistentID id) {
        // Rows no longer in the model are skipped.
        if (const auto at = m_model->indexOf(id))
            viewport()->update(visualRect(m_model->index(*at, Column::rank)));
    });
    // The top apps' icons are drawn as they arrive, in their column.
    connect(&AppIconCache::shared(), &AppIconCache::iconLoaded, this, [this] {
        // The column's whole visible strip is repainted, since any of its icons may be the one
        // that arrived.
        viewport()->update(
            QRect(columnViewportPosition(Column::topApps), 0, columnWidth(Column::topApps), viewport()->height()));
    });
    connect(&m_runner, &TrackingRunner::isRefreshingChanged, this, [this] {
        m_model->setRefreshing(m_runner.isRefreshing());
        updateTicking();
    });
    // Takes the runner's state once at the start; the connection above follows later changes.
    m_model->setRefreshing(m_runner.isRefreshing());
    // Shows the indicator for the sort order held at construction.
    showHeaderIndicator();
}

void KeywordTableView::setRows(QList<KeywordRow> rows, std::optional<QSet<PersistentID>> changed) {
    // The scroll position is saved before the rows are replaced and put back afterwards, so that
    // replacing the rows does not move the view.
    const int scroll = verticalScrollBar()->value();
    // The view moves its current row off a removed one (selecting the next in
    // single selection): that is no choice of the user's; the owner's selection holds.
    m_syncing = true;
    m_model->setRows(std::move(rows), std::move(changed));
    m_syncing = false;
    verticalScrollBar()->setValue(scroll);
    // The selection follows its row; it needs setting only when that row came or went.
    const QModelIndexList selected = selectionModel()->selectedRows();
    // Example: if the selected row was removed, the view may now select the next row. The id then
    // differs from m_selected, and syncSelection shows m_selected's row again, passing nothing
    // when that row is gone.
    if ((selected.isEmpty() ? 0 : m_model->row(selected.first().row()).id) != m_selected)
        syncSelection();
    // The new rows may add or remove spinners and bells.
    updateTicking();
}

void KeywordTableView::updateRows(const QList<KeywordRow> &rows) {
    // Values change in place, so neither the scroll position nor the selection needs restoring.
    m_model->updateRows(rows);
    updateTicking();
}

void KeywordTableView::reorderRows(const QList<PersistentID> &order, const QList<KeywordRow> &updated) {
    const int scroll = verticalScrollBar()->value();
    // Guarded and scroll-restored like setRows, so that rows moving under the selection are not
    // reported as the user's choice.
    m_syncing = true;
    m_model->reorderRows(order, updated);
    m_syncing = false;
    verticalScrollBar()->setValue(scroll);
    updateTicking();
}

void KeywordTableView::setSelectedKeyword(PersistentID id) {
    // The owner's choice; syncSelection shows it without emitting selectionWritten back.
    m_selected = id;
    syncSelection();
}

void KeywordTableView::syncSelection() {
    m_syncing = true;
    showSelectedRow(m_selected ? m_model->indexOf(m_selected) : std::nullopt);
    m_syncing = false;
}

void KeywordTableView::setSortOrder(const KeywordSortOrder &order) {
    // Unlike a header click, this does not emit sortOrderWritten.
    m_sortOrder = order;
    showHeaderIndicator();
}

void KeywordTableView::showHeaderIndicator() {
    // Only the first comparator is shown. When there is none, or its field has no column, nullopt
    // goes to showSortColumn.
    std::optional<Column> column;
    if (!m_sortOrder.isEmpty())
        if (const auto field = keywordSortField(m_sortOrder.first()))
            column = KeywordTableModel::column(*field);
    showSortColumn(column, column && m_sortOrder.first().order == SortOrder::reverse ? Qt::DescendingOrder
                                                                                     : Qt::AscendingOrder);
}

void KeywordTableView::headerClicked(int section) {
    // Example: with [rank ascending, term ascending], a click on Rank gives [rank descending, term
    // ascending] and a click on Keyword gives [term ascending, rank ascending]. The clicked field
    // moves to the front, its earlier entry is dropped and the others keep their order.
    const auto field = KeywordTableModel::sortField(Column(section));
    if (!field) {
        showHeaderIndicator();   // Top apps and Trend do not sort
        return;
    }
    SortOrder order = SortOrder::forward;
    if (!m_sortOrder.isEmpty() && keywordSortField(m_sortOrder.first()) == field)
        order = m_sortOrder.first().order == SortOrder::forward ? SortOrder::reverse : SortOrder::forward;
    KeywordSortOrder written{comparator(*field, order)};
    for (const KeywordRowComparator &earlier : std::as_const(m_sortOrder))
        if (earlier.keyPath != written.first().keyPath)
            written.append(earlier);
    m_sortOrder = written;
    showHeaderIndicator();
    emit sortOrderWritten(m_sortOrder);
}

void KeywordTableView::widthChanged(int) {
    // Compact widths hide the country and metric columns and wider ones show them; the columns are
    // then fitted again.
    for (int c = 0; c < KeywordTableModel::columnTotal; ++c)
        if (KeywordTableModel::isCompactHidden(Column(c)))
            setColumnHidden(c, isCompact());
    fitColumns();
}

void KeywordTableView::fitColumns() {
    // The keyword column takes the room the others leave, down to its minimum; below
    // that the table scrolls sideways. The last column carries the trailing gap.
    QHeaderView *header = horizontalHeader();
    // The fixed width of whichever column is last shown grows by the trailing gap.
    const int last = lastShownColumn(*header);
    int others = 0;
    for (int c = 1; c < KeywordTableModel::columnTotal; ++c) {
        const int width = fixedWidth(Column(c)) + (c == last ? trailingGap : 0);
        // Hidden sections are neither resized nor counted in others.
        if (header->sectionSize(c) != width && !header->isSectionHidden(c))
            header->resizeSection(c, width);
        if (!header->isSectionHidden(c))
            others += width;
    }
    // Example with every column shown: others = 554, so a 1000 px header gives the keyword column
    // 446 px, and a 700 px header keeps it at 240. When the keyword column is the only one shown,
    // the gap comes out of its own width.
    const int keyword = std::max(keywordMinimum, header->width() - others - (last == Column::keyword ? trailingGap : 0));
    if (header->sectionSize(Column::keyword) != keyword)
        header->resizeSection(Column::keyword, keyword);
}

bool KeywordTableView::openSelected() {
    // false tells the caller that nothing was selected to open.
    if (!m_selected)
        return false;
    openFirst({m_selected});
    return true;
}

void KeywordTableView::openRow(int row) {
    openFirst({m_model->row(row).id});
}

void KeywordTableView::openFirst(const QList<PersistentID> &ids) {
    // Emits openDetail for the first row in model order whose id is in ids, then stops; ids not in
    // the model open nothing.
    for (const KeywordRow &row : m_model->rows())
        if (ids.contains(row.id)) {
            emit openDetail(row);
            return;
        }
}

QMenu *KeywordTableView::contextMenuFor(const QList<PersistentID> &ids) {
    // resolve turns the ids into keywords; an empty result means no menu.
    const std::vector<Keyword> keywords = KeywordActions::resolve(m_context, m_runner, m_appID, ids);
    if (keywords.empty())
        return nullptr;
    // Parented to the view; the context-menu handler deletes it after exec.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("keywordMenu"));
    // pausesAll chooses both the label and the state that setPaused applies to every keyword.
    const bool pause = KeywordActions::pausesAll(keywords);
    // keywords is captured by value, so each action works on the keywords resolved when the menu
    // opened.
    menu->addAction(pause ? tr("Pause") : tr("Resume"), this, [this, keywords, pause] {
        KeywordActions::setPaused(m_context, m_runner, keywords, pause);
    });
    menu->addAction(tr("Refresh these keywords"), this,
                    [this, keywords] { KeywordActions::refresh(m_runner, keywords); });
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Delete"), this, [this, keywords] { deleteKeywords(keywords); });
    remove->setObjectName(QStringLiteral("delete"));
    return menu;
}

void KeywordTableView::deleteKeywords(const std::vector<Keyword> &keywords) {
    // Before removal, a selected keyword's selection is cleared both in the view and towards the
    // owner.
    for (const Keyword &keyword : keywords)
        if (m_selected == keyword.persistentID) {
            m_selected = 0;
            syncSelection();
            emit selectionWritten(0);
        }
    KeywordActions::remove(m_context, m_runner, keywords);
}

int KeywordTableView::pulseStep(double phase) {
    // Example: phase 0 gives fade 0, so step 0 and full brightness; phase 0.5 gives fade 1, so
    // step pulseSteps and the faintest opacity.
    const double fade = (1.0 - std::cos(2 * std::numbers::pi * phase)) / 2;   // 0 brightest, 1 faintest
    return int(std::lround(fade * pulseSteps));
}

// Falls linearly from 1 at step 0 to pulseFaintest at step pulseSteps.
qreal KeywordTableView::pulseOpacity(int step) { return 1.0 - (1.0 - pulseFaintest) * step / pulseSteps; }

double KeywordTableView::nextPulseChange(double phase) {
    // The step changes where the fade crosses (k + 0.5) / pulseSteps: once
    // falling (first half of the period), once rising (second half).
    double next = 2.0;
    for (int k = 0; k < pulseSteps; ++k) {
        const double falling = std::acos(1.0 - 2.0 * (k + 0.5) / pulseSteps) / (2 * std::numbers::pi);
        // falling + 1 covers the first crossing of the next period, for a phase past the last
        // rising crossing. The 1e-9 margin keeps the boundary just reached from being picked
        // again.
        for (const double boundary : {falling, 1.0 - falling, falling + 1.0})
            if (boundary > phase + 1e-9)
                next = std::min(next, boundary);
    }
    return next;
}

void KeywordTableView::updateTicking() {
    // Both flags are worked out again from every row on each call, since any row change can affect
    // them.
    m_hasRecentRows = false;
    m_hasSpinnerRows = false;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        m_hasSpinnerRows = m_hasSpinnerRows || m_model->showsSpinner(r);
        m_hasRecentRows = m_hasRecentRows || m_model->row(r).hasRecentEvent;
    }
    const bool pulses = !Appearance::shared().reduceMotion();
    // When reduce motion is on, the bell is reset once to full opacity. m_pulseStep becomes -1, so
    // the first pulsing frame afterwards always counts as a change.
    if (!pulses && m_delegate->pulse != 1.0) {
        m_delegate->pulse = 1.0;
        m_pulseStep = -1;
        viewport()->update();
    }
    if (!framesNeeded(pulses))
        m_frames->stop();
    else if (!m_frames->isActive())
        m_frames->start(0);   // from the event loop: the rows may be laid out anew first
}

bool KeywordTableView::framesNeeded(bool pulses) const {
    const QWidget *frame = window();
    if (!isVisible() || (frame && frame->isMinimized()))
        return false;
    // Spinners tick even under reduce motion; bells pulse only when motion is allowed; a hidden
    // view or a minimised window ticks not at all.
    return m_hasSpinnerRows || (m_hasRecentRows && pulses);
}

// True while a frame is scheduled.
bool KeywordTableView::isAnimating() const { return m_frames->isActive(); }

void KeywordTableView::animationFrame() {
    const double seconds = m_model->clock()->uptime();
    // One full turn per second of uptime, e.g. 12.25 s gives 90°.
    m_delegate->spinnerAngle = 360.0 * (seconds - std::floor(seconds));
    const bool pulses = !Appearance::shared().reduceMotion();
    // The fraction of the current pulse period, from 0 up to but not including 1.
    const double phase = seconds / pulsePeriod - std::floor(seconds / pulsePeriod);
    // Under reduce motion the step stays 0, so the opacity is 1.
    const int step = pulses ? pulseStep(phase) : 0;
    const bool pulseChanged = pulses && step != m_pulseStep;
    m_pulseStep = step;
    m_delegate->pulse = pulseOpacity(step);

    // Only the squares that change, of the rows in view.
    const int rows = m_model->rowCount();
    if (rows > 0 && (pulseChanged || m_hasSpinnerRows)) {
        // rowAt returns -1 below the last row, so a viewport taller than its rows repaints down to
        // the last one.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = rows - 1;
        QRegion dirty;
        for (int r = first; r <= last; ++r) {
            if (pulseChanged && m_model->row(r).hasRecentEvent)
                dirty += KeywordTableDelegate::bellRect(visualRect(m_model->index(r, Column::keyword)))
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1);
            if (m_model->showsSpinner(r))
                dirty += KeywordTableDelegate::spinnerRect(visualRect(m_model->index(r, Column::rank)))
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2);
        }
        // Painted now rather than from a posted update: one turn of the event loop per frame.
        if (!dirty.isEmpty())
            viewport()->repaint(dirty);
    }

    if (!framesNeeded(pulses)) {
        m_frames->stop();
        return;
    }
    // With spinners, frames come every spinnerFrameMs. Otherwise the timer waits until the next
    // pulse step, rounded up plus 1 ms. Example: a change 0.1 of a period away with a pulsePeriod
    // of 2 gives ceil(200) + 1 = 201 ms.
    int delayMs = spinnerFrameMs;
    if (!m_hasSpinnerRows)
        delayMs = std::max(1, int(std::ceil((nextPulseChange(phase) - phase) * pulsePeriod * 1000.0)) + 1);
    m_frames->start(delayMs);
}

void KeywordTableView::paintEvent(QPaintEvent *event) {
    const QRegion exposed = event->region();
    // The pointer is valid only during the base paint; it lets the delegate skip the text when
    // only the bell's square is repainted.
    m_delegate->exposed = &exposed;
    DataTableView::paintEvent(event);
    m_delegate->exposed = nullptr;
}

void KeywordTableView::showEvent(QShowEvent *event) {
    DataTableView::showEvent(event);
    // The window's minimised state stops the frames too.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // Becoming visible may mean frames are needed again.
    updateTicking();
}

void KeywordTableView::hideEvent(QHideEvent *event) {
    DataTableView::hideEvent(event);
    // A hidden view needs no frames.
    updateTicking();
}

bool KeywordTableView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &KeywordTableView::updateTicking);
    // The event is passed on, never consumed.
    return DataTableView::eventFilter(watched, event);
}

} // namespace Vemra
