/*
 * Assembles the main window's content and keeps it in step with a MainViewModel. The constructor
 * builds the toolbar, the banners, a split view of sidebar, middle column and detail column, and
 * the hidden shortcut actions, and it wires each user action to a model setter. Each model change
 * calls render, which pushes the model's state one way into the toolbar, sidebar, middle column,
 * detail and modal sheets. A closed sheet writes its dismissal back to the model. render guards
 * against re-entry, because pushing state can itself change the model.
 */
#include "Vemra/Views/Main/MainView.h"

#include "Vemra/Views/Apps/AddAppSheet.h"
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Apps/AppViewServices.h"
#include "Vemra/Views/Apps/MarketsEditorView.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/FileDialogSavePanel.h"
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"   // CompetitorsTabView.h needs it complete
#include "Vemra/Views/Competitors/CompetitorViewServices.h"
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Competitors/CompetitorsTabView.h"
#include "Vemra/Views/Keywords/AddKeywordSheet.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Main/MainBanners.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Main/MainToolbar.h"
#include "Vemra/Views/Onboarding/OnboardingView.h"
#include "Vemra/Views/Research/KeywordDiscoveryView.h"
#include "Vemra/Views/Research/ResearchViews.h"
#include "Vemra/Views/Research/SuggestionDetailView.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Maps the column's 0, meaning nothing selected, to nullopt; any other id, such as 42, passes
// through unchanged.
std::optional<PersistentID> idOrNone(PersistentID id) {
    return id ? std::optional<PersistentID>(id) : std::nullopt;
}

} // namespace

// The default factories for views created on demand by MainView and the keyword column; each
// lambda only builds the widget with the given arguments and parent and returns it.
ViewFactories MainView::areaViews() {
    // The keyword column builds its tracking and insights tabs itself; the
    // research tab and the detail's top-apps card come from the research views.
    ViewFactories views;
    views.researchTab = &ResearchViews::researchTab;
    views.topAppsCard = &ResearchViews::topAppsCard;
    views.competitorsTab = &CompetitorsTabView::forColumn;
    views.competitorsSheet = [](const VemraEnvironment &environment, PersistentID appID,
                                QWidget *parent) -> QDialog * {
        return new CompetitorsSheet(CompetitorViewServices::from(environment), appID, {}, parent);
    };
    views.discoverySheet = [](const VemraEnvironment &environment, PersistentID appID,
                              const AppStoreClient::Storefront &storefront, std::function<void()> onTracked,
                              QWidget *parent) -> QDialog * {
        return new KeywordDiscoveryView(environment, appID, storefront, std::move(onTracked), parent);
    };
    views.suggestionDetail = [](const VemraEnvironment &environment, PersistentID suggestionID,
                                std::function<void()> track, std::function<void()> analyze,
                                std::function<void()> close, std::shared_ptr<Platform::Clock> clock) -> QWidget * {
        return new SuggestionDetailView(environment, suggestionID, std::move(track), std::move(analyze),
                                        std::move(close), std::move(clock));
    };
    views.onboardingSheet = [](const VemraEnvironment &environment,
                               std::function<void(std::optional<PersistentID>)> onFinished,
                               QWidget *parent) -> QDialog * {
        auto *sheet = new OnboardingView(environment, parent);
        // The sheet is the connection's context, so the callback goes away with the sheet. A
        // finished onboarding that produced an app reports its persistent ID; one that did not
        // reports nullopt.
        QObject::connect(sheet, &OnboardingView::onboardingFinished, sheet,
                         [onFinished = std::move(onFinished)](const std::optional<TrackedApp> &app) {
                             if (onFinished)
                                 onFinished(app ? std::optional<PersistentID>(app->persistentID) : std::nullopt);
                         });
        return sheet;
    };
    return views;
}

MainView::MainView(const VemraEnvironment &environment, const ViewFactories &views, Platform::UserDefaults &defaults,
                   std::shared_ptr<Platform::Clock> clock, SavePanel *savePanel, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_views(views), m_defaults(defaults), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("mainView"));
    // Without a save panel from the caller, one is created and owned here, and savePanel then
    // points at it.
    if (!savePanel) {
        m_ownSavePanel = std::make_unique<FileDialogSavePanel>(this);
        savePanel = m_ownSavePanel.get();
    }
    m_model = new MainViewModel(m_environment, m_defaults, this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Created without a parent; adding it to the layout reparents it to this view.
    m_toolbar = new MainToolbar(*m_environment.runner);
    root->addWidget(m_toolbar);
    connect(m_toolbar, &MainToolbar::appChosen, m_model, [this](PersistentID id) { m_model->setSelectedAppID(id); });
    connect(m_toolbar, &MainToolbar::toggleDetail, m_model, &MainViewModel::toggleDetail);
    connect(m_toolbar, &MainToolbar::discoverKeywords, m_model, [this] { m_model->setShowingDiscovery(true); });
    connect(m_toolbar, &MainToolbar::addKeywords, m_model, [this] { m_model->setAddingKeywords(true); });
    connect(m_toolbar, &MainToolbar::editMarkets, m_model, [this] { m_model->setEditingMarkets(true); });

    // m_answering brackets the answer, so the render it triggers slides the analytics prompt away
    // even before the first appearance. The flag is false in every other render.
    m_banners = new MainBanners(
        [this] {
            m_answering = true;
            m_model->shareAnalytics();
            m_answering = false;
        },
        [this] {
            m_answering = true;
            m_model->declineAnalytics();
            m_answering = false;
        });
    root->addWidget(m_banners);

    // Built from the environment, then given the view's own defaults and clock.
    AppViewServices services = AppViewServices::from(m_environment);
    services.defaults = &m_defaults;
    services.clock = m_clock;
    m_sidebar = new AppSidebarView(services, *savePanel);
    connect(m_sidebar, &AppSidebarView::selectionWritten, m_model,
            [this](std::optional<PersistentID> id) { m_model->setSelectedAppID(id); });
    connect(m_sidebar, &AppSidebarView::addAppRequested, m_model, [this] { m_model->setAddingApp(true); });
    connect(m_sidebar, &AppSidebarView::editMarketsRequested, m_model,
            [this](const TrackedApp &app) { m_model->editMarkets(app.persistentID); });

    m_detail = new MainDetailColumn(
        m_environment, m_views, [this](PersistentID id) { m_model->trackSuggestion(id); },
        [this](PersistentID id) { m_model->analyzeSuggestion(id); }, [this] { m_model->closeDetail(); }, m_clock);

    m_split = new MainSplitView(m_sidebar, m_detail);
    // Stretch 1 gives the split view all the height that the toolbar and banners leave.
    root->addWidget(m_split, 1);
    // The split view's own control: the toolbar's sidebar button.
    connect(m_toolbar, &MainToolbar::toggleSidebar, m_split, [this] { m_split->setShowsSidebar(!m_split->showsSidebar()); });
    connect(m_split, &MainSplitView::sidebarShownChanged, m_toolbar, &MainToolbar::setSidebarShown);
    // Brings the toolbar's tooltip in line with the split view's initial state.
    m_toolbar->setSidebarShown(m_split->showsSidebar());

    // The middle column: the runner's error banner over the keyword column or an empty state.
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("main.contentColumn"));
    fillWithBase(m_column);
    // m_columnStack holds at most the error banner at index 0, with either the keyword column or
    // the empty state below it.
    m_columnStack = new QVBoxLayout(m_column);
    m_columnStack->setContentsMargins(0, 0, 0, 0);
    m_columnStack->setSpacing(0);
    m_split->setContent(m_column);

    // The hidden shortcut buttons.
    m_addKeyword = new QAction(tr("Add keyword"), this);
    // Actions added to this widget with WindowShortcut make Ctrl+N and Ctrl+F work anywhere in the
    // window without a visible button. Each one only raises a model token that renderContent
    // forwards to the keyword column.
    m_addKeyword->setObjectName(QStringLiteral("main.addKeyword"));
    m_addKeyword->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_addKeyword->setShortcutContext(Qt::WindowShortcut);
    connect(m_addKeyword, &QAction::triggered, m_model, &MainViewModel::raiseAddFocusToken);
    addAction(m_addKeyword);
    m_find = new QAction(tr("Find"), this);
    m_find->setObjectName(QStringLiteral("main.find"));
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_find->setShortcutContext(Qt::WindowShortcut);
    connect(m_find, &QAction::triggered, m_model, &MainViewModel::raiseSearchFocusToken);
    addAction(m_find);

    // Connected last and followed by one render, so the first render sees every child already
    // built.
    connect(m_model, &MainViewModel::changed, this, &MainView::render);
    connect(m_environment.runner, &TrackingRunner::lastErrorMessageChanged, this, &MainView::renderError);
    render();
}

// Sheets are parented to window(), not to this view, so they would outlive it. Each one is first
// disconnected from the view, so none of its signals can run the handlers that clear the pointer
// and write to the model during teardown. The model is then cut off, so a change while the
// children go away can't call render.
MainView::~MainView() {
    // The sheets are windows of their own: they go with the view.
    for (QPointer<QDialog> *sheet :
         {&m_addAppSheet, &m_addKeywordsSheet, &m_discoverySheet, &m_marketsSheet, &m_onboardingSheet})
        if (*sheet) {
            (*sheet)->disconnect(this);
            delete sheet->data();
        }
    disconnect(m_model, nullptr, this, nullptr);
}

KeywordColumnView *MainView::keywordColumn() const { return qobject_cast<KeywordColumnView *>(m_keywordColumn); }

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; only a show caused by the program tells the model that the view appeared.
void MainView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_model->appear();
        // From now on banners that come and go slide; those of the first appearance are there at once.
        m_appeared = true;
    }
}

// A re-entrant call only sets m_renderAgain and returns, and the outer call loops until a pass
// ends without one. Example: renderSheets finds no onboarding factory and calls
// setShowsOnboarding(false). The model's changed signal re-enters render, which flags another
// pass, and the loop renders once more with onboarding off.
void MainView::render() {
    if (m_rendering) {
        m_renderAgain = true;
        return;
    }
    m_rendering = true;
    do {
        m_renderAgain = false;
        // Banners slide only after the first appearance; the analytics prompt also slides while
        // the user is answering it.
        m_banners->setWarning(m_model->warning(), m_appeared);
        m_banners->setShowsAnalyticsPrompt(m_model->showsAnalyticsPrompt(), m_answering || m_appeared);

        MainToolbar::State state;
        for (const TrackedApp &app : m_model->apps())
            state.apps.append({app.persistentID, app.name});
        state.selectedAppID = m_model->selectedAppID();
        state.hasApp = m_model->selectedApp().has_value();
        state.canToggleDetail = m_model->canToggleDetail();
        // The detail counts as visible only where it can be toggled and the user has not closed it
        // for this selection.
        state.isDetailVisible = state.canToggleDetail && !m_model->isDetailClosedForSelection();
        m_toolbar->setState(state);

        // Written only when it differs, so a selection that came from the sidebar is not pushed
        // back into it.
        if (m_sidebar->selection() != m_model->selectedAppID())
            m_sidebar->setSelection(m_model->selectedAppID());

        renderContent();
        // The error banner is rendered on each pass, as well as on the runner's own signal.
        renderError();

        const bool showsDetail = state.isDetailVisible;
        if (showsDetail) {
            // On every tab other than research, the suggestion is passed as nullopt.
            const auto suggestion = KeywordTab::Value(m_model->tab()) == KeywordTab::research
                                        ? m_model->selectedSuggestionID()
                                        : std::nullopt;
            m_detail->showDetail(suggestion, m_model->selectedKeywordID());
        }
        m_split->setShowsDetail(showsDetail);
        // While hidden, the detail's content is cleared only once its host has zero width.
        if (!showsDetail && !m_split->detailHostWidth())
            m_detail->showDetail(std::nullopt, std::nullopt);

        // Sheets come last, so they read the selection this pass has already settled.
        renderSheets();
    } while (m_renderAgain);
    m_rendering = false;
}

// Keeps one keyword column for the selected app. A different app replaces the column, and the same
// app only receives its current tab, selections and focus tokens. Without a selected app, an empty
// state takes its place, and its kind depends on whether any app exists.
void MainView::renderContent() {
    const auto app = m_model->selectedApp();
    if (app) {
        auto *column = keywordColumn();
        if (!column || column->appID() != app->persistentID) {
            delete m_keywordColumn;
            delete m_empty;
            m_emptyKind = EmptyKind::none;
            // The focus tokens in effect at creation are recorded, so the else branch forwards
            // only later raises.
            PerAppPreferences preferences(m_defaults);
            m_pushedAddToken = m_model->addFocusToken();
            m_pushedSearchToken = m_model->searchFocusToken();
            // 0 stands for no selected keyword or suggestion, the reverse of idOrNone.
            column = new KeywordColumnView(m_environment, m_views, app->persistentID, m_model->tab(),
                                           storedKeywordFilter(preferences, app->adamID),
                                           m_model->selectedKeywordID().value_or(0),
                                           m_model->selectedSuggestionID().value_or(0), m_pushedAddToken,
                                           m_pushedSearchToken, preferences, m_clock);
            connect(column, &KeywordColumnView::tabChanged, m_model, &MainViewModel::setTab);
            connect(column, &KeywordColumnView::selectedKeywordChanged, m_model,
                    [this](PersistentID id) { m_model->setSelectedKeywordID(idOrNone(id)); });
            connect(column, &KeywordColumnView::selectedSuggestionChanged, m_model,
                    [this](PersistentID id) { m_model->setSelectedSuggestionID(idOrNone(id)); });
            connect(column, &KeywordColumnView::addByHand, m_model, [this] { m_model->setAddingKeywords(true); });
            connect(column, &KeywordColumnView::discoverKeywords, m_model,
                    [this] { m_model->setShowingDiscovery(true); });
            connect(column, &KeywordColumnView::openDetail, m_model, &MainViewModel::openDetail);
            m_keywordColumn = column;
            m_columnStack->addWidget(column, 1);
        } else {
            column->setTab(m_model->tab());
            column->setSelectedKeywordID(m_model->selectedKeywordID().value_or(0));
            column->setSelectedSuggestionID(m_model->selectedSuggestionID().value_or(0));
            // A token is forwarded only when it has moved since the last push, so each Ctrl+N or
            // Ctrl+F focuses the field once.
            if (m_pushedAddToken != m_model->addFocusToken()) {
                m_pushedAddToken = m_model->addFocusToken();
                column->setAddFocusToken(m_pushedAddToken);
            }
            if (m_pushedSearchToken != m_model->searchFocusToken()) {
                m_pushedSearchToken = m_model->searchFocusToken();
                column->setSearchFocusToken(m_pushedSearchToken);
            }
        }
        return;
    }
    delete m_keywordColumn;
    // Example: three apps with none selected gives selectApp, and no apps gives noApp with an Add
    // App button that opens the add-app sheet. The same kind as before leaves the existing view in
    // place.
    const EmptyKind kind = m_model->apps().empty() ? EmptyKind::noApp : EmptyKind::selectApp;
    if (m_empty && kind == m_emptyKind)
        return;
    delete m_empty;
    m_emptyKind = kind;
    EmptyStateView *empty = nullptr;
    if (kind == EmptyKind::selectApp)
        empty = new EmptyStateView(tr("Select an app."), tr("Choose an app from the sidebar to view its keywords and rankings."),
                                   QStringLiteral("sidebar.left"));
    else
        empty = new EmptyStateView(tr("No app yet."), tr("Add your app and Vemra finds the searches worth watching."),
                                   QStringLiteral("app.badge.checkmark"), tr("Add App"),
                                   [this] { m_model->setAddingApp(true); });
    empty->setObjectName(QStringLiteral("main.emptyState"));
    // Only the noApp state has an action button.
    if (empty->actionButton())
        empty->actionButton()->setObjectName(QStringLiteral("main.emptyState.addApp"));
    m_empty = empty;
    m_columnStack->addWidget(empty, 1);
}

// Mirrors the runner's last error. With no message the banner is removed, and an existing banner
// takes the new text. Otherwise a banner is built whose dismiss clears the runner's message, which
// removes the banner again through lastErrorMessageChanged.
void MainView::renderError() {
    const auto message = m_environment.runner->lastErrorMessage();
    if (!message) {
        delete m_error;
        return;
    }
    if (m_error) {
        m_error->setMessage(*message);
        return;
    }
    TrackingRunner *runner = m_environment.runner;
    m_error = new ErrorBanner(*message, [runner] { runner->setLastErrorMessage(std::nullopt); });
    m_error->setObjectName(QStringLiteral("main.errorBanner"));
    // Index 0 places it above the keyword column or the empty state.
    m_columnStack->insertWidget(0, m_error);
}

// Opens a sheet window-modally without blocking and returns it so it can be kept in a QPointer.
// WA_DeleteOnClose deletes the sheet once it is closed, and finished runs closed, which clears
// that pointer and writes the dismissal to the model.
QDialog *MainView::presentSheet(QDialog *sheet, const QString &name, std::function<void()> closed) {
    if (sheet->objectName().isEmpty())   // a sheet keeps the name its own view gave it
        sheet->setObjectName(name);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [closed = std::move(closed)] { closed(); });
    sheet->open();
    return sheet;
}

// Clears the pointer before reject, so the finished handler it triggers, and any render that
// handler causes, already sees no sheet. A null pointer does nothing.
void MainView::closeSheet(QPointer<QDialog> &sheet) {
    if (!sheet)
        return;
    QDialog *closing = sheet;
    sheet = nullptr;
    closing->reject();
}

void MainView::renderSheets() {
    // m_sheetAppID names the app that the open app-specific sheets belong to. Stale sheets are
    // closed first, and only then does it move to the current selection below.
    const auto app = m_model->selectedApp();
    // A sheet of an app that is gone (or no longer selected) closes: it must never show an empty sheet.
    if (!app || app->persistentID != m_sheetAppID) {
        closeSheet(m_addKeywordsSheet);
        closeSheet(m_discoverySheet);
        closeSheet(m_marketsSheet);
    }

    // The add-app and onboarding sheets don't need a selected app, so they are handled before the
    // early return.
    if (m_model->isAddingApp() && !m_addAppSheet) {
        AppViewServices services = AppViewServices::from(m_environment);
        services.defaults = &m_defaults;
        services.clock = m_clock;
        // Parented to the window, not to this view; the destructor deletes it if it is still open.
        auto *sheet = new AddAppSheet(services, window());
        connect(sheet, &AddAppSheet::added, m_model,
                [this](const TrackedApp &added, bool created) { m_model->appAdded(added.persistentID, created); });
        m_addAppSheet = presentSheet(sheet, QStringLiteral("main.sheet.addApp"), [this] {
            m_addAppSheet = nullptr;
            m_model->appSheetDismissed();
        });
    } else if (!m_model->isAddingApp() && m_addAppSheet) {
        closeSheet(m_addAppSheet);
    }

    if (m_model->showsOnboarding() && !m_onboardingSheet) {
        QDialog *sheet = nullptr;
        // A missing factory or a null sheet falls through to setShowsOnboarding(false).
        if (m_views.onboardingSheet)
            sheet = m_views.onboardingSheet(
                m_environment, [this](std::optional<PersistentID> appID) { m_model->onboardingFinished(appID); },
                window());
        if (sheet)
            m_onboardingSheet = presentSheet(sheet, QStringLiteral("main.sheet.onboarding"), [this] {
                m_onboardingSheet = nullptr;
                m_model->setShowsOnboarding(false);
            });
        else
            m_model->setShowsOnboarding(false);   // nothing to show: the question follows at once
    }

    // The remaining sheets all need a selected app.
    if (!app)
        return;
    m_sheetAppID = app->persistentID;

    // Each sheet below follows one pattern: it opens when the model asks and none is open, and it
    // closes when the model stops asking.
    if (m_model->isAddingKeywords() && !m_addKeywordsSheet) {
        auto *sheet = new AddKeywordSheet(m_environment, app->persistentID, m_clock, window());
        m_addKeywordsSheet = presentSheet(sheet, QStringLiteral("main.sheet.addKeywords"), [this] {
            m_addKeywordsSheet = nullptr;
            m_model->setAddingKeywords(false);
        });
    } else if (!m_model->isAddingKeywords() && m_addKeywordsSheet) {
        closeSheet(m_addKeywordsSheet);
    }

    if (m_model->isShowingDiscovery() && !m_discoverySheet) {
        QDialog *sheet = nullptr;
        if (m_views.discoverySheet)
            sheet = m_views.discoverySheet(m_environment, app->persistentID, m_model->activeStorefront(*app),
                                           [this] { m_model->tracked(); }, window());
        if (sheet) {
            m_discoverySheet = presentSheet(sheet, QStringLiteral("main.sheet.discovery"), [this] {
                m_discoverySheet = nullptr;
                m_model->setShowingDiscovery(false);
            });
        } else {
            m_model->setShowingDiscovery(false);   // no sheet to show
        }
    } else if (!m_model->isShowingDiscovery() && m_discoverySheet) {
        closeSheet(m_discoverySheet);
    }

    if (m_model->isEditingMarkets() && !m_marketsSheet) {
        AppViewServices services = AppViewServices::from(m_environment);
        services.defaults = &m_defaults;
        services.clock = m_clock;
        DiscoveryService *discovery = m_environment.discovery;
        auto *sheet = new MarketsEditorView(
            *app, services,
            [discovery](PersistentID appID, const QString &code) {
                if (!discovery)
                    return;
                DiscoveryRequest request{appID, code, false, std::nullopt};
                discovery->queue().enqueue(std::move(request));   // not awaited: it runs in the service's queue
            },
            window());
        m_marketsSheet = presentSheet(sheet, QStringLiteral("main.sheet.markets"), [this] {
            m_marketsSheet = nullptr;
            m_model->setEditingMarkets(false);
        });
    } else if (!m_model->isEditingMarkets() && m_marketsSheet) {
        closeSheet(m_marketsSheet);
    }

}

} // namespace Vemra
