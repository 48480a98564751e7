/*
 * A keyword entry strip for one tracked app: the user types a term (or picks one of up to six
 * suggestions fetched for it) and presses Enter to track it in the markets whose chips are on.
 * Typing or toggling a chip goes through restartHints, which cancels any pending load and starts
 * the loadHints coroutine; its answer reaches the rows through setHints and showHints. Submitting
 * goes through addTerms to KeywordTracker, then clears the field and lists any terms that were
 * already tracked. The chip set follows the stored app, which is reloaded whenever a save touches
 * it. A generation counter and a shared alive flag keep late or orphaned loads from touching the
 * bar.
 */
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"

#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "Platform/Log.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Vemra {

namespace {

// Shared by the field, each hint row's size hint and the hint box, which is 16 wider.
constexpr int fieldWidth = 260;
// Applied to cached and fetched hints alike; the cache itself stores the full answer.
constexpr int maximumHints = 6;

// Takes a copy, so the caller's order is untouched; {"us","de"} gives {"de","us"}.
QStringList sorted(QStringList codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A market chip: the flag (where one can be drawn) and the code in capitals on a
// capsule, filled while on.
class MarketChip : public QAbstractButton {
public:
    // Checkable, but only the bar sets the checked state (see nextCheckState). It repaints when
    // the colour scheme changes because its colours come from Palette at paint time.
    MarketChip(const QString &code, const QString &label, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_code(code) {
        setText(label);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setFont(TypeScale::caption());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }
    QString code() const { return m_code; }
    // Text width plus 8 on each side and text height plus 4 above and below; a 30-wide, 14-high
    // label gives a 46×22 chip.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
    }

protected:
    // Empty, so a click still emits clicked but never flips the chip itself; toggleMarket and
    // showMarkets decide, which lets a click on the only selected market leave it on.
    void nextCheckState() override {}   // the bar decides
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-pixel edge inside the widget; a radius of half the
        // height makes the ends fully round.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = shape.height() / 2;
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::color(PaletteRole::ButtonPrimaryFill));
        } else {
            painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
            painter.setBrush(Palette::color(PaletteRole::Surface));
        }
        painter.drawRoundedRect(shape, radius, radius);
        // The focus ring sits 1.5 pixels inside the capsule, with its radius reduced to match.
        if (hasFocus()) {
            painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }
        painter.setFont(font());
        painter.setPen(Palette::color(isChecked() ? PaletteRole::ButtonPrimaryLabel : PaletteRole::Muted));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString m_code;
};

// One hint under the field: the hint in Inter 13 Ink, 22 high, AccentSoft while highlighted.
class HintRow : public QAbstractButton {
public:
    // The stored text is escaped so an "&" is not taken as a shortcut, while the accessible name
    // keeps the raw hint. NoFocus keeps a click from taking focus away from the field, which would
    // hide the list.
    HintRow(const QString &hint, bool highlighted, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_highlighted(highlighted) {
        setText(MenuText::escaped(hint));   // an "&" in a hint is no shortcut
        setFocusPolicy(Qt::NoFocus);
        setFont(TypeScale::body());
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(hint);
    }
    QSize sizeHint() const override { return {fieldWidth, 22}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (m_highlighted)
            painter.fillRect(rect(), Palette::color(PaletteRole::AccentSoft));
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteRole::Ink));
        // Unescapes the text for display and elides it to the width left after 8 pixels of padding
        // on each side.
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(MenuText::shown(text()), Qt::ElideRight, width() - 16));
    }

private:
    bool m_highlighted;
};

// The rounded Surface box of the hint rows, its edge a control's (ControlEdge).
class HintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(Palette::color(PaletteRole::Surface));
        painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
        painter.drawRoundedRect(shape, 8, 8);
    }
};

} // namespace

// --- rules ------------------------------------------------------------------

QStringList KeywordQuickAddBar::syncedMarkets(const std::optional<QString> &selectedMarketCode,
                                              const QStringList &appMarkets) {
    // A selected market wins only if the app has it. With the app on {"us","de"}, "de" gives
    // {"de"}; "fr" or no selection gives {"us","de"}.
    if (selectedMarketCode && appMarkets.contains(*selectedMarketCode))
        return {*selectedMarketCode};
    return appMarkets;
}

// The last remaining market cannot be switched off, and an added code goes to the end: {"us"}
// toggling "us" stays {"us"}; {"us","de"} toggling "de" gives {"us"}.
QStringList KeywordQuickAddBar::toggledMarket(QStringList markets, const QString &code) {
    if (markets.contains(code)) {
        if (markets.size() > 1)
            markets.removeAll(code);
    } else {
        markets.append(code);
    }
    return markets;
}

// Sorting makes the key independent of toggle order, so turning a market off and on again restores
// the same key: markets {"us","de"} end the key with "|de,us".
QString KeywordQuickAddBar::hintTaskID(const QString &text, const QStringList &markets) {
    return RankingEngine::KeywordNormalizer::normalize(text) + QLatin1Char('|') + sorted(markets).join(QLatin1Char(','));
}

// No wrap-around, and the first move from no highlight picks an end. With count 3: up from none
// gives 2, up from 0 stays 0, down from none gives 0, down from 2 stays 2. A direction of 0, or an
// empty list, leaves the highlight unchanged.
std::optional<int> KeywordQuickAddBar::movedHighlight(std::optional<int> highlighted, int count, int direction) {
    if (count <= 0)
        return highlighted;
    if (direction < 0)
        return std::max(0, highlighted.value_or(count) - 1);
    if (direction > 0)
        return std::min(count - 1, highlighted.value_or(-1) + 1);
    return highlighted;
}

// --- the bar ----------------------------------------------------------------

KeywordQuickAddBar::KeywordQuickAddBar(const VemraEnvironment &environment, PersistentID appID,
                                       std::optional<QString> selectedMarketCode, int focusToken,
                                       std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_context(environment.container->mainContext()), m_runner(*environment.runner),
      m_appStore(environment.appStore), m_analytics(environment.analytics), m_clock(std::move(clock)),
      m_hintCache(std::make_unique<HintCacheStore>(m_context, m_clock)), m_appID(appID),
      m_selectedMarketCode(std::move(selectedMarketCode)), m_focusToken(focusToken) {
    setObjectName(QStringLiteral("quickAddBar"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 8, 16, 8);
    stack->setSpacing(4);

    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("quickAddField"));
    m_field->setPlaceholderText(tr("Add keyword… type and press Enter"));
    m_field->setAccessibleName(tr("Add keyword"));
    m_field->setFont(TypeScale::body());
    m_field->setFixedWidth(fieldWidth);
    // The filter takes Up, Down and Escape, and shows or hides the hint list on focus changes.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &KeywordQuickAddBar::restartHints);
    connect(m_field, &QLineEdit::returnPressed, this, &KeywordQuickAddBar::submit);
    input->addWidget(new FieldChrome(m_field));
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(4);
    input->addLayout(m_chipRow);
    input->addSpacing(4);
    input->addStretch(1);
    m_bulk = new StyledButton(tr("Bulk Add…"), ButtonStyle::secondary);
    m_bulk->setObjectName(QStringLiteral("bulkAdd"));
    m_bulk->setToolTip(tr("Add many keywords at once, one per line"));
    connect(m_bulk, &QAbstractButton::clicked, this, &KeywordQuickAddBar::bulkEditRequested);
    input->addWidget(m_bulk);
    stack->addLayout(input);

    m_hintList = new HintBox;
    m_hintList->setObjectName(QStringLiteral("hintList"));
    // Hidden until showHints finds hints while the field has the focus.
    m_hintList->setFixedWidth(fieldWidth + 16);
    m_hintRows = new QVBoxLayout(m_hintList);
    m_hintRows->setContentsMargins(1, 4, 1, 4);
    m_hintRows->setSpacing(0);
    m_hintList->hide();
    stack->addWidget(m_hintList, 0, Qt::AlignLeft);

    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("alreadyTracked"));
    m_noticeRow = new QHBoxLayout(m_notice);
    m_noticeRow->setContentsMargins(0, 0, 0, 0);
    m_noticeRow->setSpacing(4);
    m_notice->hide();
    stack->addWidget(m_notice, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The app's markets: read again when a save names the app (or cannot name what it changed).
    auto *saves = new StoreChangeBatch(m_context, RecordType::TrackedApp, this);
    // A change batch that cannot name its records may include this app, so it reloads too.
    connect(saves, &StoreChangeBatch::changed, this, [this](const StoreChanges &changes) {
        if (!changes.isNamed(RecordType::TrackedApp) || changes.ids(RecordType::TrackedApp).contains(m_appID))
            reloadApp();
    });
    // reloadApp already reaches restartHints through syncMarkets. The following call returns at
    // once for the same key; if the fetch failed, it starts a load that finds no markets and
    // clears the hints.
    reloadApp();
    restartHints();
}

// Loads still suspended hold their own copy of the alive flag and check it after each await before
// touching any member.
KeywordQuickAddBar::~KeywordQuickAddBar() {
    *m_alive = false;
    if (m_hintTask)
        m_hintTask->cancel();
}

void KeywordQuickAddBar::reloadApp() {
    auto app = m_context.fetch<TrackedApp>(m_appID);
    // On a failed fetch the previous app, chips and selection stay as they were.
    if (!app.ok()) {
        m_runner.report(app.error());
        return;
    }
    const QStringList before = m_app ? m_app->marketCodes() : QStringList();
    m_app = *app;
    // Chips are rebuilt only when the market codes changed, when no chips exist yet, or when there
    // is no app; otherwise a save leaves the user's chip toggles alone.
    if (!m_app || m_app->marketCodes() != before || m_chipRow->count() == 0) {
        syncMarkets();
        rebuildChips();
    }
}

// An equal value is ignored; otherwise the user's toggles are replaced by the synced set, but the
// chips are not rebuilt.
void KeywordQuickAddBar::setSelectedMarketCode(std::optional<QString> code) {
    if (code == m_selectedMarketCode)
        return;
    m_selectedMarketCode = std::move(code);
    syncMarkets();
}

// Only a changed token moves the focus, so the owner bumps the token each time it wants the field
// focused.
void KeywordQuickAddBar::setFocusToken(int token) {
    if (token == m_focusToken)
        return;
    m_focusToken = token;
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void KeywordQuickAddBar::syncMarkets() {
    m_markets = syncedMarkets(m_selectedMarketCode, m_app ? m_app->marketCodes() : QStringList());
    showMarkets();
}

// Items that are not chips are skipped by the cast. Hints are restarted because the market set is
// part of the hint key.
void KeywordQuickAddBar::showMarkets() {
    for (int i = 0; i < m_chipRow->count(); ++i)
        if (auto *chip = dynamic_cast<MarketChip *>(m_chipRow->itemAt(i)->widget())) {
            const bool on = m_markets.contains(chip->code());
            chip->setChecked(on);
            const QString country = AppStoreClient::countryName(chip->code());
            chip->setToolTip(on ? tr("Adding to %1").arg(country) : tr("Not adding to %1").arg(country));
        }
    restartHints();
}

// Each chip's object name, "chip.<code>", is what chip() looks up; the new chips get their checked
// state from syncMarkets.
void KeywordQuickAddBar::rebuildChips() {
    clearLayout(m_chipRow);
    if (!m_app)
        return;
    for (const AppStoreClient::Storefront &market : m_app->markets()) {
        auto *chip = new MarketChip(market.code(), StorefrontText::flagAndCode(market));
        chip->setObjectName(QStringLiteral("chip.") + market.code());
        chip->setAccessibleName(AppStoreClient::countryName(market.code()));
        connect(chip, &QAbstractButton::clicked, this, [this, code = market.code()] { toggleMarket(code); });
        m_chipRow->addWidget(chip);
    }
    syncMarkets();
}

// Null when the app has no such market.
QAbstractButton *KeywordQuickAddBar::chip(const QString &code) const {
    return findChild<QAbstractButton *>(QStringLiteral("chip.") + code);
}

void KeywordQuickAddBar::toggleMarket(const QString &code) {
    m_markets = toggledMarket(m_markets, code);
    showMarkets();
}

// A text that normalizes to the same key with the same markets keeps the running load. Otherwise
// the old load is cancelled and the generation bumped, so a load that outlives its cancellation
// still sees it is stale. The coroutine runs on its own; its task is not kept.
void KeywordQuickAddBar::restartHints() {
    const QString key = hintTaskID(m_field->text(), m_markets);
    if (key == m_hintKey && m_hintTask)
        return;
    m_hintKey = key;
    if (m_hintTask)
        m_hintTask->cancel();
    m_hintTask = std::make_unique<Platform::CancellationSource>();
    loadHints(RankingEngine::KeywordNormalizer::normalize(m_field->text()), m_markets, m_hintTask->token(),
              ++m_generation);
}

QCoro::Task<void> KeywordQuickAddBar::loadHints(QString term, QStringList markets, Platform::CancellationToken token,
                                                quint64 generation) {
    // Fewer than two graphemes, or no market, clears the rows; the highlight index is kept, and
    // submit checks it against the list size.
    if (Platform::Text::graphemeCount(term) < 2 || markets.isEmpty()) {
        setHints({}, false);
        co_return;
    }
    // Hints come from a single market, the first in sorted order: {"us","de"} asks "de".
    const QString code = sorted(markets).first();
    const auto storefront = AppStoreClient::Storefronts::storefront(code);
    if (!storefront) {
        setHints({}, false);
        co_return;
    }
    // A cache hit is shown at once, with no debounce or request, and keeps the highlight.
    if (const auto cached = m_hintCache->hints(term, code, m_clock->now())) {
        setHints(cached->mid(0, maximumHints), false);
        co_return;
    }

    // Copied before the first suspension, because the bar may be destroyed while this coroutine
    // waits.
    const auto alive = m_alive;
    const auto clock = m_clock;
    const auto appStore = m_appStore;
    try {
        // A quarter-second debounce; a cancellation during it ends the load silently.
        co_await clock->sleep(0.25, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    }
    // The alive check comes first, so m_generation is read only while the bar exists.
    if (!*alive || token.isCancelled() || generation != m_generation)
        co_return;

    std::optional<QStringList> answer;
    try {
        // Other failures are logged and leave answer empty, which clears the rows and caches
        // nothing.
        answer = co_await appStore->hints(term, *storefront, token);
    } catch (const Platform::CancellationError &) {
        co_return;
    } catch (const std::exception &error) {
        qCInfo(Platform::Log::hints()).noquote()
            << QStringLiteral("Hints for the quick-add bar failed: %1").arg(QString::fromUtf8(error.what()));
    }
    // A superseded request changes nothing, and stores nothing.
    if (!*alive || token.isCancelled() || generation != m_generation)
        co_return;
    if (answer)
        m_hintCache->storeHints(*answer, term, code);
    // A fresh list from the store resets the highlight, since its index would point into different
    // hints.
    setHints(answer.value_or(QStringList()).mid(0, maximumHints), true);
}

void KeywordQuickAddBar::setHints(QStringList hints, bool clearHighlight) {
    m_hints = std::move(hints);
    if (clearHighlight)
        m_highlighted.reset();
    showHints();
}

// Rows are rebuilt on every change; each click handler keeps its own copy of the hint text.
void KeywordQuickAddBar::showHints() {
    clearLayout(m_hintRows);
    for (int i = 0; i < m_hints.size(); ++i) {
        auto *row = new HintRow(m_hints[i], m_highlighted == i);
        row->setObjectName(QStringLiteral("hint.%1").arg(i));
        connect(row, &QAbstractButton::clicked, this, [this, hint = m_hints[i]] { choose(hint); });
        m_hintRows->addWidget(row);
    }
    m_hintList->setVisible(m_field->hasFocus() && !m_hints.isEmpty());
}

void KeywordQuickAddBar::moveHighlight(int direction) {
    if (m_hints.isEmpty())
        return;
    // The highlight index is not bounds-checked here against the list it will be painted over.
    m_highlighted = movedHighlight(m_highlighted, int(m_hints.size()), direction);
    showHints();
}

bool KeywordQuickAddBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Up and Down are always consumed, even with no hints, so the line edit never receives
            // them.
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                moveHighlight(key->key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
            // Escape is consumed only when there are hints to dismiss; otherwise it passes on.
            if (key->key() == Qt::Key_Escape && !m_hints.isEmpty()) {
                setHints({}, false);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The list shows only while the field has the focus (a click on a
            // hint row takes no focus).
            m_hintList->setVisible(event->type() == QEvent::FocusIn && !m_hints.isEmpty());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A highlighted hint replaces the typed text; the bounds check skips an index left over from an
// earlier list.
void KeywordQuickAddBar::submit() {
    QString text = m_field->text();
    if (m_highlighted && *m_highlighted >= 0 && *m_highlighted < m_hints.size())
        text = m_hints[*m_highlighted];
    // split may yield several terms from one entry, and all of them are added together.
    addTerms(RankingEngine::KeywordNormalizer::split(text));
}

void KeywordQuickAddBar::choose(const QString &hint) {
    addTerms(RankingEngine::KeywordNormalizer::split(hint));
}

// Nothing happens with no terms or no app.
void KeywordQuickAddBar::addTerms(const QStringList &terms) {
    if (terms.isEmpty() || !m_app)
        return;
    // If no market is on, the app's primary storefront is used.
    const QStringList targets =
        m_markets.isEmpty() ? QStringList{m_app->primaryStorefront().code()} : sorted(m_markets);
    const TrackOutcome outcome = KeywordTracker(m_context, m_runner, m_analytics, m_clock)
                                     .track(m_app->persistentID, terms, targets, KeywordsAddedSource::manual);
    if (!outcome.stored()) {
        m_runner.report(outcome.error);
        return;   // what the user typed stays
    }
    // The notice shows only this add's duplicates; an add without any clears it.
    m_duplicates = outcome.alreadyTrackedTerms();
    {
        // Signals are blocked so clearing the field does not start a hint load; the explicit calls
        // below do that once the state is reset.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    m_highlighted.reset();
    setHints({}, false);
    // The field is now empty, so the new key differs and this load clears the hints.
    restartHints();
    showDuplicates();
}

// The notice row is rebuilt on every call.
void KeywordQuickAddBar::showDuplicates() {
    clearLayout(m_noticeRow);
    if (m_duplicates.isEmpty()) {
        // It animates out only if it is showing.
        if (m_notice->isVisible())
            playRemoval(m_notice, Transition::banner(), emphasizedMotion());
        return;
    }
    m_noticeRow->addWidget(new TextLabel(tr("Already tracked:"), TypeScale::caption(), PaletteRole::Muted));
    for (const QString &term : std::as_const(m_duplicates)) {
        auto *pill = new PillBadge(term, PillBadge::Tone::warning);
        pill->setObjectName(QStringLiteral("duplicate"));
        m_noticeRow->addWidget(pill);
    }
    // Animates in only when newly shown on a visible bar; an already visible notice just updates
    // in place.
    if (!m_notice->isVisible() && isVisible())
        playInsertion(m_notice, Transition::banner(), emphasizedMotion());
    else
        m_notice->show();
}

} // namespace Vemra
