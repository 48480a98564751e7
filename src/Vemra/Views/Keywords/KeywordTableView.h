#pragma once
// The sortable table of the tracking tab: one row per keyword row handed in
// (already filtered and sorted), ten columns
//
//   Keyword (≥ 240, stretches)  Top apps 60  Country 64  Rank 64  1d 52  7d 52
//   Trend 76  Pop. 58  Diff. 58  Opp. 58
//
// of which Country, Pop., Diff. and Opp. are left out while the table is
// narrower than 900 (a width never measured counts as wide). A header click
// writes the sort order (Top apps and Trend do not sort); the owner sorts and
// hands the rows back. A double-click (or Return) opens a row's detail; the
// context menu pauses or resumes ("Pause" when any of the keywords is not
// paused), refreshes ("Refresh these keywords") or deletes them, without
// confirmation, clearing the selection first when it holds one of them.
// Without any check a keyword's rank cell shows a small spinner while a
// tracking run is under way, "—" otherwise; a keyword with a recent rank
// event shows a pulsing bell instead of the magnifying glass.
//
// The bell's pulse and the spinners run on one frame timer, only while some
// row needs them, the table is shown and its window is not minimised (the
// pulse also stops under reduce motion). The bell fades from full opacity to
// pulseFaintest and back every pulsePeriod seconds in pulseSteps even steps
// each way, and a frame comes only when the step changes (about 6 a second,
// closer together where the opacity moves fastest, none while it barely
// moves); while a spinner shows, frames come every spinnerFrameMs. A frame repaints just the bells'
// and spinners' squares of the rows in view; the phase comes from the table's
// clock, not from frame counts.
#include "Vemra/Views/Components/DataTableView.h"
#include "Vemra/Views/Components/RowTableModel.h"
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Keywords/KeywordSort.h"

#include "Platform/Clock.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QTimer;

namespace Vemra {

class ModelContext;
class TrackingRunner;

class KeywordTableModel : public RowTableModel<KeywordRow> {
    Q_OBJECT
public:
    enum Column { keyword, topApps, country, rank, daily, weekly, trend, popularity, difficulty, opportunity };
    static constexpr int columnTotal = 10;

    explicit KeywordTableModel(std::shared_ptr<Platform::Clock> clock, QObject *parent = nullptr);

    // Replaces the rows in place (RowTableModel::replaceRows): only rows with
    // new values announce a change, those named in `changed`, or without it
    // those that differ. A row whose rank label changes rolls it.
    void setRows(QList<KeywordRow> rows, std::optional<QSet<PersistentID>> changed = std::nullopt);
    // New values for rows already shown, where none comes, goes or moves
    // (RowTableModel::updateRows). A row not shown is passed over.
    void updateRows(const QList<KeywordRow> &rows);
    // The same rows in a new order (`order`: every shown id once) in one layout
    // change (RowTableModel::reorder); then `updated` take their new values.
    void reorderRows(const QList<PersistentID> &order, const QList<KeywordRow> &updated);

    // Whether a tracking run is under way (rows without a check show the spinner).
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    bool showsSpinner(int row) const { return m_refreshing && m_rows.at(row).isPending; }
    // The rolling rank label of a row (previous label and progress while its position changes).
    struct RankRoll {
        QString previous;
        qreal progress = 1.0;
    };
    RankRoll rankRoll(PersistentID id) const { return m_rolls.value(id); }

    static QString title(Column column);
    // The field a column sorts by; none for Top apps and Trend.
    static std::optional<KeywordSortField> sortField(Column column);
    static std::optional<Column> column(KeywordSortField field);
    static bool isCompactHidden(Column column);

    std::shared_ptr<Platform::Clock> clock() const { return m_clock; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A rolling rank label moved: its cell is drawn anew (no data change).
    void repaintNeeded(Vemra::PersistentID id);

protected:
    void aboutToUpdate(const KeywordRow &old, const KeywordRow &row) override;

private:
    void roll(PersistentID id, const QString &previous);

    std::shared_ptr<Platform::Clock> m_clock;
    bool m_refreshing = false;
    QHash<PersistentID, RankRoll> m_rolls;
};

class KeywordTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit KeywordTableDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's bell and its rank spinner are drawn in their cells.
    static QRectF bellRect(const QRect &keywordCell);
    static QRectF spinnerRect(const QRect &rankCell);

    // The pulse of the bell (0...1) and the spinner's angle, driven by the table.
    qreal pulse = 1.0;
    qreal spinnerAngle = 0;
    // The part of the viewport being painted (viewport coordinates), set by the
    // table while it paints: what lies outside it is not drawn at all.
    const QRegion *exposed = nullptr;
};

class KeywordTableView : public DataTableView {
    Q_OBJECT
public:
    KeywordTableView(ModelContext &context, TrackingRunner &runner, PersistentID appID,
                     std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    // See KeywordTableModel::setRows and updateRows.
    void setRows(QList<KeywordRow> rows, std::optional<QSet<PersistentID>> changed = std::nullopt);
    void updateRows(const QList<KeywordRow> &rows);
    void reorderRows(const QList<PersistentID> &order, const QList<KeywordRow> &updated);
    KeywordTableModel *tableModel() const { return m_model; }

    // The owner's selection (no signal); 0 selects nothing.
    void setSelectedKeyword(PersistentID id);
    PersistentID selectedKeyword() const { return m_selected; }
    // The owner's sort order (no signal); the header shows its first comparator.
    void setSortOrder(const KeywordSortOrder &order);
    const KeywordSortOrder &sortOrder() const { return m_sortOrder; }

    // The layout the width last measured (measuredWidth()) gives.
    bool isCompact() const { return !isWide(measuredWidth(), 900); }

    static constexpr int spinnerFrameMs = 40;
    static constexpr double pulsePeriod = 2.5;
    static constexpr int pulseSteps = 8;
    static constexpr qreal pulseFaintest = 0.3;
    // The pulse's step at `phase` (0...1) of its period: 0 brightest, pulseSteps faintest.
    static int pulseStep(double phase);
    static qreal pulseOpacity(int step);
    // The phase after `phase` at which the step changes next (may lie past 1).
    static double nextPulseChange(double phase);

    // Whether the frame timer runs.
    bool isAnimating() const;
    // One frame: the pulse and the spinners' angle from the clock, what changed
    // repainted, the next frame scheduled while frames are needed.
    void animationFrame();

    // The context menu for these rows; null when none of them is one of the app's keywords.
    QMenu *contextMenuFor(const QList<PersistentID> &ids);
    // The primary action: the detail of the first row (display order) among `ids`.
    void openFirst(const QList<PersistentID> &ids);

signals:
    // The user selected a row (0: none).
    void selectionWritten(Vemra::PersistentID id);
    // The user clicked a sortable header.
    void sortOrderWritten(const Vemra::KeywordSortOrder &order);
    void openDetail(const Vemra::KeywordRow &row);

protected:
    void widthChanged(int width) override;
    bool openSelected() override;
    void openRow(int row) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void headerClicked(int section);
    void showHeaderIndicator();
    void syncSelection();
    void updateTicking();
    void deleteKeywords(const std::vector<Keyword> &keywords);

    ModelContext &m_context;
    TrackingRunner &m_runner;
    PersistentID m_appID;
    KeywordTableModel *m_model;
    KeywordTableDelegate *m_delegate;
    PersistentID m_selected = 0;
    KeywordSortOrder m_sortOrder;
    bool m_syncing = false;
    bool framesNeeded(bool pulses) const;

    QTimer *m_frames;
    QPointer<QWidget> m_watchedWindow;   // for its minimised state
    bool m_hasRecentRows = false;
    bool m_hasSpinnerRows = false;
    int m_pulseStep = -1;   // the step last painted
};

} // namespace Vemra
