/*
 * Shows competitor overlap rows in a sortable table with single selection. CompetitorTableModel
 * holds CompetitorRow values and answers the display, tooltip and colour roles.
 * CompetitorTermDelegate paints each cell and turns clicks and tooltips over the keyword cell's
 * round actions into the view's track and research callbacks. CompetitorTableView wires the two
 * together and keeps the selection, scroll position and hover across setRows. It also fades the
 * hover actions in and out and builds the context menu. Sorting and selection go outward as
 * signals, and selection changes made by the code itself are muted through m_applyingSelection.
 */
#include "Vemra/Views/Competitors/CompetitorTableView.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Apps/TopAppsStack.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Components/TableHeader.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace Vemra {

namespace CompetitorTable {

namespace {
// These free functions have no tr(), so their strings are translated under the fixed
// "CompetitorTable" context.
QString trTable(const char *text) {
    return QCoreApplication::translate("CompetitorTable", text);
}
} // namespace

// Tracked is tested first, so a tracked row that is also a gap shows only "watching". Only the gap
// badge takes the accent tone.
std::optional<Badge> badge(const CompetitorRow &row) {
    if (row.isTracked)
        return Badge{trTable("watching"), false, trTable("Already on your watchlist")};
    if (row.isGap)
        return Badge{trTable("gap"), true, trTable("They rank for this, you do not")};
    return std::nullopt;
}

// For example, 3 of 5 competitors ranking gives "3/5".
QString coverageText(const CompetitorRow &row) {
    return QStringLiteral("%1/%2").arg(row.coverage).arg(row.competitorCount);
}

// A best position of 2 gives "#2". When no competitor has a position, an em dash is shown.
QString bestText(const CompetitorRow &row) {
    return row.bestPosition ? QStringLiteral("#%1").arg(*row.bestPosition) : QStringLiteral("\u2014");
}

// The rank is muted when the user's app has no position.
PaletteRole ownColor(const CompetitorRow &row) {
    return row.ownPosition ? PaletteRole::Ink : PaletteRole::Muted;
}

bool showsMarket(qreal width) {
    return DataTableView::isWide(width, narrowWidth);
}

// The actions need the pointer on the row and hover visuals to be shown. They are never shown on a
// tracked row.
bool showsActions(bool hovering, bool hoverVisuals, const CompetitorRow &row) {
    return hovering && hoverVisuals && !row.isTracked;
}

// The result keeps the table's row order, not the order of the ids. Tracked rows are dropped, and
// ids that match no row are ignored, so the list can be empty.
QList<CompetitorRow> actionableRows(const QList<CompetitorRow> &rows, const QSet<QString> &ids) {
    QList<CompetitorRow> result;
    for (const CompetitorRow &row : rows) {
        if (ids.contains(row.id) && !row.isTracked)
            result.append(row);
    }
    return result;
}

// columnCount is a count sentinel, not a column, so it has no title.
QString columnTitle(Column column) {
    switch (column) {
    case keyword: return trTable("Keyword");
    case theyRank: return trTable("They rank");
    case theirBest: return trTable("Their best");
    case yourRank: return trTable("Your rank");
    case market: return trTable("Market");
    case CompetitorTable::columnCount: break;
    }
    return {};
}

// Market and the sentinel both fall back to the storefront-code key. setSortOrder relies on this
// to show the market column as sorted.
CompetitorSortKey::Column sortColumn(Column column) {
    switch (column) {
    case keyword: return CompetitorSortKey::Column::term;
    case theyRank: return CompetitorSortKey::Column::coverage;
    case theirBest: return CompetitorSortKey::Column::bestPosition;
    case yourRank: return CompetitorSortKey::Column::ownPosition;
    case market:
    case CompetitorTable::columnCount: break;
    }
    return CompetitorSortKey::Column::storefrontCode;
}

} // namespace CompetitorTable

using namespace CompetitorTable;

namespace {

QFont pillFont() {
    return TypeScale::inter(11, QFont::DemiBold);
}

// The pill is 8 px wider than the text on each side and 4 px taller above and below.
QSizeF pillSize(const QString &text) {
    const QFontMetricsF metrics(pillFont());
    return {metrics.horizontalAdvance(text) + 16, metrics.height() + 8};
}

// The ring is drawn inset by half a pixel, with a radius reduced to match, so the 1 px pen falls
// fully inside the filled shape.
void paintPill(QPainter &painter, const QRectF &shape, const QString &text, bool accent) {
    const PillBadge::Tone tone = accent ? PillBadge::Tone::accent : PillBadge::Tone::neutral;
    const qreal radius = shape.height() / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PillBadge::color(tone)));
    painter.drawRoundedRect(shape, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Palette::color(PaletteRole::Border), 0.8), 1));
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setFont(pillFont());
    painter.setPen(Palette::color(PillBadge::textColor(tone)));
    painter.drawText(shape, Qt::AlignCenter, text);
    painter.restore();
}

// The round action: the symbol at 10 px semibold in Ink with 4 px around it,
// on the face of a round button (a Surface disc with a ControlEdge ring).
void paintActionIcon(QPainter &painter, const QRectF &circle, const QString &symbol, qreal opacity) {
    // Zero opacity paints nothing, so a fully faded action costs nothing.
    if (opacity <= 0)
        return;
    painter.save();
    // The opacity is multiplied rather than set, so any opacity already on the painter is kept.
    painter.setOpacity(painter.opacity() * opacity);
    paintRoundButton(painter, circle);
    Symbols::paint(painter, circle.adjusted(4, 4, -4, -4), symbol, Palette::color(PaletteRole::Ink),
                   SymbolWeight::semibold);
    painter.restore();
}

// A 10 px symbol plus the 4 px inset on each side that paintActionIcon uses.
qreal actionSide() {
    return Symbols::pixelSize(10) + 8;
}

} // namespace

// --- CompetitorTableModel -----------------------------------------------------

CompetitorTableModel::CompetitorTableModel(QObject *parent)
    : RowTableModel(CompetitorTable::columnCount, parent) {}

// Returns nullptr for any index out of range, including the -1 that the view uses for "no row".
const CompetitorRow *CompetitorTableModel::rowAt(int index) const {
    return index >= 0 && index < m_rows.size() ? &m_rows[index] : nullptr;
}

// Every role below works from the row value, so an invalid index or stale row answers nothing.
QVariant CompetitorTableModel::data(const QModelIndex &index, int role) const {
    const CompetitorRow *r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r)
        return {};
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case keyword: return r->term;
        case theyRank: return coverageText(*r);
        case theirBest: return bestText(*r);
        case yourRank: return r->ownLabel;
        // Market shows the storefront code in capitals, and its tooltip gives the country name.
        case market: return AppStoreClient::fullUpperCase(r->storefrontCode);
        case CompetitorTable::columnCount: break;
        }
        break;
    case Qt::ToolTipRole:
        if (column == theyRank)
            return PlainText::toolTip(r->rankedBy);
        if (column == market)
            return r->storefrontName;
        break;
    // Your rank follows ownColor, They rank is muted, and every other column uses ink.
    case Qt::ForegroundRole:
        if (column == yourRank)
            return Palette::color(ownColor(*r));
        if (column == theyRank)
            return Palette::color(PaletteRole::Muted);
        return Palette::color(PaletteRole::Ink);
    // RowRole gives the model row number.
    case RowRole: return QVariant::fromValue(index.row());
    default: break;
    }
    return {};
}

QVariant CompetitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= CompetitorTable::columnCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(Column(section));
    // Every column starts ascending on its first click.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

// The rows are not reordered here. A one-key order is emitted, and the view shows only what comes
// back through setSortOrder.
void CompetitorTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= CompetitorTable::columnCount)
        return;
    emit sortOrderWritten({{sortColumn(Column(column)), order == Qt::AscendingOrder}});
}

// --- CompetitorTermDelegate -----------------------------------------------------

CompetitorTermDelegate::CompetitorTermDelegate(CompetitorTableView *table) : QStyledItemDelegate(table), m_table(table) {}

// A square actionSide wide, 8 px in from the cell's right edge and centred vertically.
QRectF CompetitorTermDelegate::researchRect(const QRect &cell) {
    const qreal side = actionSide();
    return {cell.right() + 1 - 8 - side, cell.center().y() + 0.5 - side / 2, side, side};
}

// The track button sits to the left of the research button with a 4 px gap.
QRectF CompetitorTermDelegate::trackRect(const QRect &cell) {
    const QRectF research = researchRect(cell);
    return research.translated(-(research.width() + 4), 0);
}

// Rebuilds the badge position for hit testing along the lines of paintKeyword. The text area
// reserves room for the actions, and the pill sits 4 px after the term. The term's width is capped
// at the room left once the pill and its gap fit.
QRectF CompetitorTermDelegate::badgeRect(const QRect &cell, const QString &term, const QString &badge) {
    const QRect text = cell.adjusted(8, 0, -(actionsWidth + 4 + 4), 0);
    const QSizeF size = pillSize(badge);
    const qreal termWidth = std::min<qreal>(QFontMetricsF(TypeScale::body()).horizontalAdvance(term),
                                            std::max<qreal>(0, text.width() - size.width() - 4));
    return {text.left() + termWidth + 4, cell.center().y() + 0.5 - size.height() / 2, size.width(), size.height()};
}

QSize CompetitorTermDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The row is kept tall enough for a pill with some margin, even when the style's hint is
    // smaller.
    size.setHeight(std::max(size.height(), int(pillSize(QStringLiteral("gap")).height()) + 8 + 4));
    return size;
}

void CompetitorTermDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    const CompetitorRow *row = m_table->tableModel()->rowAt(index.row());
    if (!row)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The selection fill is painted first, so the cell content draws on top of it.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, Palette::color(PaletteRole::AccentSoft));
    const QRect cell = option.rect;
    const QRect inner = cell.adjusted(8, 0, -8, 0);
    switch (Column(index.column())) {
    case keyword:
        paintKeyword(painter, option, *row, index.row());
        break;
    case theyRank: {
        // The coverage text starts 8 px after the icon stack, or at the inner left edge when there
        // are no icons.
        const QSizeF stack = TopAppsStack::extent(row->icons.size(), iconSize);
        TopAppsStack::paint(*painter, QRectF(inner.left(), cell.top(), stack.width(), cell.height()), row->icons,
                            iconSize);
        painter->setFont(TypeScale::numeric());
        painter->setPen(Palette::color(PaletteRole::Muted));
        const qreal textLeft = inner.left() + stack.width() + (row->icons.isEmpty() ? 0 : 8);
        painter->drawText(QRectF(textLeft, cell.top(), inner.right() - textLeft, cell.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, coverageText(*row));
        break;
    }
    case theirBest:
        painter->setFont(TypeScale::numeric());
        painter->setPen(Palette::color(PaletteRole::Ink));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, bestText(*row));
        break;
    case yourRank:
        painter->setFont(TypeScale::numeric());
        painter->setPen(Palette::color(ownColor(*row)));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, row->ownLabel);
        break;
    case market: {
        QString flag;
        // The flag is used only where the platform can draw flag glyphs. Otherwise the capitalised
        // code starts at the inner left edge.
        if (StorefrontText::canDrawFlags())
            flag = row->flag;
        int left = inner.left();
        if (!flag.isEmpty()) {
            painter->setFont(TypeScale::callout());
            painter->setPen(Palette::color(PaletteRole::Ink));
            const int width = QFontMetrics(TypeScale::callout()).horizontalAdvance(flag);
            painter->drawText(QRect(left, cell.top(), width, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, flag);
            left += width + 4;
        }
        painter->setFont(TypeScale::caption());
        painter->setPen(Palette::color(PaletteRole::Muted));
        painter->drawText(QRect(left, cell.top(), inner.right() - left, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          AppStoreClient::fullUpperCase(row->storefrontCode));
        break;
    }
    case CompetitorTable::columnCount: break;
    }
    painter->restore();
}

void CompetitorTermDelegate::paintKeyword(QPainter *painter, const QStyleOptionViewItem &option,
                                          const CompetitorRow &row, int rowIndex) const {
    const QRect cell = option.rect;
    const auto badge = CompetitorTable::badge(row);
    // The right side always reserves the actions' width plus margins, so the term never runs under
    // the buttons, even while they are hidden.
    const QRect textArea = cell.adjusted(8, 0, -(actionsWidth + 4 + 4), 0);
    const qreal badgeWidth = badge ? pillSize(badge->text).width() + 4 : 0;
    const QFontMetrics metrics(TypeScale::body());
    // The term is elided to leave room for the badge. The badge is then placed after the elided
    // text's width, so the two never overlap.
    const QString term = metrics.elidedText(row.term, Qt::ElideRight, std::max(0, int(textArea.width() - badgeWidth)));
    painter->setFont(TypeScale::body());
    painter->setPen(Palette::color(PaletteRole::Ink));
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, term);
    if (badge) {
        const QSizeF size = pillSize(badge->text);
        const QRectF shape(textArea.left() + metrics.horizontalAdvance(term) + 4,
                           cell.center().y() + 0.5 - size.height() / 2, size.width(), size.height());
        paintPill(*painter, shape, badge->text, badge->accent);
    }
    const qreal opacity = m_table->actionOpacity(rowIndex);
    // Tracked rows never paint actions, even while a fade is running.
    if (!row.isTracked && opacity > 0) {
        paintActionIcon(*painter, trackRect(cell), QStringLiteral("plus"), opacity);
        paintActionIcon(*painter, researchRect(cell), QStringLiteral("sparkles"), opacity);
    }
}

bool CompetitorTermDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) {
    // Only a left-button release on the keyword cell can hit an action, and only while the actions
    // are actually shown on that row.
    if (index.column() == keyword && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const CompetitorRow *row = m_table->tableModel()->rowAt(index.row());
        const bool shown = row && mouse->button() == Qt::LeftButton
                           && showsActions(m_table->hoveredRow() == index.row(), HoverVisuals::isShown(m_table), *row);
        if (shown) {
            // The callback receives a copy, so it gets a value that stays valid even if it changes
            // the table's rows.
            const CompetitorRow copy = *row;
            if (trackRect(option.rect).contains(mouse->position())) {
                if (m_table->track)
                    m_table->track(copy);
                // A hit is consumed even when no callback is set, so the click does not also
                // change the selection.
                return true;
            }
            if (researchRect(option.rect).contains(mouse->position())) {
                if (m_table->research)
                    m_table->research(copy);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CompetitorTermDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) {
    const CompetitorRow *row = m_table->tableModel()->rowAt(index.row());
    // Every tooltip event over a known row is consumed. An empty tip hides any tooltip already
    // showing, so moving off a target clears it.
    if (row && event->type() == QEvent::ToolTip) {
        QString tip;
        if (index.column() == keyword) {
            const bool shown = showsActions(m_table->hoveredRow() == index.row(), HoverVisuals::isShown(m_table), *row);
            const auto badge = CompetitorTable::badge(*row);
            // The actions take precedence over the badge. The badge tip appears only over the
            // pill.
            if (shown && trackRect(option.rect).contains(event->pos()))
                tip = tr("Track this keyword");
            else if (shown && researchRect(option.rect).contains(event->pos()))
                tip = tr("Add it to Research");
            else if (badge && badgeRect(option.rect, row->term, badge->text).contains(event->pos()))
                tip = badge->help;
        } else if (index.column() == theyRank) {
            // The rankedBy tip appears only over the icon stack, not over the coverage text.
            const QSizeF stack = TopAppsStack::extent(row->icons.size(), iconSize);
            if (QRectF(option.rect.left() + 8, option.rect.top(), stack.width(), option.rect.height())
                    .contains(event->pos()))
                tip = row->rankedBy;
        } else if (index.column() == market) {
            tip = row->storefrontName;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- CompetitorTableView --------------------------------------------------------

CompetitorTableView::CompetitorTableView(QWidget *parent) : DataTableView(parent), m_model(new CompetitorTableModel(this)) {
    setObjectName(QStringLiteral("competitorTable"));
    setModel(m_model);
    setItemDelegate(new CompetitorTermDelegate(this));
    // Column 0 stretches, and the other columns have fixed widths from the table below.
    setHorizontalHeader(new TableHeader(this));   // before sorting is enabled: it configures the header
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    setShowGrid(false);
    trackHover(keyword);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(30);
    auto *header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);   // every cell's text leads
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(keyword, QHeaderView::Stretch);
    // Fixed widths in pixels for every column except keyword.
    const std::pair<Column, int> fixed[] = {{theyRank, 116}, {theirBest, 86}, {yourRank, 86}, {market, 50}};
    for (const auto &[column, width] : fixed) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    // Keyword's minimum of 240 plus the three fixed rank columns. Market is left out because it
    // hides on narrow widths.
    setMinimumWidth(240 + 116 + 86 + 86);
    setSortOrder(CompetitorsTab::defaultSortOrder());

    connect(m_model, &CompetitorTableModel::sortOrderWritten, this, &CompetitorTableView::sortOrderWritten);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selection changes made by setRows or setSelectedID are not reported outward.
        if (!m_applyingSelection)
            emit selectionWritten(selectedID());
    });
    popUpMenus([this](const QPoint &point) { return makeContextMenu(point); });
    // Repaints when any icon finishes loading, so the icon stacks fill in.
    connect(&AppIconCache::shared(), &AppIconCache::iconLoaded, viewport(), [this] { viewport()->update(); });
    followColours();
}

void CompetitorTableView::setRows(QList<CompetitorRow> rows) {
    // In place: the selection stays with its row, the scroll position and the
    // hovered place (the row under the pointer) stay where they are.
    const auto selected = selectedID();
    const CompetitorRow *hovered = m_model->rowAt(hoveredRow());
    const std::optional<QString> hoveredID = hovered ? std::optional<QString>(hovered->id) : std::nullopt;
    const int scroll = verticalScrollBar()->value();
    // The model reset may clear the selection, and that change must not be emitted.
    m_applyingSelection = true;
    m_model->setRows(std::move(rows));
    m_applyingSelection = false;
    verticalScrollBar()->setValue(scroll);
    // The previous selection is reapplied by id, so it follows its row to a new index, or clears
    // when the row is gone.
    if (selectedID() != selected)
        setSelectedID(selected);
    keepHover(hoveredID);
}

void CompetitorTableView::keepHover(const std::optional<QString> &hoveredID) {
    // The row now under the pointer is the hovered one; when it is the row that
    // was, its actions stay as they were instead of fading in anew.
    int under = -1;
    // Reads the pointer's actual position, since no mouse event arrives when the rows change under
    // a still pointer.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->isVisible() && viewport()->rect().contains(pointer)) {
        const QModelIndex index = indexAt(pointer);
        if (index.isValid() && index.column() == keyword)
            under = index.row();
    }
    const CompetitorRow *row = m_model->rowAt(under);
    if (row && hoveredID && row->id == *hoveredID) {
        // Same row under the pointer: the hover moves to the new index without restarting the
        // fade-in, and any fade-out pending on that index is cancelled.
        moveHoveredRow(under);
        if (m_fadingRow == under)
            m_fadingRow = -1;
        viewport()->update();
        return;
    }
    // A different row, or no row, goes through the normal hover change.
    setHoveredRow(under);
}

void CompetitorTableView::setSelectedID(const std::optional<QString> &id) {
    m_applyingSelection = true;
    // An absent id, or an id with no row, clears the selection. Either way nothing is emitted.
    const int row = id ? m_model->indexOf(*id).value_or(-1) : -1;
    if (row < 0)
        selectionModel()->clearSelection();
    else
        selectionModel()->select(m_model->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_applyingSelection = false;
}

// Only the first selected row counts, which fits single selection.
std::optional<QString> CompetitorTableView::selectedID() const {
    const auto rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const CompetitorRow *row = m_model->rowAt(rows.first().row());
    return row ? std::optional<QString>(row->id) : std::nullopt;
}

void CompetitorTableView::setSortOrder(const CompetitorSortOrder &order) {
    // Only the first key is shown in the header. An empty order, or a first key that maps to no
    // column, leaves the header as it is.
    if (order.isEmpty())
        return;
    const CompetitorSortKey first = order.first();
    for (int column = 0; column < CompetitorTable::columnCount; ++column) {
        if (sortColumn(Column(column)) == first.column) {
            showSortColumn(column, first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            break;
        }
    }
}

void CompetitorTableView::widthChanged(int width) {
    // The market column hides below narrowWidth and returns when the table is wide again.
    setColumnHidden(market, !showsMarket(width));
}

// The hovered row uses the fade-in value, the row just left uses the fade-out value, and every
// other row uses 0.
qreal CompetitorTableView::actionOpacity(int row) const {
    if (row < 0)
        return 0;
    if (row == hoveredRow())
        return m_hoverOpacity;
    if (row == m_fadingRow)
        return m_fadingOpacity;
    return 0;
}

void CompetitorTableView::hoveredRowChanged(int previous) {
    const CompetitorRow *hovered = m_model->rowAt(hoveredRow());
    const bool shows = hovered && showsActions(true, HoverVisuals::isShown(this), *hovered);
    // The row left fades out from where it was; the row entered fades in.
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    m_fadingRow = previous;
    // The fade-out starts from the current hover opacity, so a row left halfway through its
    // fade-in fades out from there rather than jumping.
    m_fadingOpacity = m_hoverOpacity;
    if (m_fadingRow >= 0 && m_fadingOpacity > 0) {
        m_fadeAnimation = animate(this, m_fadingOpacity, 0, Motion::easeOut(250), [this](qreal value) {
            m_fadingOpacity = value;
            viewport()->update();
        });
    }
    if (m_hoverAnimation)
        m_hoverAnimation->stop();
    // The new row always starts at 0 and animates up to 1 only if its actions apply, such as on an
    // untracked row with hover visuals shown.
    m_hoverOpacity = 0;
    if (shows) {
        m_hoverAnimation = animate(this, 0, 1, Motion::easeOut(250), [this](qreal value) {
            m_hoverOpacity = value;
            viewport()->update();
        });
    }
    viewport()->update();
}

bool CompetitorTableView::viewportEvent(QEvent *event) {
    // Leaving the viewport clears the hover, so the last row's actions fade out.
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return DataTableView::viewportEvent(event);
}

std::optional<QList<CompetitorRow>> CompetitorTableView::contextRows(const QPoint &viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    const CompetitorRow *clicked = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    if (!clicked)
        return std::nullopt;
    QSet<QString> ids{clicked->id};
    // A right-click on a selected row acts on the whole selection plus the clicked row. On an
    // unselected row it acts on that row alone.
    if (selectionModel()->isRowSelected(index.row(), {})) {
        for (const QModelIndex &selected : selectionModel()->selectedRows()) {
            if (const CompetitorRow *row = m_model->rowAt(selected.row()))
                ids.insert(row->id);
        }
    }
    return actionableRows(m_model->rows(), ids);
}

QMenu *CompetitorTableView::makeContextMenu(const QPoint &viewportPoint) {
    const auto rows = contextRows(viewportPoint);
    // No menu opens when there is no row under the point. An all-tracked selection still gets a
    // menu whose actions do nothing.
    if (!rows)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("competitorTable.menu"));
    // The rows are captured by value, so the actions keep working even after setRows replaces the
    // model's rows.
    const QList<CompetitorRow> concerned = *rows;
    menu->addAction(tr("Track"), this, [this, concerned] {
        for (const CompetitorRow &row : concerned) {
            if (track)
                track(row);
        }
    });
    menu->addAction(tr("Add to research"), this, [this, concerned] {
        for (const CompetitorRow &row : concerned) {
            if (research)
                research(row);
        }
    });
    return menu;
}

} // namespace Vemra
