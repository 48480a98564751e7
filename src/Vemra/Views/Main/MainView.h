#pragma once
// The content of the window "main", top to bottom: the toolbar (MainToolbar),
// the banners (MainBanners) and the split view (MainSplitView) of the sidebar,
// the middle column and the detail column; plus the window's sheets and the
// two hidden shortcuts, Ctrl+N ("Add keyword": focuses the keyword column's
// quick-add field) and Ctrl+F ("Find": its search field).
//
// The state and rules are MainViewModel's; this widget shows the model and
// forwards what the user does. The middle column is the selected app's
// KeywordColumnView (a new one whenever another app is selected), under the
// runner's error banner; without a selected app an empty state ("Select an
// app." when apps exist, else "No app yet." with "Add App").
//
// Sheets are window-modal dialogs, built when their flag turns on and deleted
// when they close: the add-app sheet (AddAppSheet), the bulk add sheet
// (AddKeywordSheet), the discovery sheet and the markets editor
// (MarketsEditorView). A sheet of an app closes by itself when that app is no
// longer the selected, stored app.
//
// Views of other areas come in through the factories the window is built with
// (ViewFactories), which it hands on to the views it builds:
//   onboardingSheet     the first-run sheet (without it: no onboarding)
//   discoverySheet      the suggested-keywords sheet (without it: none)
//   suggestionDetail    the suggestion detail (MainDetailColumn)
//   researchTab, competitorsTab, competitorsSheet, topAppsCard
//                       the keyword column's other tabs and what they build
// areaViews() is the application's set: every one of them.
//
// Object names: "mainView", "main.addKeyword", "main.find", "main.contentColumn",
// "main.errorBanner", "main.emptyState"; the sheets keep their own names
// ("addAppSheet", "addKeywordSheet", "marketsEditor"; "main.sheet.discovery"
// and "main.sheet.onboarding" for sheets that have none).
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/ViewFactories.h"
#include "Vemra/Views/Main/MainViewModel.h"

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QVBoxLayout;

namespace Vemra {

class AppSidebarView;
class KeywordColumnView;
class MainBanners;
class MainDetailColumn;
class MainSplitView;
class MainToolbar;
class SavePanel;

class MainView : public QWidget {
    Q_OBJECT
public:
    // The application's views of the other areas, for every factory.
    static ViewFactories areaViews();

    // `views`: the other areas' views (areaViews() in the application).
    // `savePanel`: where the sidebar's export asks for a file (null: the file dialog).
    MainView(const VemraEnvironment &environment, const ViewFactories &views,
             Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
             std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), SavePanel *savePanel = nullptr,
             QWidget *parent = nullptr);
    ~MainView() override;

    MainViewModel &model() const { return *m_model; }
    MainToolbar *toolbar() const { return m_toolbar; }
    MainBanners *banners() const { return m_banners; }
    MainSplitView *splitView() const { return m_split; }
    AppSidebarView *sidebar() const { return m_sidebar; }
    MainDetailColumn *detailColumn() const { return m_detail; }
    // The selected app's column; null without one.
    KeywordColumnView *keywordColumn() const;
    QWidget *emptyState() const { return m_empty; }
    ErrorBanner *errorBanner() const { return m_error; }

    // The open sheets (null when closed).
    QDialog *addAppSheet() const { return m_addAppSheet; }
    QDialog *addKeywordsSheet() const { return m_addKeywordsSheet; }
    QDialog *discoverySheet() const { return m_discoverySheet; }
    QDialog *marketsSheet() const { return m_marketsSheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderContent();
    void renderError();
    void renderSheets();
    QDialog *presentSheet(QDialog *sheet, const QString &name, std::function<void()> closed);
    void closeSheet(QPointer<QDialog> &sheet);

    VemraEnvironment m_environment;
    ViewFactories m_views;
    Platform::UserDefaults &m_defaults;
    std::shared_ptr<Platform::Clock> m_clock;
    std::unique_ptr<SavePanel> m_ownSavePanel;
    MainViewModel *m_model;

    MainToolbar *m_toolbar;
    MainBanners *m_banners;
    MainSplitView *m_split;
    AppSidebarView *m_sidebar;
    MainDetailColumn *m_detail;
    QWidget *m_column;
    QVBoxLayout *m_columnStack;
    QPointer<ErrorBanner> m_error;
    QPointer<QWidget> m_keywordColumn;
    QPointer<QWidget> m_empty;
    enum class EmptyKind { none, selectApp, noApp } m_emptyKind = EmptyKind::none;
    QAction *m_addKeyword;
    QAction *m_find;
    int m_pushedAddToken = 0;
    int m_pushedSearchToken = 0;
    bool m_rendering = false;
    bool m_renderAgain = false;
    bool m_answering = false;
    bool m_appeared = false;
    PersistentID m_sheetAppID = 0;

    QPointer<QDialog> m_addAppSheet;
    QPointer<QDialog> m_addKeywordsSheet;
    QPointer<QDialog> m_discoverySheet;
    QPointer<QDialog> m_marketsSheet;
    QPointer<QDialog> m_onboardingSheet;
};

} // namespace Vemra
