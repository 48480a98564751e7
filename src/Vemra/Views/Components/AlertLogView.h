#pragma once
// A card that lists stored rank events, newest first, under "Alerts".
//
// Each row: the kind's symbol in its tint (16 wide), the kind's title
// (bodyEmphasis, Ink) and, when `showsKeyword`, the keyword and its storefront
// ("photo editor · US", caption, Muted); then "#31 → #9" (numeric, Ink) and how
// long ago (caption, Muted, trailing in 96). With no rows: "No changes worth
// reporting yet.". The relative times are kept current while the card shows.
//
// In a narrow column the card gives way: the titles wrap at their blanks, the
// keyword lines are cut with "…", and where that is not enough the time
// column narrows in every row alike (never below its widest time).
#include "Vemra/Views/Components/Card.h"

#include "Vemra/Store/RankEvent.h"

#include "Platform/Clock.h"

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace Vemra {

class ModelContext;

// One row as copied out of an event.
struct AlertLogRow {
    PersistentID eventID = 0;
    RankingEngine::RankEventKind kind = RankingEngine::RankEventKind::moved;
    std::optional<qint64> from;
    std::optional<qint64> to;
    QDateTime at;
    std::optional<QString> keyword;          // only when the log shows keywords
    std::optional<QString> storefrontCode;   // only when the log shows keywords

    // "#31 → #9", "250+ → #44".
    QString positionsText() const;
    // "photo editor · US", "photo editor", or nothing.
    std::optional<QString> keywordLine() const;
};

class AlertLogView : public Card {
    Q_OBJECT
public:
    // `context` resolves each event's keyword; it is read only while the rows
    // are built and may be null when `showsKeyword` is false.
    AlertLogView(std::vector<RankEvent> events, bool showsKeyword, int limit, const ModelContext *context,
                 std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    // The events to show: by time, latest first (a stable sort: equal times keep
    // their order), then the first `limit`.
    static std::vector<AlertLogRow> rows(std::vector<RankEvent> events, bool showsKeyword, int limit,
                                         const ModelContext *context);

    void setEvents(std::vector<RankEvent> events, bool showsKeyword, int limit, const ModelContext *context);
    const std::vector<AlertLogRow> &shownRows() const { return m_rows; }

    // The least width: the time column at its narrowest.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeRow(const AlertLogRow &row) const;
    // The time column's width for the rows' width now: 96 where every row has
    // room for it, else what the widest row leaves, down to the widest time.
    void fitTimeColumn();
    QList<QWidget *> timeColumns() const;
    int widestTime() const;

    std::shared_ptr<Platform::Clock> m_clock;
    QWidget *m_listWidget;
    QVBoxLayout *m_list;
    std::vector<AlertLogRow> m_rows;
    int m_timeWidth;
};

} // namespace Vemra
