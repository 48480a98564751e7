/*
 * Builds the alert card. rows() copies stored events into AlertLogRow values, setEvents() replaces
 * the list's widgets with one makeRow() widget per row, and fitTimeColumn() gives every row's time
 * column one shared width. Resize events of the list widget, caught by eventFilter(), refit that
 * width. minimumSizeHint() reports the card as if the column were at its narrowest. timeColumns()
 * and widestTime() find the columns and dates by object name, and those names tie makeRow() to the
 * fitting code.
 */
#include "Vemra/Views/Components/AlertLogView.h"

#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/RankEventStyle.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContext.h"

#include "RankingEngine/RankFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

constexpr qint64 trackedDepth = 250;
// The time column, when the row has room for it.
constexpr int timeColumnWidth = 96;

} // namespace

QString AlertLogRow::positionsText() const {
    using RankingEngine::RankFormatter::label;
    // Each side goes through RankFormatter::label with the depth of 250, and an arrow joins them.
    return label(from, trackedDepth, true) + QStringLiteral(" \u2192 ") + label(to, trackedDepth, true);
}

std::optional<QString> AlertLogRow::keywordLine() const {
    if (!keyword)
        return std::nullopt;
    if (!storefrontCode)
        return *keyword;
    // The storefront is shown in capitals, so "us" gives "photo editor · US".
    return *keyword + QStringLiteral(" \u00B7 ") + storefrontCode->toUpper();
}

std::vector<AlertLogRow> AlertLogView::rows(std::vector<RankEvent> events, bool showsKeyword, int limit,
                                            const ModelContext *context) {
    std::stable_sort(events.begin(), events.end(), [](const RankEvent &a, const RankEvent &b) { return a.at > b.at; });
    // A negative limit counts as 0 and yields no rows. With 5 events and a limit of 3, the 3
    // latest stay, because the sort runs before the cut.
    if (int(events.size()) > std::max(limit, 0))
        events.resize(std::size_t(std::max(limit, 0)));
    std::vector<AlertLogRow> rows;
    rows.reserve(events.size());
    for (const RankEvent &event : events) {
        AlertLogRow row{event.persistentID, event.kind(), event.fromPosition, event.toPosition, event.at, {}, {}};
        // The lookup is skipped when keywords are hidden, when there is no context, or for a
        // keyword id of 0; the row then has no keyword line.
        if (showsKeyword && context && event.keywordID != 0) {
            // A keyword that cannot be read shows its event without the term.
            if (const auto keyword = context->fetch<Keyword>(event.keywordID).valueOr(std::nullopt)) {
                row.keyword = keyword->term;
                row.storefrontCode = keyword->storefrontCode;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

AlertLogView::AlertLogView(std::vector<RankEvent> events, bool showsKeyword, int limit, const ModelContext *context,
                           std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : Card(nullptr, 16, parent), m_clock(std::move(clock)), m_timeWidth(timeColumnWidth) {
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *heading = new TextLabel(tr("Alerts"), TypeScale::headline(), PaletteRole::Ink);
    heading->setObjectName(QStringLiteral("heading"));
    stack->addWidget(heading);
    m_listWidget = new QWidget;
    m_listWidget->installEventFilter(this);   // its width is the rows' width
    m_list = new QVBoxLayout(m_listWidget);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    stack->addWidget(m_listWidget);
    setContent(body);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setEvents(std::move(events), showsKeyword, limit, context);
}

void AlertLogView::setEvents(std::vector<RankEvent> events, bool showsKeyword, int limit, const ModelContext *context) {
    // Every old row, or the empty text, is taken out and its widget deleted before the new rows
    // are built.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows = rows(std::move(events), showsKeyword, limit, context);
    // With no rows there are no time columns, so fitting is skipped.
    if (m_rows.empty()) {
        auto *empty = new TextLabel(tr("No changes worth reporting yet."), TypeScale::body(), PaletteRole::Muted);
        empty->setObjectName(QStringLiteral("empty"));
        m_list->addWidget(empty);
        return;
    }
    for (const AlertLogRow &row : m_rows)
        m_list->addWidget(makeRow(row));
    fitTimeColumn();
}

QList<QWidget *> AlertLogView::timeColumns() const {
    return m_listWidget->findChildren<QWidget *>(QStringLiteral("timeColumn"));
}

int AlertLogView::widestTime() const {
    int widest = 0;
    for (const QWidget *column : timeColumns())
        if (const auto *time = column->findChild<QLabel *>(QStringLiteral("date")))
            widest = std::max(widest, time->minimumSizeHint().width());
    // The cap of 96 keeps this lower bound from exceeding the clamp's upper bound in
    // fitTimeColumn().
    return std::min(widest, timeColumnWidth);
}

void AlertLogView::fitTimeColumn() {
    const QList<QWidget *> columns = timeColumns();
    if (columns.isEmpty())
        return;
    // What the widest row needs besides its time.
    int rest = 0;
    for (const QWidget *column : columns)
        rest = std::max(rest, column->parentWidget()->layout()->minimumSize().width() - column->minimumWidth());
    // A 400-wide list with rest 330 gives 70. At 360 the result would be 30, raised to a widest
    // time of 52; anything above 96 stays 96.
    const int width = std::clamp(m_listWidget->width() - rest, widestTime(), timeColumnWidth);
    for (QWidget *column : columns)
        column->setFixedWidth(width);
    // Geometry is announced only when the width changes, because minimumSizeHint() depends on
    // m_timeWidth.
    if (width != m_timeWidth) {
        m_timeWidth = width;
        updateGeometry();
    }
}

QSize AlertLogView::minimumSizeHint() const {
    QSize least = Card::minimumSizeHint();
    if (!timeColumns().isEmpty())
        least.rwidth() -= m_timeWidth - widestTime();
    return least;
}

bool AlertLogView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_listWidget && event->type() == QEvent::Resize)
        fitTimeColumn();
    return Card::eventFilter(watched, event);
}

QWidget *AlertLogView::makeRow(const AlertLogRow &row) const {
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("alertRow"));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *symbol = new SymbolImage(row.kind.symbolName(row.from, row.to), 12, SymbolWeight::regular,
                                   rankEventTint(row.kind, row.from, row.to));
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedWidth(16);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);

    // The texts take the width the row leaves (the flexible space is what they
    // do not fill, never less than 8): in a narrow column the title wraps at
    // its blanks and the keyword line is cut with "…".
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new TextLabel(row.kind.title(), TypeScale::bodyEmphasis(), PaletteRole::Ink);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    QSizePolicy titlePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    title->setSizePolicy(titlePolicy);
    texts->addWidget(title);
    if (const auto line = row.keywordLine()) {
        auto *keyword = new ElidedLabel(*line, TypeScale::caption(), PaletteRole::Muted);
        keyword->setObjectName(QStringLiteral("keyword"));
        texts->addWidget(keyword);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);

    auto *positions = new TextLabel(row.positionsText(), TypeScale::numeric(), PaletteRole::Ink);
    positions->setObjectName(QStringLiteral("positions"));
    layout->addWidget(positions, 0, Qt::AlignVCenter);

    auto *date = new TextLabel(RelativeDate::format(row.at, m_clock->now()), TypeScale::caption(), PaletteRole::Muted);
    date->setObjectName(QStringLiteral("date"));
    // The refresh lambda holds its own share of the clock, which keeps the clock alive as long as
    // the lambda lives.
    RelativeDate::keepCurrent(date, [date, at = row.at, clock = m_clock] { date->setText(RelativeDate::format(at, clock->now())); });
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *timeColumn = new QWidget;
    timeColumn->setObjectName(QStringLiteral("timeColumn"));
    auto *time = new QHBoxLayout(timeColumn);
    time->setContentsMargins(0, 0, 0, 0);
    time->addWidget(date);
    // A new row starts at the width last fitted; the fitTimeColumn() call after all rows are added
    // sets the final width.
    timeColumn->setFixedWidth(m_timeWidth);
    layout->addWidget(timeColumn, 0, Qt::AlignVCenter);
    widget->setAccessibleName(row.kind.title());
    return widget;
}

} // namespace Vemra
