/*
 * Shows one keyword in the detail column: its term, storefront, paused state, position with its
 * daily change, a rank chart, the term's top apps card and an alert log. A StoreChangeBatch passes
 * each save to apply, which works out which parts (keyword, history, events, top apps) concern
 * this keyword and calls reload with them. reload reads every wanted part before changing any
 * widget, so a failed read leaves the view as it was. A failure also marks the view stale, so the
 * next watched save reloads everything. PositionLabel rolls the position number from its old text
 * to its new one.
 */
#include "Vemra/Views/Keywords/KeywordDetailView.h"

#include "Vemra/Views/Components/AlertLogView.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/SelectableText.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Keywords/RankChartView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TopAppsWriter.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/Storefront.h"
#include "RankingEngine/RankFormatter.h"
#include "RankingEngine/RankObservation.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// The current position in Inter 28 semibold, rolling upwards when it changes.
class PositionLabel : public QWidget {
public:
    PositionLabel() {
        setFont(TypeScale::largeNumeric());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The colour is looked up at paint time, so a scheme change only needs a repaint.
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }
    QString text() const { return m_number.current; }
    void setText(const QString &text) {
        if (text == m_number.current)
            return;
        // The first non-empty text appears at once, and later texts roll in from the previous one.
        const bool first = m_number.current.isEmpty();
        m_number.previous = m_number.current;
        m_number.current = text;
        setAccessibleName(text);
        // The size hint spans both the old and the new text, so geometry must be recomputed on
        // every change.
        updateGeometry();
        if (first) {
            m_number.progress = 1;
            update();
            return;
        }
        // A roll still running is stopped, and the new one starts at 0 with the outgoing text as
        // the previous one.
        if (m_animation)
            m_animation->stop();
        m_number.progress = 0;
        m_animation = animate(this, 0.0, 1.0, standardMotion(), [this](qreal t) {
            // Progress is kept within 0 to 1 whatever the animation hands over.
            m_number.progress = std::clamp(t, 0.0, 1.0);
            update();
        });
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The width fits the wider of the outgoing and incoming text plus 2 px, so neither is cut
        // while both show. A roll from "9" to "10" keeps the width of "10".
        return {std::max(metrics.horizontalAdvance(m_number.current), metrics.horizontalAdvance(m_number.previous)) + 2,
                metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        // Clipping keeps the rolling text inside the widget.
        painter.setClipRect(rect());
        const QColor ink = Palette::color(PaletteRole::Ink);
        m_number.paint(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, ink, ink);
    }

private:
    RollingNumber m_number;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace

KeywordDetailView::StorefrontText KeywordDetailView::storefrontLabel(const QString &storefrontCode) {
    // An unknown code still gets a label from a Storefront made from the code alone, with "en-"
    // plus the code as its third field. The code shown is always the one passed in.
    const AppStoreClient::Storefront market = AppStoreClient::Storefronts::storefront(storefrontCode)
                                                  .value_or(AppStoreClient::Storefront(
                                                      storefrontCode, QString(), QStringLiteral("en-") + storefrontCode));
    return {market.flag(), storefrontCode, AppStoreClient::countryName(market.code())};
}

KeywordDetailView::KeywordDetailView(const VemraEnvironment &environment, const ViewFactories &views,
                                     PersistentID keywordID, std::function<void()> close,
                                     std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QScrollArea(parent), m_context(environment.container->mainContext()), m_runner(*environment.runner),
      m_makeTopAppsCard(views.topAppsCard), m_clock(std::move(clock)), m_keywordID(keywordID) {
    setObjectName(QStringLiteral("keywordDetail"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Nothing here is wider than the column at its narrowest: the term wraps,
    // the rest fits; only the length scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fillWithBase(viewport());

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(m_content);
    // These 24 px margins on both sides are the 48 that resizeEvent subtracts.
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(8);
    // The term wraps at its blanks, and inside a word wider than the column.
    m_term = new SelectableText(QString(), TypeScale::heading(), PaletteRole::Ink);
    m_term->setObjectName(QStringLiteral("detailTerm"));
    m_term->setHeading();
    m_titleRow->addWidget(m_term);
    m_paused = new PillBadge(tr("paused"), PillBadge::Tone::neutral);
    m_paused->setObjectName(QStringLiteral("pausedBadge"));
    m_titleRow->addWidget(m_paused);
    m_titleRow->addSpacing(8);
    m_titleRow->addStretch(1);
    // A close button exists only when a close action was given.
    if (close) {
        auto *button = new CloseDetailButton(std::move(close));
        button->setObjectName(QStringLiteral("closeDetail"));
        m_closeButton = button;
        m_titleRow->addWidget(button);
    }
    header->addLayout(m_titleRow);

    auto *positionRow = new QHBoxLayout;
    positionRow->setSpacing(12);
    auto *position = new PositionLabel;
    position->setObjectName(QStringLiteral("detailPosition"));
    m_position = position;
    positionRow->addWidget(position, 0, Qt::AlignBaseline);
    m_delta = new RankDelta(std::nullopt);
    m_delta->setObjectName(QStringLiteral("detailDelta"));
    positionRow->addWidget(m_delta, 0, Qt::AlignBottom);
    positionRow->addStretch(1);
    m_updated = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_updated->setObjectName(QStringLiteral("detailUpdated"));
    // The caption is set through showUpdated both from keepCurrent and from each reload.
    RelativeDate::keepCurrent(m_updated, [this] { showUpdated(); });
    positionRow->addWidget(m_updated, 0, Qt::AlignBottom);
    header->addLayout(positionRow);
    stack->addLayout(header);

    // The chart starts empty on the month range, and reload fills it.
    m_chart = new RankChartView({}, ChartRange::month, m_clock);
    stack->addWidget(m_chart);

    m_topAppsPlace = new QWidget;
    m_topAppsPlace->setObjectName(QStringLiteral("topAppsPlace"));
    auto *topApps = new QVBoxLayout(m_topAppsPlace);
    topApps->setContentsMargins(0, 0, 0, 0);
    m_topAppsPlace->hide();   // shown once it holds the card
    stack->addWidget(m_topAppsPlace);

    // The log starts with no events, and reload later passes the same settings with the keyword's
    // events.
    m_alerts = new AlertLogView({}, false, 20, &m_context, m_clock);
    stack->addWidget(m_alerts);
    stack->addStretch(1);
    setWidget(m_content);

    // Apps are watched for the own app's row in the top apps card.
    auto *saves = new StoreChangeBatch(m_context,
                                       RecordType::Keyword | RecordType::RankSnapshot | RecordType::RankEvent |
                                           RecordType::TermTopApps | RecordType::TrackedApp,
                                       this);
    connect(saves, &StoreChangeBatch::changed, this, &KeywordDetailView::apply);
    // The first reload reads every part.
    reload(everything);
}

void KeywordDetailView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // The chart card is the column's width less the content's margins.
    m_chart->fitHeader(viewport()->width() - 48);
}

QString KeywordDetailView::positionText() const {
    // m_position is only set to the PositionLabel made in the constructor, which is what this cast
    // relies on.
    return static_cast<PositionLabel *>(m_position)->text();
}

QString KeywordDetailView::updatedText() const {
    return m_updated->text();
}

bool KeywordDetailView::showsPausedBadge() const {
    // Visibility is taken relative to the content, so the answer holds while the detail itself is
    // hidden.
    return m_paused->isVisibleTo(m_content);
}

void KeywordDetailView::apply(const StoreChanges &changes) {
    // True when the save touched the type and either named no ids for it, so any record may be
    // this one, or named this id.
    const auto names = [&](RecordType type, const QSet<PersistentID> &ids, PersistentID id) {
        return changes.touches(type) && (!changes.isNamed(type) || ids.contains(id));
    };
    int parts = 0;
    if (names(RecordType::Keyword, changes.ids(RecordType::Keyword), m_keywordID))
        parts |= keywordPart | topAppsPart;   // a keyword of another term or storefront has another list
    // Snapshots and events are matched by their owner keyword. For example, a new snapshot of this
    // keyword gives historyPart alone, so reload reads only the history.
    if (names(RecordType::RankSnapshot, changes.owners(RecordType::RankSnapshot), m_keywordID))
        parts |= historyPart;
    if (names(RecordType::RankEvent, changes.owners(RecordType::RankEvent), m_keywordID))
        parts |= eventsPart;
    // The term's list keeps its row when stored again; while none is stored any new list may be it.
    if (changes.touches(RecordType::TermTopApps) &&
        (!changes.isNamed(RecordType::TermTopApps) || !m_topAppsID ||
         changes.ids(RecordType::TermTopApps).contains(m_topAppsID)))
        parts |= topAppsPart;
    // This needs a keyword already read, since the app id comes from it.
    if (m_keyword && names(RecordType::TrackedApp, changes.ids(RecordType::TrackedApp), m_keyword->appID))
        parts |= topAppsPart;   // the app's own id outlines its row
    // After a failed read, any watched save reloads, even one that names none of this keyword's
    // records.
    if (parts || m_stale)
        reload(parts);
}

void KeywordDetailView::readFailed(const StoreError &error) {
    // Stale makes the next reload read everything, whatever parts it is asked for.
    m_stale = true;
    m_runner.report(error);
}

void KeywordDetailView::reload(int parts) {
    auto found = m_context.fetch<Keyword>(m_keywordID);
    if (!found.ok()) {
        readFailed(found.error());
        return;
    }
    if (!*found) {
        // stale is left as it was here.
        m_content->setEnabled(false);   // deleted: the main window closes the detail
        return;
    }
    const Keyword keyword = **found;
    // A new term or storefront changes the chart, the events and the list, so everything is read.
    // The same happens the first time and after a failure.
    if (m_stale || !m_keyword || m_keyword->term != keyword.term || m_keyword->storefrontCode != keyword.storefrontCode)
        parts = everything;

    // Every part is read before any is shown: a failed read leaves the detail as it was.
    std::optional<QList<RankingEngine::RankObservation>> observations;
    std::optional<std::optional<RankSnapshot>> latest;
    // The history and the latest snapshot are read together, and the first failing read of the two
    // is reported.
    if (parts & historyPart) {
        auto readObservations = keyword.observations(m_context);
        auto readLatest = keyword.latestSnapshot(m_context);
        if (!readObservations.ok() || !readLatest.ok()) {
            readFailed(!readObservations.ok() ? readObservations.error() : readLatest.error());
            return;
        }
        observations = std::move(readObservations).value();
        latest = std::move(readLatest).value();
    }
    std::optional<std::vector<RankEvent>> events;
    if (parts & eventsPart) {
        auto read = keyword.events(m_context);
        if (!read.ok()) {
            readFailed(read.error());
            return;
        }
        events = std::move(read).value();
    }
    // Stays 0 when the keyword has no app or the app is gone, and the card then gets 0 as its own
    // id.
    qint64 ownAdamID = 0;
    std::optional<TermTopApps> list;
    if (parts & topAppsPart) {
        if (keyword.appID) {
            auto app = m_context.fetch<TrackedApp>(keyword.appID);
            if (!app.ok()) {
                readFailed(app.error());
                return;
            }
            if (*app)
                ownAdamID = (*app)->adamID;
        }
        // The stored list for this term and storefront, which may be absent.
        auto stored = TopAppsWriter::existing(keyword.term, keyword.storefrontCode, m_context);
        if (!stored.ok()) {
            readFailed(stored.error());
            return;
        }
        list = std::move(stored).value();
    }
    // Reached only when every wanted read succeeded.
    m_stale = false;

    // Labels are replaced only when the term or storefront differs, so an ordinary save does not
    // rebuild them.
    if (!m_keyword || m_keyword->term != keyword.term)
        m_term->setText(keyword.term);
    if (!m_keyword || m_keyword->storefrontCode != keyword.storefrontCode) {
        const StorefrontText market = storefrontLabel(keyword.storefrontCode);
        delete m_storefront;
        m_storefront = new StorefrontLabel(market.flag, market.code, market.name);
        m_storefront->setObjectName(QStringLiteral("detailStorefront"));
        // Index 1 places it right after the term and before the paused badge.
        m_titleRow->insertWidget(1, m_storefront);
    }
    m_paused->setVisible(keyword.isPaused);
    m_keyword = keyword;
    // The observations and the latest snapshot are replaced together, and only when the history
    // was read.
    if (observations) {
        m_observations = std::move(*observations);
        m_latest = std::move(*latest);
    }

    // The relative texts follow the clock whenever the detail reads anything.
    showPosition();
    if (parts & historyPart)
        m_chart->setObservations(m_observations);
    if (parts & topAppsPart) {
        // A list id of 0 makes apply treat any top apps save as this keyword's.
        m_topAppsID = list ? list->persistentID : 0;
        showTopApps(list, ownAdamID);
    }
    if (events)
        m_alerts->setEvents(std::move(*events), false, 20, &m_context);
}

void KeywordDetailView::showPosition() {
    // now is read once, so the position and the caption agree on the time.
    const QDateTime now = m_clock->now();
    const std::optional<qint64> position = m_latest ? m_latest->position : std::nullopt;
    static_cast<PositionLabel *>(m_position)
        ->setText(RankingEngine::RankFormatter::label(position, 250, m_latest.has_value()));
    // The change over the last 86,400 seconds, one day. At noon it reaches back to noon the day
    // before.
    m_dailyChange = RankingEngine::RankHistory::changeSince(m_observations, now.addSecs(-86'400));
    m_delta->setDelta(m_dailyChange);
    showUpdated();
}

void KeywordDetailView::showUpdated() {
    m_updated->setText(m_latest ? tr("Updated %1").arg(RelativeDate::format(m_latest->fetchedAt, m_clock->now()))
                                : tr("Never checked"));
}

void KeywordDetailView::showTopApps(const std::optional<TermTopApps> &list, qint64 ownAdamID) {
    // Without a factory there is never a card, and the place stays hidden.
    if (!m_makeTopAppsCard)
        return;
    // The factory gets its previous card, or null, and may return it, a new widget or null. A
    // missing list is passed as no entries and no fetch time.
    QWidget *card = m_makeTopAppsCard(m_topAppsCard, list ? list->entries : std::vector<TopAppEntry>{}, ownAdamID,
                                      list ? std::optional<QDateTime>(list->fetchedAt) : std::nullopt, m_clock);
    // A different widget replaces the old one, which is deleted. A null return leaves no card.
    if (card != m_topAppsCard) {
        delete m_topAppsCard;
        m_topAppsCard = card;
        if (card)
            m_topAppsPlace->layout()->addWidget(card);
    }
    // The place is visible exactly when a card is held.
    m_topAppsPlace->setVisible(m_topAppsCard != nullptr);
}

} // namespace Vemra
