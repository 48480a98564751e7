/*
 * Implements the research table from three parts. A row model turns each SuggestionRow into
 * per-column text, tooltips and fixed sizes. A delegate paints each column's cells itself. The
 * view holds the selected ID and sort order set by its owner and reports user changes only through
 * selectionWritten and sortOrderWritten; m_syncing keeps its own changes from being reported.
 * Keyword cells get hover buttons whose rectangles come from the same hoverGeometry used to paint
 * them, so clicks and tooltips match the drawing. Row actions go to the Actions callbacks, and
 * empty callbacks are skipped.
 */
#include "Vemra/Views/Research/SuggestionTableView.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Apps/TopAppsStack.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/ComponentPicture.h"
#include "Vemra/Views/Components/TableCells.h"
#include "Vemra/Views/Components/TableHeader.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace Vemra {

namespace {

using Column = SuggestionTableModel::Column;

constexpr int tableRowHeight = 34;
constexpr int metricBarWidth = 32;

// Pop., Diff. and Opp. are the metrics in their order.
TableCells::Metric metricOf(Column column) {
    // Relies on popularity, difficulty and opportunity being consecutive columns. Popularity maps
    // to metric 0, difficulty to 1 and opportunity to 2.
    return TableCells::Metric(column - Column::popularity);
}

std::optional<int> clamped(std::optional<qint64> value) {
    if (!value)
        return std::nullopt;
    // Bounds a metric to -1000..1000 before it is narrowed to int for painting. For example, 5000
    // paints as 1000, and an absent value stays absent.
    return int(std::clamp<qint64>(*value, -1000, 1000));
}

std::optional<SuggestionPresentation::Badge> primaryBadge(const SuggestionRow &row) {
    // The one badge that the Source column shows, writes as text and explains in its tooltip. It
    // is chosen from the row's sources and its search and combination flags, so all three uses
    // agree.
    return SuggestionPresentation::primaryBadge(row.sources, row.isFromSearch, row.isCombination);
}

QString brandText() {
    return SuggestionTableView::tr("brand");
}

// The parts of the hover group in a keyword cell (cell coordinates): the
// group is 86 wide at the trailing edge, its buttons 8 from its trailing edge.
struct HoverGeometry {
    QRect track;
    QRect dismiss;
};

struct HoverSizes {
    int trackWidth;
    int trackHeight;
    int dismissSide;
};

HoverSizes hoverSizes() {
    const QFontMetrics caption(TypeScale::caption());
    const int glyph = Symbols::pixelSize(9);
    // Track width is 8 padding, the glyph, a 3 gap, the caption width of "Track" and 8 padding.
    // Track height is the taller of glyph and caption line plus 3 above and below. Dismiss is a
    // square of the glyph plus 5 on each side.
    return {8 + glyph + 3 + caption.horizontalAdvance(SuggestionTableView::tr("Track")) + 8,
            3 + std::max(glyph, caption.height()) + 3, 5 + glyph + 5};
}

HoverGeometry hoverGeometry(const QRect &cell) {
    const auto [trackWidth, trackHeight, dismissSide] = hoverSizes();
    // Lays out from the trailing edge: dismiss ends 8 px inside the cell and track sits 4 px left
    // of it, both centred vertically. For example, with dismissSide 19 and cell.right() 319, right
    // is 311, so dismiss starts at 311 - 19 + 1 = 293 and its last pixel is 311.
    const int right = cell.right() - 8;
    const int centerY = cell.center().y();
    QRect dismiss(right - dismissSide + 1, centerY - dismissSide / 2, dismissSide, dismissSide);
    QRect track(dismiss.left() - 4 - trackWidth, centerY - trackHeight / 2, trackWidth, trackHeight);
    return {track, dismiss};
}

void paintHoverButtons(QPainter &painter, const QRect &cell) {
    const HoverGeometry geometry = hoverGeometry(cell);
    const int glyph = Symbols::pixelSize(9);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Track: a capsule of Surface outlined in ControlEdge, "plus" and "Track" in Ink.
    const QRectF track = QRectF(geometry.track).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
    painter.setBrush(Palette::color(PaletteRole::Surface));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const QColor ink = Palette::color(PaletteRole::Ink);
    // The glyph sits 8 px in from the capsule's left edge, matching the padding counted in
    // hoverSizes. The label takes the remaining width after a 3-px gap.
    QRectF plus(geometry.track.left() + 8, geometry.track.center().y() - glyph / 2.0 + 0.5, glyph, glyph);
    Symbols::paint(painter, plus, QStringLiteral("plus"), ink, SymbolWeight::bold);
    painter.setPen(ink);
    painter.setFont(TypeScale::caption());
    painter.drawText(QRectF(plus.right() + 3, geometry.track.top(), geometry.track.right() - plus.right() - 3,
                            geometry.track.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, SuggestionTableView::tr("Track"));
    // Dismiss: the face of a round button, "xmark" in Muted.
    paintRoundButton(painter, QRectF(geometry.dismiss));
    QRectF cross(0, 0, glyph, glyph);
    cross.moveCenter(QRectF(geometry.dismiss).center());
    Symbols::paint(painter, cross, QStringLiteral("xmark"), Palette::color(PaletteRole::Muted), SymbolWeight::medium);
    painter.restore();
}

class SuggestionTableDelegate : public QStyledItemDelegate {
public:
    explicit SuggestionTableDelegate(SuggestionTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto *model = qobject_cast<const SuggestionTableModel *>(index.model());
        // Cell data is read through SuggestionTableModel::row, so a model of any other type paints
        // nothing.
        if (!model)
            return;
        TableCells::paintSelection(*painter, option);
        const SuggestionRow &row = model->row(index.row());
        const QRect cell = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const auto column = Column(index.column());
        switch (column) {
        case Column::keyword: {
            // The right inset always reserves the whole hover group width, even with the buttons
            // hidden, so the term's layout doesn't depend on hover.
            const QRect content = cell.adjusted(8, 4, -(SuggestionTableView::hoverGroupWidth() + 4), -4);
            TableCells::paintTerm(*painter, content, row.term, PaletteRole::Ink,
                                  row.isBrandLike ? brandText() : QString(), QStringLiteral("research.brand"), 4);
            if (m_view->showsHoverButtons(index.row()))
                paintHoverButtons(*painter, cell);
            break;
        }
        case Column::topApps: {
            constexpr qreal size = 18;
            // The stack's extent depends on how many top apps the row has; the frame of that size
            // is centred in the cell.
            const QSizeF extent = TopAppsStack::extent(row.topApps.size(), size);
            QRectF frame(QPointF(), extent);
            frame.moveCenter(QRectF(cell).center());
            TopAppsStack::paint(*painter, frame, row.topApps, size);
            break;
        }
        case Column::market:
            TableCells::paintMarket(*painter, QStringLiteral("market.") + row.storefrontCode, cell, row.flag,
                                    row.storefrontCode, row.storefrontName);
            break;
        case Column::popularity:
        case Column::difficulty:
        case Column::opportunity: {
            const auto value = clamped(TableCells::value(row, metricOf(column)));
            // The spinner shows only while the value is absent and the row's ID is in the
            // measuring set. An absent value outside measurement paints as no value.
            const bool loading = !value && model->isMeasuring(row.id);
            TableCells::paintMetric(*painter, QStringLiteral("research."), cell, metricOf(column), value, metricBarWidth,
                                    loading);
            break;
        }
        case Column::rank:
        case Column::rivals: {
            // Rank counts as known once the row has been analysed, and rivals once the value
            // exists. Unknown labels paint in Muted.
            const bool known = column == Column::rank ? row.isAnalyzed : row.rivals.has_value();
            painter->setFont(TypeScale::numeric());
            painter->setPen(Palette::color(known ? PaletteRole::Ink : PaletteRole::Muted));
            painter->drawText(cell, Qt::AlignCenter, column == Column::rank ? row.positionLabel : row.rivalsLabel());
            break;
        }
        case Column::source:
            // Rows without a primary badge leave the cell blank. The picture key joins the badge
            // text and tone, and the factory builds a PillBadge from the badge it captured.
            if (const auto badge = primaryBadge(row))
                ComponentPicture::paint(*painter, QStringLiteral("research.source.%1.%2").arg(badge->text).arg(int(badge->tone)),
                                        cell, Qt::AlignHCenter, [badge] {
                                            return std::make_unique<PillBadge>(badge->text, badge->tone);
                                        });
            break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        // Every cell asks for its column's fixed width and the 34-px row height, the same size
        // data() gives for SizeHintRole.
        return {SuggestionTableModel::fixedWidth(Column(index.column())), tableRowHeight};
    }

private:
    SuggestionTableView *m_view;
};

} // namespace

// --- SuggestionTableModel ----------------------------------------------------

SuggestionTableModel::SuggestionTableModel(QObject *parent) : RowTableModel(columnTotal, parent) {}

QString SuggestionTableModel::title(Column column) {
    switch (column) {
    case Column::keyword: return tr("Keyword");
    case Column::topApps: return tr("Top apps");
    case Column::market: return tr("Market");
    case Column::popularity: return tr("Pop.");
    case Column::difficulty: return tr("Diff.");
    case Column::opportunity: return tr("Opp.");
    case Column::rank: return tr("Your rank");
    case Column::rivals: return tr("Rivals");
    case Column::source: return tr("Source");
    }
    return {};
}

// Keyword's 320 is only its size hint, because the view stretches that column. The other columns
// are resized to these widths in the view's constructor.
int SuggestionTableModel::fixedWidth(Column column) {
    switch (column) {
    case Column::keyword: return 320;
    case Column::topApps: return 60;
    case Column::market: return 50;
    case Column::popularity:
    case Column::difficulty:
    case Column::opportunity: return 70;
    case Column::rank: return 78;
    case Column::rivals: return 60;
    case Column::source: return 84;
    }
    return 60;
}

// headerClicked maps a clicked column to its sort key through this switch. Top apps has no key, so
// clicking it leaves the order as it is.
std::optional<SuggestionSortKey> SuggestionTableModel::sortKey(Column column) {
    switch (column) {
    case Column::keyword: return SuggestionSortKey::term;
    case Column::topApps: return std::nullopt;
    case Column::market: return SuggestionSortKey::storefrontCode;
    case Column::popularity: return SuggestionSortKey::popularityOrder;
    case Column::difficulty: return SuggestionSortKey::difficultyOrder;
    case Column::opportunity: return SuggestionSortKey::opportunityOrder;
    case Column::rank: return SuggestionSortKey::rankOrder;
    case Column::rivals: return SuggestionSortKey::rivalsOrder;
    case Column::source: return SuggestionSortKey::sourceOrder;
    }
    return std::nullopt;
}

std::optional<SuggestionTableModel::Column> SuggestionTableModel::column(SuggestionSortKey key) {
    // The inverse of sortKey, found by scanning the columns. scoreOrder belongs to no column, so
    // an order led by it shows no header indicator.
    return firstColumn<Column>(columnTotal, key, &SuggestionTableModel::sortKey);   // none for scoreOrder
}

void SuggestionTableModel::setRows(QList<SuggestionRow> rows) {
    replaceRows(std::move(rows));
}

void SuggestionTableModel::setMeasuringIDs(QSet<PersistentID> ids) {
    // An equal set changes nothing. Otherwise only the popularity..opportunity block of every row
    // is reported changed, because only those cells read the measuring state.
    if (ids == m_measuring)
        return;
    m_measuring = std::move(ids);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Column::popularity), index(int(m_rows.size()) - 1, Column::opportunity));
}

QVariant SuggestionTableModel::data(const QModelIndex &index, int role) const {
    // An invalid index or a row past the end yields no data for any role.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SuggestionRow &row = m_rows.at(index.row());
    const auto column = Column(index.column());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
        case Column::keyword: return row.term;
        case Column::topApps: return TopAppsStack::label(row.topApps);
        case Column::market: return row.storefrontCode.toUpper();
        case Column::popularity:
        case Column::difficulty:
        case Column::opportunity: {
            const auto value = TableCells::value(row, metricOf(column));
            if (value)
                return QString::number(*value);
            // An em dash marks a value that is missing and not being measured. While the row is
            // being measured the text stays empty and the cell shows a spinner instead.
            return isMeasuring(row.id) ? QString() : QStringLiteral("\u2014");
        }
        case Column::rank: return row.positionLabel;
        case Column::rivals: return row.rivalsLabel();
        case Column::source: {
            const auto badge = primaryBadge(row);
            return badge ? badge->text : QString();
        }
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (column) {
        case Column::market: return row.storefrontName;
        case Column::rivals: return row.rivalsHelp();
        case Column::source:
            // The sources explanation is given only when the row has a badge to explain.
            if (primaryBadge(row))
                return SuggestionPresentation::sourcesExplanation(row.sources, row.isFromSearch, row.isCombination);
            return {};
        default: return {};
        }
    }
    if (role == Qt::SizeHintRole)
        return QSize(fixedWidth(column), tableRowHeight);
    return {};
}

QVariant SuggestionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections within the nine columns have header data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return title(Column(section));
    // Keyword's title is left-aligned, while the view's header centres every other title.
    if (role == Qt::TextAlignmentRole && section == Column::keyword)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// --- SuggestionTableView -----------------------------------------------------

SuggestionTableView::SuggestionTableView(Actions actions, QWidget *parent)
    : DataTableView(parent), m_actions(std::move(actions)), m_model(new SuggestionTableModel(this)) {
    setObjectName(QStringLiteral("suggestionTable"));
    setModel(m_model);
    setItemDelegate(new SuggestionTableDelegate(this));
    trackHover(Column::keyword);
    setAccessibleName(tr("Suggestions"));
    auto *header = new TableHeader(this);
    setUpRows(header, tableRowHeight);
    header->setDefaultAlignment(Qt::AlignCenter);   // the keyword's title leads, like its cells
    // Keyword stretches to take the spare width. The loop sizes every other column and starts at 1
    // because Keyword is column 0.
    header->setSectionResizeMode(Column::keyword, QHeaderView::Stretch);
    for (int c = 1; c < SuggestionTableModel::columnTotal; ++c)
        header->resizeSection(c, SuggestionTableModel::fixedWidth(Column(c)));
    // 240 for Keyword, plus Top apps 60, three metrics at 70 and Your rank 78, gives 588: the
    // columns left when Market, Rivals and Source are hidden.
    setMinimumWidth(240 + 60 + 70 * 3 + 78);

    followColours();
    // Repaints the viewport each time an app icon finishes loading, so top-app stacks pick up
    // icons that arrive later.
    connect(&AppIconCache::shared(), &AppIconCache::iconLoaded, viewport(), qOverload<>(&QWidget::update));

    connect(header, &QHeaderView::sectionClicked, this, &SuggestionTableView::headerClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Only user moves of the current row are reported; moves made inside setRows or
        // syncSelection are muted by m_syncing. A row that is already the selection is not
        // reported again, and an invalid current index reports 0.
        if (m_syncing)
            return;
        const PersistentID id = current.isValid() ? m_model->row(current.row()).id : 0;
        if (id == m_selected)
            return;
        m_selected = id;
        emit selectionWritten(id);
    });
    popUpMenus([this](const QPoint &pos) {
        const QModelIndex index = indexAt(pos);
        // A right click on empty space passes -1, which yields no IDs and so no menu.
        return contextMenuFor(pickedIDs(index.isValid() ? index.row() : -1));
    });
    showHeaderIndicator();
}

void SuggestionTableView::setRows(QList<SuggestionRow> rows) {
    // The scroll position is saved before the rows are replaced and restored afterwards. A hovered
    // row past the new end is cleared before the selection is re-shown.
    const int scroll = verticalScrollBar()->value();
    // The view moves its current row off a removed one: no choice of the user's.
    m_syncing = true;
    m_model->setRows(std::move(rows));
    m_syncing = false;
    verticalScrollBar()->setValue(scroll);
    if (hoveredRow() >= m_model->rowCount())
        setHoveredRow(-1);
    syncSelection();
}

void SuggestionTableView::setSelectedSuggestion(PersistentID id) {
    m_selected = id;
    syncSelection();
}

void SuggestionTableView::syncSelection() {
    m_syncing = true;
    // A zero ID, or one not among the rows, shows no row and clears the current index without
    // changing the selection. The whole step is muted by m_syncing.
    const auto row = m_selected ? m_model->indexOf(m_selected) : std::nullopt;
    showSelectedRow(row);
    if (!row)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void SuggestionTableView::setSortOrder(const SuggestionSortOrder &order) {
    m_sortOrder = order;
    showHeaderIndicator();
}

void SuggestionTableView::showHeaderIndicator() {
    // The indicator follows only the first comparator. An empty order, or a key with no column
    // such as scoreOrder, shows no indicator.
    const auto column = m_sortOrder.isEmpty() ? std::nullopt : SuggestionTableModel::column(m_sortOrder.first().key);
    showSortColumn(column, column ? m_sortOrder.first().order : Qt::AscendingOrder);
}

void SuggestionTableView::headerClicked(int section) {
    const auto key = SuggestionTableModel::sortKey(Column(section));
    // A column without a sort key restores the indicator for the unchanged order and writes
    // nothing.
    if (!key) {
        showHeaderIndicator();
        return;
    }
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking the column that already leads flips its direction; any other column starts
    // ascending. For example, with opportunity descending, clicking Opp. gives ascending and
    // clicking Pop. gives popularity ascending. Either way the order becomes that single
    // comparator, and any tie-breakers are dropped.
    if (!m_sortOrder.isEmpty() && m_sortOrder.first().key == *key)
        order = m_sortOrder.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortOrder = {SuggestionComparator{*key, order}};
    showHeaderIndicator();
    emit sortOrderWritten(m_sortOrder);
}

void SuggestionTableView::setShowsHoverVisuals(bool shows) {
    m_showsHoverVisuals = shows;
    viewport()->update();
}

int SuggestionTableView::hoverGroupWidth() {
    const auto [trackWidth, trackHeight, dismissSide] = hoverSizes();
    Q_UNUSED(trackHeight);
    // Say track needs 60 and dismiss 19: the group then needs 60 + 4 + 19 + 8 = 91 and takes it.
    // Narrower buttons still get 86.
    return std::max(86, trackWidth + 4 + dismissSide + 8);
}

QRect SuggestionTableView::trackButtonRect(int row) const {
    // Applies the same hoverGeometry used for painting to the keyword cell's visual rect, so the
    // hit areas match what is drawn.
    return hoverGeometry(visualRect(m_model->index(row, Column::keyword))).track;
}

QRect SuggestionTableView::dismissButtonRect(int row) const {
    return hoverGeometry(visualRect(m_model->index(row, Column::keyword))).dismiss;
}

QString SuggestionTableView::hoverButtonHelp(const QPoint &pos) const {
    const int row = hoveredRow();
    // There is help only over a row whose buttons are visible; everywhere else the result is
    // empty.
    if (!showsHoverButtons(row))
        return {};
    if (trackButtonRect(row).contains(pos))
        return tr("Track this keyword");
    if (dismissButtonRect(row).contains(pos))
        return tr("Never suggest this again");
    return {};
}

bool SuggestionTableView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = hoverButtonHelp(help->pos());
        // Help for a hover button replaces the cell tooltip. Any other tooltip event goes to the
        // base class.
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport());
            return true;
        }
    }
    return DataTableView::viewportEvent(event);
}

void SuggestionTableView::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == Column::keyword) {
        // The pressed row becomes the hovered row first, so showsHoverButtons holds for it. A
        // press on either button runs its callback, if set, and is consumed, so the base class
        // never selects the row for it.
        setHoveredRow(index.row());
        if (showsHoverButtons(index.row())) {
            const SuggestionRow row = m_model->row(index.row());
            if (trackButtonRect(index.row()).contains(pos)) {
                if (m_actions.track)
                    m_actions.track(row);
                event->accept();
                return;
            }
            if (dismissButtonRect(index.row()).contains(pos)) {
                if (m_actions.dismiss)
                    m_actions.dismiss(row);
                event->accept();
                return;
            }
        }
    }
    DataTableView::mousePressEvent(event);
}

void SuggestionTableView::widthChanged(int width) {
    // Market and Rivals share the 900 threshold; Source uses 1150.
    setColumnHidden(Column::market, !showsMarketAndRivals(width));
    setColumnHidden(Column::rivals, !showsMarketAndRivals(width));
    setColumnHidden(Column::source, !showsSource(width));
}

QList<PersistentID> SuggestionTableView::pickedIDs(int row) const {
    // An out-of-range row, including -1 for empty space, picks nothing.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const PersistentID id = m_model->row(row).id;
    // A click on the selection acts on the selection (one row at most here).
    if (id == m_selected)
        return {m_selected};
    return {id};
}

QList<SuggestionRow> SuggestionTableView::rowsFor(const QList<PersistentID> &ids) const {
    QList<SuggestionRow> picked;
    // Walks the model's rows, so the result follows display order rather than the order of ids.
    // IDs not among the rows are dropped.
    for (const SuggestionRow &row : m_model->rows())
        if (ids.contains(row.id))
            picked << row;
    return picked;
}

QMenu *SuggestionTableView::contextMenuFor(const QList<PersistentID> &ids) {
    const QList<SuggestionRow> picked = rowsFor(ids);
    if (picked.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("suggestionMenu"));
    // Each menu action runs its callback on every picked row, or does nothing if the callback is
    // empty. The lambda holds its own copies of picked and the callback.
    const auto forEach = [picked](const std::function<void(const SuggestionRow &)> &action) {
        return [picked, action] {
            if (action)
                for (const SuggestionRow &row : picked)
                    action(row);
        };
    };
    connect(menu->addAction(tr("Track")), &QAction::triggered, this, forEach(m_actions.track));
    connect(menu->addAction(tr("Analyze")), &QAction::triggered, this, forEach(m_actions.analyze));
    // Find similar is offered only when exactly one row is picked.
    if (picked.size() == 1)
        connect(menu->addAction(tr("Find similar")), &QAction::triggered, this, forEach(m_actions.findSimilar));
    menu->addSeparator();
    connect(menu->addAction(tr("Dismiss")), &QAction::triggered, this, forEach(m_actions.dismiss));
    // The menu is parented to the view, so Qt deletes it with the view at the latest.
    return menu;
}

void SuggestionTableView::openFirst(const QList<PersistentID> &ids) {
    const QList<SuggestionRow> picked = rowsFor(ids);
    if (!picked.isEmpty() && m_actions.openDetail)
        m_actions.openDetail(picked.first());
}

bool SuggestionTableView::openSelected() {
    // Returns false only when nothing is selected. It returns true even when the selected ID has
    // no row or openDetail is unset.
    if (!m_selected)
        return false;
    openFirst({m_selected});
    return true;
}

void SuggestionTableView::openRow(int row) {
    // Goes through the row's ID, so opening a row uses the same lookup and callback check as other
    // opens.
    openFirst({m_model->row(row).id});
}

} // namespace Vemra
