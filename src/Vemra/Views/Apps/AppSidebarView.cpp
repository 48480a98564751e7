/*
 * Builds the sidebar list of tracked apps. Each AppSidebarRow shows an app's icon, name, summed
 * daily rank change, keyword count, top-10 count and market flags. Those numbers come from
 * per-keyword figures that AppSidebarRow::figure reads from the store. AppSidebarView::reload
 * reads every app and figure, caches the figures by keyword, and hands them to show(). apply()
 * re-reads only the figures a batch of store changes, or the passing of time, can have moved.
 * show() matches new row data against the existing rows, animating rows that leave or arrive, and
 * the row menu fetches the app anew for markets, refresh, CSV export and confirmed removal.
 */
#include "Vemra/Views/Apps/AppSidebarView.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/ExportService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Platform/Text.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

using RankingEngine::RankObservation;

namespace {

// One day in seconds: the cut-off of the daily change, and the delay after which a check stops
// counting as recent.
constexpr qint64 daySeconds = 86'400;
// How far back the figures read a keyword's checks before reading all of them:
// a keyword checked daily always has its baseline in this window.
constexpr qint64 windowSeconds = 3 * daySeconds;

// Copies each stored position into a (date, position) observation, keeping the stored order; the
// result has exactly one entry per position.
QList<RankObservation> observations(const std::vector<StoredPosition> &positions) {
    QList<RankObservation> result;
    result.reserve(qsizetype(positions.size()));
    for (const StoredPosition &position : positions)
        result.append({position.date, position.position});
    return result;
}

// The first observation with the greatest date.
const RankObservation *latest(const QList<RankObservation> &observations) {
    // Points into the given list, so it is valid only while that list is alive and unchanged; an
    // empty list gives nullptr, and equal dates keep the earlier entry because only a strictly
    // later date replaces it.
    const RankObservation *best = nullptr;
    for (const RankObservation &observation : observations)
        if (!best || observation.date > best->date)
            best = &observation;
    return best;
}

} // namespace

// ---- AppSidebarRow -----------------------------------------------------------------

StoreResult<AppSidebarRow::KeywordFigure> AppSidebarRow::figure(const Keyword &keyword, const ModelContext &context,
                                                                const QDateTime &now) {
    // Example: with now at 12:00 on day 10, the window starts at 12:00 on day 7 and the cut-off is
    // 12:00 on day 9.
    const QDateTime since = now.addSecs(-windowSeconds);
    const QDateTime cutoff = now.addSecs(-daySeconds);
    KeywordFigure figure;
    // Reads only the window first; a store error returns at once, with no partial figure.
    const auto window = context.positions(keyword.persistentID, since);
    if (!window.ok())
        return window.error();
    QList<RankObservation> read = observations(*window);
    // newest points into read, so its position is copied here before read can be replaced below.
    if (const RankObservation *newest = latest(read)) {
        figure.latestPosition = newest->position;
        // A baseline is a check at or before the cut-off. If the window holds only checks from the
        // last day, the change needs older history, so every check of the keyword is read instead.
        const bool baselineInWindow =
            std::any_of(read.begin(), read.end(), [&](const RankObservation &o) { return o.date <= cutoff; });
        if (!baselineInWindow) {
            const auto all = context.positions(keyword.persistentID);
            if (!all.ok())
                return all.error();
            // Replacing read leaves newest dangling; it is not used after this line.
            read = observations(*all);
        }
        // dailyChange is computed by RankHistory from whichever set was read, the window or the
        // whole history, against the one-day cut-off.
        figure.dailyChange = RankingEngine::RankHistory::changeSince(read, cutoff);
    } else {
        // Nothing in the last days: no change, and the latest check is older.
        const auto snapshot = context.latestSnapshot(keyword.persistentID);
        if (!snapshot.ok())
            return snapshot.error();
        // With no snapshot at all, latestPosition stays empty and the keyword counts toward no
        // top-10 total.
        if (*snapshot)
            figure.latestPosition = (*snapshot)->position;
    }
    // The change moves on when a check passes the one-day cut-off.
    for (const RankObservation &observation : std::as_const(read)) {
        // Example: a check at 09:00 today, with now at 12:00, gives 09:00 tomorrow. Checks already
        // more than a day old are skipped, and the earliest remaining time wins. In the branch
        // with nothing in the window, read is empty, so nextChange stays invalid.
        const QDateTime at = observation.date.addSecs(daySeconds);
        if (at > now && (!figure.nextChange.isValid() || at < figure.nextChange))
            figure.nextChange = at;
    }
    return figure;
}

// Builds one app's row data straight from the store. Any keyword's error aborts the whole row, and
// keywordCount counts every keyword, including those with no checks.
StoreResult<AppSidebarRowData> AppSidebarRow::read(const TrackedApp &app, const ModelContext &context,
                                                   const QDateTime &now) {
    auto keywords = app.keywords(context);
    if (!keywords.ok())
        return keywords.error();
    AppSidebarRowData data;
    data.id = app.persistentID;
    data.adamID = app.adamID;
    data.name = app.name;
    data.iconURL = app.iconURL;
    data.keywordCount = qint64(keywords->size());
    for (const Keyword &keyword : *keywords) {
        const auto found = figure(keyword, context, now);
        if (!found.ok())
            return found.error();
        // A keyword with no computable change adds 0 to the total.
        data.dailyChangeTotal += found->dailyChange.value_or(0);
        // Positions below 11 count as top 10, so position 10 counts and 11 does not; a keyword
        // with no known position never counts.
        if (found->latestPosition && *found->latestPosition < 11)
            ++data.topTenCount;
    }
    // Flags are joined with single spaces; fitSecondLine splits on those spaces to measure
    // prefixes, so the separator must stay a single space.
    QStringList flags;
    for (const AppStoreClient::Storefront &market : app.markets())
        flags.append(StorefrontText::flag(market));
    data.flags = flags.join(QLatin1Char(' '));
    return data;
}

// The row takes keyboard focus for the arrow keys and Return, and WA_Hover makes entering and
// leaving repaint it, so the hover fill in paintEvent follows the mouse.
AppSidebarRow::AppSidebarRow(const AppSidebarRowData &data, QWidget *parent) : QWidget(parent), m_data(data) {
    setObjectName(QStringLiteral("appSidebar.row"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    // 4 on the right: the options glyph has air of its own inside its frame, and the
    // count of the second line needs those pixels at the column's narrowest width.
    row->setContentsMargins(8, 4, 4, 4);
    // These margins, the spacing, the 24 px icon and the 16 px options button are repeated as
    // constants in fitSecondLine; changing one here means changing it there too.
    row->setSpacing(8);

    m_icon = new AppIconView(m_data.iconURL, 24, std::nullopt, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto *first = new QHBoxLayout;
    first->setSpacing(4);
    // Created empty; render() fills every text once all the widgets exist.
    m_name = new ElidedLabel(QString(), TypeScale::bodyEmphasis(), PaletteRole::Ink, this);
    m_name->setObjectName(QStringLiteral("appSidebar.row.name"));
    // Built with its value, so a new row does not roll up from nothing.
    m_delta = new RankDelta(m_data.dailyChangeTotal, this);
    m_delta->setObjectName(QStringLiteral("appSidebar.row.delta"));
    m_delta->setFont(TypeScale::caption());
    first->addWidget(m_name, 1, Qt::AlignVCenter);
    first->addWidget(m_delta, 0, Qt::AlignVCenter);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    // When the column is narrow the flags give way first (cut with "…", the
    // whole list in their tooltip), then the top-10 count (see fitSecondLine).
    m_keywords = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted, this);
    m_keywords->setObjectName(QStringLiteral("appSidebar.row.keywords"));
    m_topTen = new ElidedLabel(QString(), TypeScale::caption(), PaletteRole::Muted, this);
    m_topTen->setObjectName(QStringLiteral("appSidebar.row.topTen"));
    m_flags = new ElidedLabel(QString(), TypeScale::caption(), PaletteRole::Ink, this);
    m_flags->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_flags->setObjectName(QStringLiteral("appSidebar.row.flags"));
    second->addWidget(m_keywords);
    second->addWidget(m_topTen);
    second->addStretch(1);
    second->addWidget(m_flags);
    lines->addLayout(first);
    lines->addLayout(second);
    row->addLayout(lines, 1);

    // A 16 × 16 button holding a centred 10 px ellipsis glyph.
    auto *options = new PlainButton(this);
    options->setObjectName(QStringLiteral("appSidebar.row.options"));
    options->setToolTip(tr("App options"));
    options->setAccessibleName(tr("App options"));
    options->setFixedSize(16, 16);
    auto *glyphLayout = new QHBoxLayout(options);
    glyphLayout->setContentsMargins(0, 0, 0, 0);
    glyphLayout->addWidget(new SymbolImage(QStringLiteral("ellipsis"), 10, SymbolWeight::semibold, PaletteRole::Muted),
                           0, Qt::AlignCenter);
    connect(options, &QAbstractButton::clicked, this, [this, options] {
        // The menu opens at the button's bottom-left corner, mapped to global coordinates.
        emit menuRequested(options->mapToGlobal(QPoint(0, options->height())));
    });
    m_options = options;
    row->addWidget(options, 0, Qt::AlignVCenter);
    // Called last because it touches every child widget created above.
    render();
}

void AppSidebarRow::setData(const AppSidebarRowData &data) {
    // Equal data skips render(), and with it the flag measuring in fitSecondLine.
    if (data == m_data)
        return;
    m_data = data;
    render();
}

void AppSidebarRow::render() {
    m_icon->setURL(m_data.iconURL);
    m_name->setText(m_data.name);
    m_name->setAccessibleName(m_data.name);
    m_delta->setDelta(m_data.dailyChangeTotal);
    // A zero total hides the delta rather than showing a zero change.
    m_delta->setVisible(m_data.dailyChangeTotal != 0);
    m_keywords->setText(Platform::Text::counted(m_data.keywordCount, tr("keyword"), tr("keywords")));
    m_topTen->setText(tr("\u00b7 %1 in Top 10").arg(m_data.topTenCount));
    // The top-10 text stays hidden when the count is zero; fitSecondLine reads this visibility, so
    // it must be set before that call.
    m_topTen->setVisible(m_data.topTenCount > 0);
    m_flags->setText(m_data.flags);
    setAccessibleName(m_data.name);
    // Runs after the texts change, because the room left for the flags depends on the keyword and
    // top-10 texts.
    fitSecondLine();
    update();
}

void AppSidebarRow::fitSecondLine() {
    // The room of the two lines: the row less its margins, the icon, the
    // options button and the spacing between them.
    const int room = width() - 8 - 24 - 8 - 8 - 16 - 4;
    const int gap = 4;   // between the shown items of the line; the flexible space takes none
    // Takes the larger of advance and ink width, so glyphs drawn past their advance are not
    // clipped.
    const auto whole = [](const QLabel *label, const QString &text) {
        return std::max(label->fontMetrics().horizontalAdvance(text), label->fontMetrics().boundingRect(text).width());
    };
    // Example: keywords 60 px and a visible top-10 label of 70 px take 60 + 4 + 70 = 134, leaving
    // 152 − 134 − 4 = 14 px for the flags.
    int taken = std::max(m_keywords->sizeHint().width(), whole(m_keywords, m_keywords->text()));
    // isVisibleTo(this) reads the label's own visibility, so the fit is right even before the row
    // itself is shown.
    if (m_topTen->isVisibleTo(this))
        taken += gap + whole(m_topTen, m_topTen->text());
    // The flags get what is left: all of them, or as many whole flags as fit
    // followed by "…" (the whole list in their tooltip), or none.
    const int left = room - taken - gap;
    // Measuring a flag decodes its colour glyph each time: the widths are kept
    // until the flags or their font change, not measured anew on every save.
    const QString all = m_flags->text();
    const QString fontKey = m_flags->font().key();
    // The cache key is the flag text plus the font key. leading[k − 1] holds the width of the
    // first k flags followed by " …", for k from 1 up to one fewer than the flag count; the full
    // list's width is kept separately in all.
    if (m_flagWidths.text != all || m_flagWidths.fontKey != fontKey) {
        m_flagWidths = {all, fontKey, whole(m_flags, all), {}};
        const QStringList flags = all.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype n = 1; n < flags.size(); ++n)
            m_flagWidths.leading.append(
                whole(m_flags, flags.mid(0, n).join(QLatin1Char(' ')) + QStringLiteral(" \u2026")));
    }
    int shown = 0;
    if (m_flagWidths.all <= left) {
        // Assigned left, not the measured width of all the flags.
        shown = left;   // all the room left: the label's own eliding measures emoji a little wider
    } else {
        // Tries the longest prefix first and stops at the first that fits. Example: three flags,
        // left 40, leading {30, 55}: 55 does not fit, 30 does, so shown is 30. With a single flag,
        // leading is empty, and if that flag does not fit, shown stays 0.
        for (qsizetype n = m_flagWidths.leading.size(); n >= 1 && !shown; --n)
            if (m_flagWidths.leading[n - 1] <= left)
                shown = m_flagWidths.leading[n - 1];
    }
    // A cap, not a minimum: the row's own minimum width stays what it was, and
    // whatever the count needs is taken from the flags before the count.
    m_flags->setMaximumWidth(shown);
    m_flags->setVisible(shown > 0);   // hidden, it takes no spacing either
}

void AppSidebarRow::resizeEvent(QResizeEvent *event) {
    // The room depends on the width, so every resize refits the flags.
    QWidget::resizeEvent(event);
    fitSecondLine();
}

void AppSidebarRow::setSelected(bool selected) {
    // Unchanged selection skips the repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void AppSidebarRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills are inset 4 px on each side and 1 px top and bottom, leaving a gap between rows; the
    // selected fill wins over the hover fill.
    const QRectF area = QRectF(rect()).adjusted(4, 1, -4, -1);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::AccentSoft));
        painter.drawRoundedRect(area, 6, 6);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Palette::color(PaletteRole::Border), 0.5));
        painter.drawRoundedRect(area, 6, 6);
    }
    // The focus ring is drawn over either fill; the half-pixel inset puts the 1 px pen on whole
    // pixels.
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

void AppSidebarRow::mousePressEvent(QMouseEvent *event) {
    // Only the left button selects; the event still goes to QWidget afterwards.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}

// The right-click menu opens where the mouse is, the same menuRequested signal the options button
// uses.
void AppSidebarRow::contextMenuEvent(QContextMenuEvent *event) { emit menuRequested(event->globalPos()); }

void AppSidebarRow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    // Up and Down go to AppSidebarView::move through moveRequested; Space, Return and Enter act
    // like a click.
    case Qt::Key_Up:
        emit moveRequested(-1);
        return;
    case Qt::Key_Down:
        emit moveRequested(1);
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        return;
    default:
        // Other keys go to QWidget, so they propagate as usual.
        QWidget::keyPressEvent(event);
    }
}

void AppSidebarRow::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Repaints so the focus ring drawn in paintEvent appears.
    update();
}

void AppSidebarRow::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // Repaints so the focus ring disappears.
    update();
}

// ---- AppSidebarView ----------------------------------------------------------------

AppSidebarView::AppSidebarView(AppViewServices services, SavePanel &savePanel, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_savePanel(savePanel) {
    setObjectName(QStringLiteral("appSidebar"));
    setMinimumWidth(200);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *stack = new QWidget(this);
    // The list and the empty-state placeholder share grid cell (0, 0), so the placeholder lies
    // over the list area.
    auto *overlay = new QGridLayout(stack);
    overlay->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(stack);
    m_scroll->setObjectName(QStringLiteral("appSidebar.list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 6, 0, 6);
    m_listLayout->setSpacing(0);
    // The trailing stretch keeps the rows at the top; show() inserts rows at indexes before it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);   // setWidget() turned it on
    overlay->addWidget(m_scroll, 0, 0);

    m_empty = new QWidget(stack);
    m_empty->setObjectName(QStringLiteral("appSidebar.empty"));
    // The placeholder lets mouse events through to the list beneath it.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    {
        auto *column = new QVBoxLayout(m_empty);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        column->addStretch(1);
        column->addWidget(new SymbolImage(QStringLiteral("square.stack.3d.up.slash"), 20, SymbolWeight::semibold,
                                          PaletteRole::Muted),
                          0, Qt::AlignHCenter);
        column->addWidget(new TextLabel(tr("No apps yet"), TypeScale::callout(), PaletteRole::Muted), 0,
                          Qt::AlignHCenter);
        column->addStretch(1);
    }
    overlay->addWidget(m_empty, 0, 0);
    root->addWidget(stack, 1);

    root->addWidget(new Divider);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(4);
    auto *add = new PlainButton(this);
    add->setObjectName(QStringLiteral("appSidebar.add"));
    add->setToolTip(tr("Add an app to track"));
    add->setAccessibleName(tr("Add App"));
    {
        auto *label = new QHBoxLayout(add);
        label->setContentsMargins(2, 4, 4, 4);
        label->setSpacing(4);
        label->addWidget(new SymbolImage(QStringLiteral("plus"), 13, SymbolWeight::regular, PaletteRole::Ink));
        label->addWidget(new TextLabel(tr("Add App"), TypeScale::body(), PaletteRole::Ink));
    }
    connect(add, &QAbstractButton::clicked, this, &AppSidebarView::addAppRequested);
    m_add = add;
    bar->addWidget(add, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    m_count = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted, this);
    m_count->setObjectName(QStringLiteral("appSidebar.count"));
    bar->addWidget(m_count, 0, Qt::AlignVCenter);
    root->addLayout(bar);

    // Collects store changes to apps, keywords and rank snapshots and delivers them to apply().
    auto *saves = new StoreChangeBatch(
        *m_services.context, RecordTypes(RecordType::TrackedApp) | RecordType::Keyword | RecordType::RankSnapshot,
        this);
    connect(saves, &StoreChangeBatch::changed, this, &AppSidebarView::apply);
    // The first rows appear without the insertion animation, because m_loaded is still false here.
    reload();
}

QList<AppSidebarRow *> AppSidebarView::rows() const { return m_rows; }

ConfirmationBox *AppSidebarView::confirmation() const { return m_confirmation.data(); }

QString AppSidebarView::countText() const {
    // Counts the data shown in rows; rows on their way out are not counted.
    const qsizetype count = m_data.size();
    return Platform::Text::counted(count, tr("app"), tr("apps"));
}

void AppSidebarView::setSelection(std::optional<PersistentID> appID) {
    // Shows the selection without emitting; writeSelection below also emits selectionWritten.
    m_selection = appID;
    showSelection();
}

void AppSidebarView::writeSelection(std::optional<PersistentID> appID) {
    m_selection = appID;
    showSelection();
    emit selectionWritten(appID);
}

void AppSidebarView::showSelection() {
    for (AppSidebarRow *row : m_rows)
        row->setSelected(m_selection == row->data().id);
}

// Reads everything before changing any state. Any store error goes to readFailed and returns,
// leaving the current rows, apps and figures as they were.
void AppSidebarView::reload() {
    const ModelContext &context = *m_services.context;
    auto apps = context.fetchAll<TrackedApp>();
    if (!apps.ok()) {
        readFailed(apps.error());
        return;
    }
    // Oldest-added first; stable_sort keeps the fetched order among apps with the same addedAt.
    std::stable_sort(apps->begin(), apps->end(),
                     [](const TrackedApp &a, const TrackedApp &b) { return a.addedAt < b.addedAt; });
    const QDateTime now = m_services.timeSource()->now();
    QHash<PersistentID, Figure> figures;
    for (const TrackedApp &app : *apps) {
        auto keywords = app.keywords(context);
        if (!keywords.ok()) {
            readFailed(keywords.error());
            return;
        }
        for (const Keyword &keyword : *keywords) {
            auto figure = AppSidebarRow::figure(keyword, context, now);
            if (!figure.ok()) {
                readFailed(figure.error());
                return;
            }
            // Figures are keyed by keyword id and carry the id of the app that owns the keyword.
            figures.insert(keyword.persistentID, {app.persistentID, std::move(figure).value()});
        }
    }
    // Cleared only after a complete read, so a failed read leaves the view marked stale.
    m_stale = false;
    m_figures = std::move(figures);
    m_apps = std::move(apps).value();
    show(m_apps);
}

void AppSidebarView::readFailed(const StoreError &error) {
    // Marks the view stale, so the next apply() falls back to a full reload.
    m_stale = true;
    m_services.runner->report(error);
}

void AppSidebarView::apply(const StoreChanges &changes) {
    // Falls back to a full reload when the view is stale, when any tracked app changed, or when
    // isNamed is false for the keyword or snapshot changes. Otherwise only the figures of the
    // affected keywords are read again.
    if (m_stale || changes.touches(RecordType::TrackedApp) || !changes.isNamed(RecordType::Keyword) ||
        !changes.isNamed(RecordType::RankSnapshot)) {
        reload();
        return;
    }
    const ModelContext &context = *m_services.context;
    const QDateTime now = m_services.timeSource()->now();
    // Dirty keywords are the changed keywords, the owners of changed snapshots when they are
    // keywords already cached, and every keyword whose nextChange has passed. The daily change
    // moves with time alone, even with no store change.
    QSet<PersistentID> dirty = changes.ids(RecordType::Keyword);
    for (PersistentID keyword : changes.owners(RecordType::RankSnapshot))
        if (m_figures.contains(keyword))
            dirty.insert(keyword);
    for (auto it = m_figures.cbegin(); it != m_figures.cend(); ++it)
        if (it->figure.nextChange.isValid() && it->figure.nextChange <= now)
            dirty.insert(it.key());
    // Every figure is read before any changes (none: the keyword is not shown).
    std::vector<std::pair<PersistentID, std::optional<Figure>>> read;
    for (PersistentID id : std::as_const(dirty)) {
        const auto keyword = context.fetch<Keyword>(id);
        if (!keyword.ok()) {
            readFailed(keyword.error());
            return;
        }
        // A keyword is kept only if it still exists and belongs to one of the apps already shown;
        // otherwise its figure is dropped from the cache.
        const bool shown = *keyword && std::any_of(m_apps.begin(), m_apps.end(), [&](const TrackedApp &app) {
            return app.persistentID == (*keyword)->appID;
        });
        if (!shown) {
            read.emplace_back(id, std::nullopt);
            continue;
        }
        auto figure = AppSidebarRow::figure(**keyword, context, now);
        if (!figure.ok()) {
            readFailed(figure.error());
            return;
        }
        read.emplace_back(id, Figure{(*keyword)->appID, std::move(figure).value()});
    }
    // Applied only after every read succeeded, so a failure part-way leaves m_figures unchanged.
    for (auto &[id, figure] : read) {
        if (figure)
            m_figures.insert(id, std::move(*figure));
        else
            m_figures.remove(id);
    }
    // The app list is unchanged here; only the figures differ.
    show(m_apps);
}

// Turns apps plus the cached figures into row data, then reconciles the rows. keywordCount here
// counts cached figures per app, while AppSidebarRow::read counts the app's keywords directly.
void AppSidebarView::show(const std::vector<TrackedApp> &apps) {
    QHash<PersistentID, AppSidebarRowData> byApp;
    QList<AppSidebarRowData> data;
    for (const TrackedApp &app : apps) {
        AppSidebarRowData row;
        row.id = app.persistentID;
        row.adamID = app.adamID;
        row.name = app.name;
        row.iconURL = app.iconURL;
        QStringList flags;
        for (const AppStoreClient::Storefront &market : app.markets())
            flags.append(StorefrontText::flag(market));
        row.flags = flags.join(QLatin1Char(' '));
        byApp.insert(app.persistentID, row);
    }
    for (const Figure &figure : std::as_const(m_figures)) {
        const auto row = byApp.find(figure.appID);
        // Figures of apps not in the given list are skipped.
        if (row == byApp.end())
            continue;
        ++row->keywordCount;
        row->dailyChangeTotal += figure.figure.dailyChange.value_or(0);
        if (figure.figure.latestPosition && *figure.figure.latestPosition < 11)
            ++row->topTenCount;
    }
    // Row data follows the order of apps, not the hash order of byApp.
    for (const TrackedApp &app : apps)
        data.append(byApp.value(app.persistentID));

    // Rows of apps that are gone leave with the emphasized motion.
    QList<AppSidebarRow *> kept;
    for (AppSidebarRow *row : m_rows) {
        const bool stays = std::any_of(data.begin(), data.end(),
                                       [row](const AppSidebarRowData &d) { return d.id == row->data().id; });
        if (stays) {
            kept.append(row);
        } else {
            // Disabled at once, so a leaving row takes no clicks or keys during its animation; the
            // QPointer skips deleteLater if the row is already gone.
            row->setEnabled(false);
            QPointer<AppSidebarRow> leaving(row);
            playRemoval(row, Transition::banner(), emphasizedMotion(), [leaving] {
                if (leaving)
                    leaving->deleteLater();
            });
        }
    }
    QList<AppSidebarRow *> ordered;
    // New rows go right after the previous row of data: each kept row moves layoutIndex to just
    // after it, and each inserted row advances it by one. Example: kept A and C with data A, B, C
    // puts B directly after A.
    int layoutIndex = 0;
    for (const AppSidebarRowData &rowData : data) {
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&](AppSidebarRow *row) { return row->data().id == rowData.id; });
        AppSidebarRow *row = nullptr;
        if (found != kept.end()) {
            row = *found;
            row->setData(rowData);
            layoutIndex = m_listLayout->indexOf(row) + 1;
        } else {
            row = new AppSidebarRow(rowData, m_list);
            const PersistentID id = rowData.id;
            connect(row, &AppSidebarRow::clicked, this, [this, id] { writeSelection(id); });
            connect(row, &AppSidebarRow::menuRequested, this, [this, id](const QPoint &at) {
                if (QMenu *menu = menuFor(id))
                    menu->popup(at);
            });
            connect(row, &AppSidebarRow::moveRequested, this, &AppSidebarView::move);
            m_listLayout->insertWidget(layoutIndex, row);
            ++layoutIndex;
            // Only rows added after the first show() animate in.
            if (m_loaded)
                playInsertion(row, Transition::banner(), emphasizedMotion());
        }
        ordered.append(row);
    }
    // m_rows holds only the staying and new rows, in data order; leaving rows are no longer
    // tracked.
    m_rows = ordered;
    m_data = data;
    m_loaded = true;
    m_empty->setVisible(m_data.isEmpty());
    m_count->setText(countText());
    showSelection();
}

void AppSidebarView::move(int step) {
    // Finds the focused row; with no row focused, the keys do nothing.
    int index = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->hasFocus())
            index = i;
    if (index < 0)
        return;
    // Clamped to the ends, so Up on the first row and Down on the last are ignored.
    const int next = std::clamp(index + step, 0, int(m_rows.size()) - 1);
    if (next == index)
        return;
    // Focus, scrolling and an emitted selection change all follow the move.
    m_rows[next]->setFocus(Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(m_rows[next]);
    writeSelection(m_rows[next]->data().id);
}

std::optional<TrackedApp> AppSidebarView::fetchApp(PersistentID appID) {
    // A store error is reported to the runner, and the caller gets nullopt.
    const auto app = m_services.context->fetch<TrackedApp>(appID);
    if (!app.ok()) {
        m_services.runner->report(app.error());
        return std::nullopt;
    }
    return *app;
}

QMenu *AppSidebarView::menuFor(PersistentID appID) {
    // One menu at a time: the previous one is scheduled for deletion, and WA_DeleteOnClose deletes
    // this one when it closes.
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto item = [menu](const QString &title, const QString &name, auto action) {
        QAction *entry = menu->addAction(title);
        entry->setObjectName(name);
        // The menu is the context object, so each connection ends when the menu is destroyed.
        QObject::connect(entry, &QAction::triggered, menu, action);
        return entry;
    };
    item(tr("Markets\u2026"), QStringLiteral("appSidebar.markets"), [this, appID] {
        // Each action fetches the app again by id when triggered, so it works on the current
        // record.
        if (const auto app = fetchApp(appID))
            emit editMarketsRequested(*app);
    });
    item(tr("Refresh this app"), QStringLiteral("appSidebar.refresh"), [this, appID] { refreshApp(appID); });
    item(tr("Export as CSV\u2026"), QStringLiteral("appSidebar.export"), [this, appID] { exportApp(appID); });
    menu->addSeparator();
    item(tr("Remove App\u2026"), QStringLiteral("appSidebar.remove"), [this, appID] { confirmRemoval(appID); });
    m_menu = menu;
    return menu;
}

void AppSidebarView::refreshApp(PersistentID appID) {
    const auto app = fetchApp(appID);
    if (!app)
        return;
    // Not awaited: the refresh runs (or waits behind the running one) on its own.
    m_services.runner->refresh(*app);
}

void AppSidebarView::exportApp(PersistentID appID) {
    const auto app = fetchApp(appID);
    if (!app)
        return;
    // Analytics is optional; without it the export still runs.
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::exportCSV, {{QStringLiteral("scope"), QStringLiteral("app")}});
    const QString name = ExportService::fileName(app->name, m_services.timeSource()->now());
    const auto message = ExportService::exportApps({*app}, name, *m_services.context, m_savePanel);
    // A returned message is handed to the runner as its last error message.
    if (message)
        m_services.runner->setLastErrorMessage(*message);
}

void AppSidebarView::confirmRemoval(PersistentID appID) {
    const auto app = fetchApp(appID);
    if (!app)
        return;
    // The keyword count is read only for the confirmation text; if that read fails, no box opens.
    const auto keywords = app->keywords(*m_services.context);
    if (!keywords.ok()) {
        m_services.runner->report(keywords.error());
        return;
    }
    // Closes any open confirmation first, so at most one box is open.
    if (m_confirmation)
        m_confirmation->close();
    auto *box = new ConfirmationBox(
        tr("Remove this app?"),
        Platform::Text::plural(qint64(keywords->size()),
                               tr("\u2018%1\u2019, its %2 keyword and its history are deleted."),
                               tr("\u2018%1\u2019, its %2 keywords and their history are deleted."))
            .arg(app->name, QString::number(qint64(keywords->size()))),
        tr("Remove"), ConfirmationBox::Action::destructive, this);
    box->setObjectName(QStringLiteral("appSidebar.confirm"));
    box->actionButton()->setObjectName(QStringLiteral("appSidebar.confirm.remove"));
    box->cancelButton()->setObjectName(QStringLiteral("appSidebar.confirm.cancel"));
    // remove() fetches the app again, so an app deleted while the box was open is not removed
    // twice.
    connect(box, &ConfirmationBox::confirmed, this, [this, appID] { remove(appID); });
    m_confirmation = box;
    box->open();
}

void AppSidebarView::remove(PersistentID appID) {
    const auto app = fetchApp(appID);
    if (!app)
        return;
    auto writer = m_services.context->writer();
    const bool removed = writer.remove(*app);
    // A failed remove or a failed save reports the writer's error and returns before anything else
    // changes.
    if (!writer.save() || !removed) {
        // Nothing is deleted: the app, its preferences and the selection stay.
        m_services.runner->report(writer.error());
        return;
    }
    // The app's per-app preferences are cleared only after the removal is saved.
    PerAppPreferences(m_services.userDefaults()).removeAll(app->adamID);
    // Selection moves to the first other app in the shown order, or to none when none is left;
    // writeSelection emits the change.
    if (m_selection == appID) {
        std::optional<PersistentID> next;
        for (const AppSidebarRowData &row : m_data)
            if (row.id != appID) {
                next = row.id;
                break;
            }
        writeSelection(next);
    }
    // Reloads at once, which drops the removed app's row with the removal animation.
    reload();
}

} // namespace Vemra
