/*
 * Builds the competitors tab's header strip and keeps it in step with CompetitorsTabModel. The
 * constructor creates every widget once, then connects the model's changed signal to render(),
 * which reads headerState() and the competitor list, shows the progress line or the status label,
 * refreshes the switchers and finally calls updateMenu(). CompetitorSwitcher and the "Inspect
 * competitor listing" submenu reconcile their entries the same way: existing actions are indexed
 * by the App Store id kept in their data, reused and renamed, moved to their index, and the
 * leftovers removed. User choices go back to the model through its setters, while scan, picking
 * and inspection go through the Actions callbacks, each checked for emptiness before the call.
 */
#include "Vemra/Views/Competitors/CompetitorsHeader.h"

#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include "Vemra/Views/Components/LinearProgress.h"
#include "Vemra/Views/Components/MenuButton.h"
#include "Vemra/Views/Components/Popover.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QAction>
#include <QHash>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace Vemra {

// ---- CompetitorSwitcher ----------------------------------------------------------------

CompetitorSwitcher::CompetitorSwitcher(std::optional<qint64> selection, const std::vector<CompetitorApp> &competitors,
                                       QWidget *parent)
    : MenuButton(parent) {
    setObjectName(QStringLiteral("competitorsHeader.switcher"));
    setToolTip(tr("Filter searches by a specific competitor"));
    setAccessibleName(tr("Competitor"));
    setFont(TypeScale::body());
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("competitorsHeader.switcherMenu"));
    // "All competitors" carries no data; choosing it passes no id.
    m_all = m_menu->addAction(tr("All competitors"));
    m_all->setCheckable(true);
    connect(m_all, &QAction::triggered, this, [this] { choose(std::nullopt); });
    // The divider is an action too, so the reconciliation and showSelection() skip it by identity.
    m_divider = m_menu->addSeparator();
    setMenu(m_menu);
    set(selection, competitors);
}

void CompetitorSwitcher::set(std::optional<qint64> selection, const std::vector<CompetitorApp> &competitors) {
    // One entry per competitor, by App Store id: kept, renamed and moved in place.
    QHash<qint64, QAction *> shown;
    // m_all and m_divider are left out because their empty data would read as id 0 and could be
    // taken for a competitor.
    for (QAction *action : m_menu->actions())
        if (action != m_all && action != m_divider)
            shown.insert(action->data().toLongLong(), action);
    // Entry i belongs at menu index 2 + i. Example: menu [All, divider, B, A] and competitors [A,
    // B]: for i = 0 index 2 holds B, so A is inserted before B, giving [All, divider, A, B]; for i
    // = 1 index 3 already holds B.
    const int first = 2;   // after "All competitors" and the divider
    for (qsizetype i = 0; i < qsizetype(competitors.size()); ++i) {
        const CompetitorApp &competitor = competitors[size_t(i)];
        // take() removes the id from the hash, so whatever stays in it after the loop belongs to
        // competitors no longer listed.
        QAction *action = shown.take(competitor.adamID);
        if (!action) {
            action = new QAction(m_menu);
            action->setCheckable(true);
            action->setData(QVariant::fromValue(competitor.adamID));
            const qint64 id = competitor.adamID;
            connect(action, &QAction::triggered, this, [this, id] { choose(id); });
        }
        action->setText(MenuText::escaped(competitor.name));
        const QList<QAction *> actions = m_menu->actions();
        // Past the end value() gives null and insertAction() appends; an action already in the
        // menu is taken out and reinserted before the given one.
        if (actions.value(first + i) != action)
            m_menu->insertAction(actions.value(first + i), action);   // added, or moved to its place
    }
    for (QAction *gone : std::as_const(shown)) {
        m_menu->removeAction(gone);
        // Deleted through the event loop rather than at once, so an action whose own triggered
        // signal led here is not destroyed while it is still being delivered.
        gone->deleteLater();
    }
    // With no competitors the menu shows "All competitors" alone, without a trailing divider.
    m_divider->setVisible(!competitors.empty());
    // The selection survives only if it names a listed competitor. Example: selection 42 with no
    // competitor 42 leaves m_selection empty and the title "All competitors". Nothing is emitted
    // here.
    m_selection = std::nullopt;
    for (const CompetitorApp &competitor : competitors)
        if (selection && competitor.adamID == *selection)
            m_selection = selection;
    showSelection();
}

void CompetitorSwitcher::choose(std::optional<qint64> id) {
    m_selection = id;
    showSelection();   // a checkable entry chosen again would uncheck itself
    emit selectionWritten(id);
}

void CompetitorSwitcher::showSelection() {
    QString title = tr("All competitors");
    for (QAction *action : m_menu->actions()) {
        if (action == m_divider)
            continue;
        // Exactly one entry is checked: "All competitors" when there is no selection, otherwise
        // the entry whose stored id matches it.
        const bool chosen = action == m_all ? !m_selection
                                            : m_selection && action->data().toLongLong() == *m_selection;
        action->setChecked(chosen);
        if (chosen && action != m_all)
            title = action->text();   // escaped already
    }
    // The text, and with it the size hint, changes only when the title does; updateGeometry() lets
    // the layout make room for a longer or shorter name.
    if (title != text()) {
        setText(title);
        updateGeometry();
    }
}

// ---- the explanation popover -----------------------------------------------------------

namespace {

// "Where this comes from": the title over the wrapped text, 360 wide.
QWidget *explanationContent() {
    auto *content = new QWidget;
    // The fixed width gives the wrapped text a width to measure its height against below.
    content->setFixedWidth(360);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(
        new TextLabel(CompetitorsHeader::explanationTitle(), TypeScale::bodyEmphasis(), PaletteRole::Ink));
    auto *text = new TextLabel(CompetitorsHeader::explanationText(), TypeScale::caption(), PaletteRole::Muted);
    text->setWordWrap(true);
    // Plain text, so the explanation's characters are never read as markup.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    // Wrapped to its full height, never cut.
    content->setFixedHeight(column->totalHeightForWidth(360));
    return content;
}

} // namespace

// ---- CompetitorsHeader -----------------------------------------------------------------

CompetitorsHeader::CompetitorsHeader(CompetitorsTabModel &model, Actions actions, QWidget *parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("competitorsHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    // Created without a title; render() sets it, its help and its enabled state from
    // headerState().
    m_scan = new StyledButton(QString(), ButtonStyle::primary);
    m_scan->setObjectName(QStringLiteral("competitorsHeader.scan"));
    m_scan->setIcon(Symbols::icon(QStringLiteral("binoculars"), PaletteRole::ButtonPrimaryLabel));
    m_scan->setAutoDefault(false);
    connect(m_scan, &QAbstractButton::clicked, this, [this] {
        // Each Actions callback may be empty, and then the click does nothing.
        if (m_actions.scan)
            m_actions.scan();
    });
    first->addWidget(m_scan, 0, Qt::AlignVCenter);

    m_more = new MenuButton;   // the title with its chevron on the text's line
    m_more->setObjectName(QStringLiteral("competitorsHeader.more"));
    m_more->setText(tr("More"));
    m_more->setFont(TypeScale::body());
    // The menu is built once; render() only updates it (it may be open).
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("competitorsHeader.moreMenu"));
    m_menu->addAction(MenuText::escaped(tr("Competitors & category\u2026")), this, [this] {
        if (m_actions.pickCompetitors)
            m_actions.pickCompetitors();
    });
    m_inspectMenu = new QMenu(MenuText::escaped(tr("Inspect competitor listing")), m_menu);
    m_inspectMenu->setObjectName(QStringLiteral("competitorsHeader.inspectMenu"));
    m_menu->addMenu(m_inspectMenu);
    m_menu->addSeparator();
    m_gaps = m_menu->addAction(tr("Only searches you miss"));
    m_gaps->setCheckable(true);
    // toggled also fires when the check is set from code, which is why updateMenu() blocks this
    // action's signals while it syncs the check.
    connect(m_gaps, &QAction::toggled, this, [this](bool on) { m_model.setShowsOnlyGaps(on); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Where this comes from\u2026"), this, &CompetitorsHeader::showExplanation);
    m_more->setMenu(m_menu);
    first->addWidget(m_more, 0, Qt::AlignVCenter);

    // Starts with no selection and no entries; the first render() fills it from the model.
    m_switcher = new CompetitorSwitcher(std::nullopt, {});
    connect(m_switcher, &CompetitorSwitcher::selectionWritten, this,
            [this](const std::optional<qint64> &id) { m_model.setSelectedCompetitorID(id); });
    first->addWidget(m_switcher, 0, Qt::AlignVCenter);

    m_inspect = new StyledButton(tr("Inspect Listing"), ButtonStyle::secondary);
    m_inspect->setObjectName(QStringLiteral("competitorsHeader.inspect"));
    m_inspect->setIcon(Symbols::icon(QStringLiteral("doc.text.magnifyingglass")));
    m_inspect->setAutoDefault(false);
    connect(m_inspect, &QAbstractButton::clicked, this, [this] {
        // Acts only while the model has a selected competitor; the button is hidden otherwise.
        if (const auto competitor = m_model.selectedCompetitor(); competitor && m_actions.inspectCompetitor)
            m_actions.inspectCompetitor(*competitor);
    });
    first->addWidget(m_inspect, 0, Qt::AlignVCenter);
    first->addStretch(1);
    first->addSpacing(8);

    // Without an app the switcher starts with no markets.
    m_markets = new MarketSwitcher(m_model.marketCode(), m_model.app() ? m_model.app()->markets()
                                                                      : QList<AppStoreClient::Storefront>{});
    m_markets->setObjectName(QStringLiteral("competitorsHeader.markets"));
    connect(m_markets, &MarketSwitcher::selectionWritten, this,
            [this](const std::optional<QString> &code) { m_model.writeMarketCode(code); });
    first->addWidget(m_markets, 0, Qt::AlignVCenter);
    column->addLayout(first);

    // The status line: progress, else the scanner's problem, else the summary.
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    m_progressLine = new QWidget;
    auto *progress = new QHBoxLayout(m_progressLine);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_progress = new LinearProgress(90, PaletteRole::Brass);
    m_progress->setObjectName(QStringLiteral("competitorsHeader.progress"));
    progress->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_progressText = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_progressText->setTextFormat(Qt::PlainText);
    progress->addWidget(m_progressText, 0, Qt::AlignVCenter);
    m_cancel = new StyledButton(tr("Cancel"), ButtonStyle::secondary);
    m_cancel->setObjectName(QStringLiteral("competitorsHeader.cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelScan(); });
    progress->addWidget(m_cancel, 0, Qt::AlignVCenter);
    second->addWidget(m_progressLine);
    m_status = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_status->setObjectName(QStringLiteral("competitorsHeader.status"));
    m_status->setTextFormat(Qt::PlainText);
    second->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(second);

    // Every model change re-renders the whole header; the call below draws the first state.
    connect(&m_model, &CompetitorsTabModel::changed, this, &CompetitorsHeader::render);
    render();
}

void CompetitorsHeader::updateMenu() {
    const auto &competitors = m_model.competitors();
    // The submenu's entry is hidden while there are no competitors to inspect.
    m_inspectMenu->menuAction()->setVisible(!competitors.empty());
    // One action per competitor, by App Store id: kept, renamed and moved in place.
    QHash<qint64, QAction *> shown;
    // This submenu holds only competitor entries, so every action's data is an id and, unlike the
    // switcher, the index is i with no leading entries.
    for (QAction *action : m_inspectMenu->actions())
        shown.insert(action->data().toLongLong(), action);
    for (qsizetype i = 0; i < qsizetype(competitors.size()); ++i) {
        const CompetitorApp &competitor = competitors[size_t(i)];
        QAction *action = shown.take(competitor.adamID);
        if (!action) {
            action = new QAction(m_inspectMenu);
            action->setData(QVariant::fromValue(competitor.adamID));
            const qint64 id = competitor.adamID;
            connect(action, &QAction::triggered, this, [this, id] {
                // The row as stored now, not as it was when the menu was filled.
                for (const CompetitorApp &current : m_model.competitors()) {
                    if (current.adamID == id && m_actions.inspectCompetitor) {
                        m_actions.inspectCompetitor(current);
                        return;
                    }
                }
            });
        }
        action->setText(MenuText::escaped(competitor.name));
        const QList<QAction *> actions = m_inspectMenu->actions();
        if (actions.value(i) != action)
            m_inspectMenu->insertAction(actions.value(i), action);   // added, or moved to its place
    }
    for (QAction *gone : std::as_const(shown)) {
        m_inspectMenu->removeAction(gone);
        gone->deleteLater();
    }
    // The check is synced from the model with signals blocked, so this sync does not call
    // setShowsOnlyGaps() back through toggled.
    if (m_gaps->isChecked() != m_model.showsOnlyGaps()) {
        const QSignalBlocker quiet(m_gaps);
        m_gaps->setChecked(m_model.showsOnlyGaps());
    }
}

void CompetitorsHeader::render() {
    // The state is read once, so every part of this render uses the same snapshot.
    const CompetitorsHeaderState state = m_model.headerState();
    m_scan->setText(state.scanTitle);
    m_scan->setToolTip(state.scanHelp);
    m_scan->setAccessibleDescription(state.scanHelp);
    m_scan->setEnabled(state.scanEnabled);

    const auto &competitors = m_model.competitors();
    // set() emits nothing, so re-rendering never writes the selection back to the model.
    m_switcher->set(m_model.selectedCompetitorID(), competitors);
    m_switcher->setVisible(!competitors.empty());
    const auto selected = m_model.selectedCompetitor();
    m_inspect->setVisible(selected.has_value());
    if (selected)
        m_inspect->setToolTip(PlainText::toolTip(tr("View App Store Connect data for %1").arg(selected->name)));

    m_markets->setMarkets(m_model.app() ? m_model.app()->markets() : QList<AppStoreClient::Storefront>{});
    m_markets->setSelection(m_model.marketCode());

    // The progress line shows only for progress, the status label for a problem or the summary;
    // with any other status both stay hidden.
    m_progressLine->setVisible(state.status == CompetitorsHeaderState::Status::progress);
    m_status->setVisible(state.status == CompetitorsHeaderState::Status::problem
                         || state.status == CompetitorsHeaderState::Status::summary);
    if (state.status == CompetitorsHeaderState::Status::progress) {
        m_progress->setValue(state.fraction);
        m_progressText->setText(state.statusText);
    } else {
        m_status->setText(state.statusText);
        // A scanner problem is drawn in the warning colour, the summary in muted.
        m_status->setColorRole(state.status == CompetitorsHeaderState::Status::problem ? PaletteRole::Warning
                                                                                       : PaletteRole::Muted);
    }
    // The menu is updated after the switchers, in place, since it may be open.
    updateMenu();
}

QString CompetitorsHeader::statusText() const {
    // isHidden() reads the widget's own flag, so the text is reported even while the header itself
    // is not on screen, when isVisible() would be false.
    if (!m_progressLine->isHidden())
        return m_progressText->text();
    return m_status->isHidden() ? QString() : m_status->text();
}

void CompetitorsHeader::showExplanation() {
    // Created on the first call and reused afterwards; until then explanation() returns null.
    if (!m_explanation) {
        m_explanation = new Popover(explanationContent(), PaletteRole::Surface, this);
        m_explanation->setObjectName(QStringLiteral("competitorsHeader.explanation"));
    }
    // Anchored to the "More" button, the one whose menu holds this entry.
    m_explanation->popUp(m_more);
}

QString CompetitorsHeader::explanationTitle() {
    return tr("Where this comes from");
}

QString CompetitorsHeader::explanationText() {
    return tr("The App Store never says which searches an app ranks for. Vemra turns the question around: every "
              "search it looks up comes back as a full result list, and your competitors are either in it or they "
              "are not.\n\nA scan checks the words on your competitors' own product pages plus the searches you "
              "already research \u2014 so this is what they rank for among the searches Vemra knows, not all of "
              "them. Scan again to widen it.");
}

} // namespace Vemra
