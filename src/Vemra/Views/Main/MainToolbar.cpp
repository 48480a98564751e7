/*
 * Builds the main window's toolbar and its refresh button, both driven by state pushed in from
 * outside. MainToolbar::setState stores the State. It rebuilds the app switcher menu only when the
 * app list or the selection differs, and it updates More and Detail on every call. The user's
 * picks leave the toolbar as signals. RefreshToolbarButton listens to the TrackingRunner: each
 * change of refreshing or progress re-renders its label, icon and enabled state, and a timer steps
 * a painted spinner only while the button is visible and its window isn't minimised. Both
 * re-colour when the Appearance scheme changes.
 */
#include "Vemra/Views/Main/MainToolbar.h"

#include "Vemra/Views/Components/MenuButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Tracking/TrackingRunner.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace Vemra {

namespace {

// Logical side of the spinner icon in points; the pixmap itself is twice this, drawn at a device
// pixel ratio of 2.
constexpr int spinnerSide = 14;
// Spinner frame period: at 30 degrees a frame, one turn takes 12 frames, 960 ms.
constexpr int spinFrameMs = 80;

// Paints one spinner frame at the given angle. A 28×28 pixel pixmap at ratio 2 becomes a 14×14
// point icon, and the spinner fills the rect from 1 to 13, which leaves a one-point transparent
// margin.
QIcon spinnerIcon(int angle) {
    QPixmap pixmap(spinnerSide * 2, spinnerSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSpinner(painter, QRectF(1, 1, spinnerSide - 2, spinnerSide - 2), angle);
    return QIcon(pixmap);
}

} // namespace

// --- RefreshToolbarButton ------------------------------------------------------------

RefreshToolbarButton::RefreshToolbarButton(TrackingRunner &runner, QWidget *parent)
    : QToolButton(parent), m_runner(runner) {
    setObjectName(QStringLiteral("mainToolbar.refresh"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // The action, not the button, carries the text, icon, shortcut and enabled state;
    // setDefaultAction makes the button mirror it, so render only has to touch the action.
    m_action = new QAction(this);
    m_action->setObjectName(QStringLiteral("mainToolbar.refreshAction"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // WindowShortcut lets Ctrl+R fire anywhere in the button's window, not only when the button
    // has focus.
    m_action->setShortcutContext(Qt::WindowShortcut);
    m_action->setToolTip(helpText());
    setDefaultAction(m_action);
    setAccessibleName(tr("Refresh"));
    connect(m_action, &QAction::triggered, this, &RefreshToolbarButton::refreshAll);
    m_spin = new QTimer(this);
    m_spin->setInterval(spinFrameMs);
    // Each tick advances the angle by 30 degrees modulo 360 and swaps in a freshly painted icon.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        m_action->setIcon(spinnerIcon(m_angle));
    });
    // Both runner signals and a scheme change lead to a full render; the render call below sets
    // the idle or running look before any signal arrives.
    connect(&m_runner, &TrackingRunner::isRefreshingChanged, this, &RefreshToolbarButton::render);
    connect(&m_runner, &TrackingRunner::progressChanged, this, &RefreshToolbarButton::render);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &RefreshToolbarButton::render);
    render();
}

QString RefreshToolbarButton::helpText() { return tr("Check all keywords now"); }

// Restarts the spinner when the button comes back into view during a run, because hideEvent
// stopped it; this way it turns again without waiting for the next progress change.
void RefreshToolbarButton::showEvent(QShowEvent *event) {
    QToolButton::showEvent(event);
    if (m_runner.isRefreshing() && !m_spin->isActive() && !window()->isMinimized())
        m_spin->start();
}

void RefreshToolbarButton::hideEvent(QHideEvent *event) {
    QToolButton::hideEvent(event);
    m_spin->stop();   // also on minimising: the window's children get a hide event
}

// Reads isRefreshing on each call instead of keeping a copy, so signals arriving in any order land
// on the runner's current state. Disabling the action while refreshing blocks both clicks and
// Ctrl+R from starting a second run.
void RefreshToolbarButton::render() {
    const bool refreshing = m_runner.isRefreshing();
    m_action->setEnabled(!refreshing);
    if (refreshing) {
        m_action->setText(m_runner.progressText());
        setFont(TypeScale::caption());
        // While the timer runs it owns the icon. This branch paints the first frame at the current
        // angle when a run starts, or when the button can't animate yet.
        if (!m_spin->isActive()) {
            m_action->setIcon(spinnerIcon(m_angle));
            // Turns only while it can be seen (not while hidden or minimised).
            if (isVisible() && !window()->isMinimized())
                m_spin->start();
        }
    } else {
        // Stopping keeps m_angle, so the next run starts from the angle of the last frame shown.
        m_spin->stop();
        m_action->setText(tr("Refresh"));
        setFont(TypeScale::body());
        m_action->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise")));
    }
    // The progress stays legible while the button is disabled.
    QPalette colours = palette();
    // Disabled ButtonText is set to Ink. The progress count is shown only while the action is
    // disabled, so without this it would read in the style's greyed colour.
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::color(PaletteRole::Ink));
    setPalette(colours);
}

// Guards a direct call made during a run; clicks and Ctrl+R are already blocked by the disabled
// action. It passes every keyword ID the runner reports.
void RefreshToolbarButton::refreshAll() {
    if (m_runner.isRefreshing())
        return;
    // Not awaited: the runner's progress drives the label.
    m_runner.refresh(m_runner.allKeywordIDs(), true);
}

// --- MainToolbar ---------------------------------------------------------------------

MainToolbar::MainToolbar(TrackingRunner &runner, QWidget *parent) : QToolBar(parent) {
    // Fixed in place and with no context menu, so the toolbar can't be dragged, floated or hidden
    // through its own menu.
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The sidebar button, then the app switcher (the name, then the chevron);
    // frameless like the other items, kept off the window's edge.
    auto *leading = new QWidget(this);
    // An 8-pixel fixed spacer keeps the sidebar button off the window's leading edge.
    leading->setFixedWidth(8);
    addWidget(leading);
    m_sidebar = new QToolButton(this);
    m_sidebar->setObjectName(QStringLiteral("mainToolbar.sidebar"));
    m_sidebar->setAutoRaise(true);
    m_sidebar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_sidebar->setAccessibleName(tr("Sidebar"));
    connect(m_sidebar, &QToolButton::clicked, this, &MainToolbar::toggleSidebar);
    addWidget(m_sidebar);
    // Starts from the sidebar being shown; MainView corrects this from the split view right after
    // construction.
    setSidebarShown(true);
    m_switcher = new MenuButton(this);
    m_switcher->setObjectName(QStringLiteral("mainToolbar.switcher"));
    m_switcher->setFont(TypeScale::headline());
    m_switcher->setToolTip(tr("Switch active app"));
    m_switcher->setAccessibleName(tr("Switch active app"));
    m_switcherMenu = new QMenu(m_switcher);
    m_switcherMenu->setObjectName(QStringLiteral("mainToolbar.switcherMenu"));
    m_switcher->setMenu(m_switcherMenu);
    // The returned action is kept because a widget in a QToolBar is shown and hidden through the
    // action that addWidget returns, not through the widget itself.
    m_switcherAction = addWidget(m_switcher);

    auto *spacer = new QWidget(this);
    // The expanding spacer pushes More, Detail and Refresh to the trailing edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    // "More": the keyword and market actions of the selected app.
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("mainToolbar.more"));
    m_more->setText(tr("More"));
    m_more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setAutoRaise(true);
    m_more->setToolTip(tr("Discovery, bulk add and markets"));
    m_more->setAccessibleName(tr("More"));
    // Hides the style's drop-down arrow, leaving only the ellipsis icon and the text.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setObjectName(QStringLiteral("mainToolbar.moreMenu"));
    QAction *discover = m_moreMenu->addAction(tr("Discover keywords…"), this, &MainToolbar::discoverKeywords);
    discover->setObjectName(QStringLiteral("mainToolbar.discover"));
    QAction *bulk = m_moreMenu->addAction(tr("Add keywords in bulk…"), this, &MainToolbar::addKeywords);
    bulk->setObjectName(QStringLiteral("mainToolbar.bulkAdd"));
    m_moreMenu->addSeparator();
    QAction *markets = m_moreMenu->addAction(tr("Markets…"), this, &MainToolbar::editMarkets);
    markets->setObjectName(QStringLiteral("mainToolbar.markets"));
    m_more->setMenu(m_moreMenu);
    // Kept for toggling visibility, like the switcher's action.
    m_moreAction = addWidget(m_more);

    m_detail = new QAction(tr("Detail"), this);
    m_detail->setObjectName(QStringLiteral("mainToolbar.detail"));
    m_detail->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    m_detail->setShortcutContext(Qt::WindowShortcut);
    connect(m_detail, &QAction::triggered, this, &MainToolbar::toggleDetail);
    addAction(m_detail);
    // The toolbar creates the button for a plain action itself, and widgetForAction reaches it so
    // it can be named; if that widget is not a QToolButton, naming is skipped.
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(m_detail))) {
        button->setObjectName(QStringLiteral("mainToolbar.detailButton"));
        button->setAccessibleName(tr("Detail"));
    }

    m_refresh = new RefreshToolbarButton(runner, this);
    // Its action belongs to the button (setDefaultAction), so Ctrl+R works while it shows.
    addWidget(m_refresh);

    // applyColours also renders the switcher for the first time. setState({}) below would not do
    // this, because an empty State equals the default m_state and leaves switcherChanged false.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &MainToolbar::applyColours);
    applyColours();
    setState({});
}

// Three texts: one when no toggle is possible, then one each for the detail shown or hidden. The
// first case wins whatever isDetailVisible says.
QString MainToolbar::detailHelp(bool canToggleDetail, bool isDetailVisible) {
    if (!canToggleDetail)
        return tr("Select a keyword to see its detail");
    return isDetailVisible ? tr("Hide the detail column") : tr("Show the detail column");
}

// Reads the action's visibility, which renderSwitcher sets, rather than the widget's, which also
// depends on whether the toolbar itself shows.
bool MainToolbar::showsSwitcher() const { return m_switcherAction->isVisible(); }

void MainToolbar::setSidebarShown(bool shown) {
    m_sidebar->setToolTip(shown ? tr("Hide the sidebar") : tr("Show the sidebar"));
}

bool MainToolbar::showsMore() const { return m_moreAction->isVisible(); }

// Example: the same two apps with the selection moving from app 1 to app 2 gives sameApps true but
// switcherChanged true, so the menu is rebuilt. A renamed app also rebuilds it, while a change
// that only concerns the detail does not. m_state is replaced first because renderSwitcher reads
// only m_state.
void MainToolbar::setState(const State &state) {
    // The app menu is made again only for other apps or another selection.
    const bool sameApps = state.apps.size() == m_state.apps.size() &&
                          std::equal(state.apps.cbegin(), state.apps.cend(), m_state.apps.cbegin(),
                                     [](const AppEntry &a, const AppEntry &b) { return a.id == b.id && a.name == b.name; });
    const bool switcherChanged = !sameApps || state.selectedAppID != m_state.selectedAppID;
    m_state = state;
    if (switcherChanged)
        renderSwitcher();
    // More and Detail are set on every call, with no comparison.
    m_moreAction->setVisible(m_state.hasApp);
    m_detail->setEnabled(m_state.canToggleDetail);
    m_detail->setToolTip(detailHelp(m_state.canToggleDetail, m_state.isDetailVisible));
}

// Rebuilds the whole menu from m_state. The switcher shows only with two or more apps, each app
// becomes a checkable entry named after its id, and the button's label is the selected app's name.
void MainToolbar::renderSwitcher() {
    m_switcherAction->setVisible(m_state.apps.size() >= 2);
    m_switcherMenu->clear();
    QString label;
    for (const AppEntry &app : m_state.apps) {
        const bool selected = m_state.selectedAppID == app.id;
        QAction *entry = m_switcherMenu->addAction(MenuText::escaped(app.name));
        entry->setObjectName(QStringLiteral("mainToolbar.app.%1").arg(app.id));
        entry->setCheckable(true);
        entry->setChecked(selected);
        const PersistentID id = app.id;
        // The id is copied into the lambda, so each entry emits its own app even after m_state has
        // changed.
        connect(entry, &QAction::triggered, this, [this, id] {
            // A checkable entry unchecks itself when chosen again: the checks follow the state only.
            emit appChosen(id);
            renderSwitcher();
        });
        // Only the first entry matching selectedAppID supplies the label, even if ids repeat.
        if (selected && label.isNull())
            label = MenuText::escaped(app.name);
    }
    // None of the apps selected: an invitation rather than a lone chevron.
    m_switcher->setText(label.isNull() ? tr("Choose an app") : label);
}

void MainToolbar::paintEvent(QPaintEvent *event) {
    // Surface is filled before the base paint, so the toolbar's own drawing lands on it.
    QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Surface));
    QToolBar::paintEvent(event);
}

// Runs on every scheme change and once from the constructor: it sets the palette, repaints,
// fetches the three scheme icons again, then rebuilds the switcher. The refresh button re-colours
// itself through its own connection.
void MainToolbar::applyColours() {
    // The scheme's palette whole (the buttons' hover and pressed faces too),
    // not only the roles set here over whatever the window holds.
    QPalette colours = Appearance::widgetPalette(Appearance::shared().scheme());
    colours.setColor(QPalette::Window, Palette::color(PaletteRole::Surface));
    colours.setColor(QPalette::ButtonText, Palette::color(PaletteRole::Ink));
    colours.setColor(QPalette::WindowText, Palette::color(PaletteRole::Ink));
    setPalette(colours);
    update();
    m_sidebar->setIcon(Symbols::icon(QStringLiteral("sidebar.left")));
    m_more->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    m_detail->setIcon(Symbols::icon(QStringLiteral("sidebar.trailing")));
    renderSwitcher();
}

} // namespace Vemra
