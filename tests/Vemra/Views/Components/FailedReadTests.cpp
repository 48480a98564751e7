// Every view that follows the store keeps what it showed when its reads fail
// while it takes in a save, and once reads work again the next save brings it
// level with the store: it then shows what the same view made afresh shows.
//
// One row per view: how it is made in the world below, and what it shows, in
// words. A view that follows the store gets a row here, or in
// Research/InPlaceViewsFailedReadTests.cpp for the research and competitor
// views.
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Components/AlertLogView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Insights/InsightsTabView.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"
#include "Vemra/Views/Insights/MetadataPlanCard.h"
#include "Vemra/Views/Keywords/AddKeywordSheet.h"
#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Keywords/RankChartView.h"
#include "Vemra/Views/Keywords/TrackingTabView.h"
#include "Vemra/Views/Main/MainToolbar.h"
#include "Vemra/Views/Main/MainViewModel.h"
#include "Vemra/Views/Onboarding/OnboardingFlow.h"
#include "Vemra/Views/Onboarding/OnboardingKeywords.h"
#include "Vemra/Views/Research/SuggestionDetailView.h"
#include "Vemra/Views/Research/TopAppsCard.h"
#include "Vemra/Views/Settings/DataSettings.h"
#include "Vemra/Views/Settings/DataSettingsView.h"

#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Tracking/SavePanel.h"

#include "../Main/MainViewFixture.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>

using namespace Vemra;

namespace {

// An absent number prints as "-", so it never compares equal to 0.
QString text(const std::optional<qint64> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }
// An absent string prints as "-" in the same way.
QString text(const std::optional<QString> &value) { return value.value_or(QStringLiteral("-")); }

// Flattens what a keyword row shows into one line joined with '|'. Observations and top apps enter
// only as counts, so changes inside them that keep the count do not change the line. Not paused
// and not recent give empty fields, which keeps every field in a fixed position.
QString describe(const KeywordRow &row) {
    return QStringList{row.term, row.storefrontCode, row.positionLabel, row.isPaused ? "paused" : "",
                       row.hasRecentEvent ? "recent" : "", text(row.dailyDelta), text(row.weeklyDelta),
                       text(row.difficulty), text(row.popularity), text(row.opportunity),
                       QString::number(row.observations.size()), QString::number(row.topApps.size())}
        .join('|');
}

// A list of lines as gtest prints it well.
std::string lines(const QStringList &shown) { return "\n  " + shown.join("\n  ").toStdString(); }

// One line per row, in row order, so a reordering also shows up as a difference.
QStringList describe(const QList<KeywordRow> &rows) {
    QStringList lines;
    for (const KeywordRow &row : rows)
        lines << describe(row);
    return lines;
}

// A save panel whose run always returns no path; the sidebar and main view cases need one.
struct NoPanel : SavePanel {
    std::optional<QString> run(const SavePanelRequest &) override { return std::nullopt; }
};

// Declared ahead because ViewCase's make takes a FailedReadTest.
class FailedReadTest;

// One test parameter. name labels the test, make builds the view over the fixture's world, and
// shown describes what that view displays as lines of text. Views are held as QObject, so each
// shown casts back to the type its make built.
struct ViewCase {
    const char *name;
    std::function<std::unique_ptr<QObject>(FailedReadTest &)> make;
    std::function<QStringList(QObject &)> shown;
};

// Lets gtest print a parameter by its name instead of as raw bytes.
void PrintTo(const ViewCase &view, std::ostream *out) { *out << view.name; }

// The base fixture supplies context(), environment, runner, clock, defaults, preferences,
// viewFactories and applySaves, all of which these cases use.
class FailedReadTest : public MainViewTests::MainViewFixture, public testing::WithParamInterface<ViewCase> {
public:
    static std::vector<ViewCase> views();

protected:
    void SetUp() override {
        MainViewFixture::SetUp();
        // Connected before any view: the refusal starts as the save lands.
        QObject::connect(&context(), &ModelContext::didSave, &context(), [this] {
            // m_refuse holds a value even when the pointer inside it is null; null means every
            // read is refused.
            if (m_refuse)
                m_refusal.emplace(context(), *m_refuse);
        });
        // The detail's top-apps place shows the names it was handed.
        viewFactories.topAppsCard =
            [](QWidget *existing, const std::vector<TopAppEntry> &entries, qint64 ownAdamID, std::optional<QDateTime>,
               std::shared_ptr<Platform::Clock>) {
                // A non-null existing widget is taken to be a label this same factory made
                // earlier.
                auto *label = existing ? static_cast<QLabel *>(existing) : new QLabel;
                QStringList names;
                for (const TopAppEntry &entry : entries)
                    names << entry.name + (entry.adamID == ownAdamID ? "*" : "");
                label->setText(names.join(','));
                return label;
            };
        // Seeded last, so the store is filled before any view is made.
        seed();
    }

    // Two apps; the first with three keywords and their checks, a competitor
    // that ranks where it does not, a suggestion of a term it tracks and its
    // listing.
    void seed() {
        // App 500 names 700 as its competitor; app 600 exists so that the app lists hold more than
        // one entry.
        app = addApp(500, "Photo Lab");
        app.competitorIDs = {700};
        ASSERT_TRUE(StoreTest::updateSaved(context(), app));
        addApp(600, "Other App");
        CompetitorApp rival(700, "Rival", "Rival Inc", std::nullopt, std::nullopt, clock->now());
        rival.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), rival));
        // keywords.size() is already 1, 2 and 3 when each check is added, so the three keywords
        // get the values 31 and 21, 32 and 22, and 33 and 23.
        for (const char *term : {"photo editor", "photo filter", "collage maker"}) {
            keywords.push_back(addKeyword(app, term));
            addCheck(keywords.back(), 3, 30 + int(keywords.size()));
            addCheck(keywords.back(), 0.5, 20 + int(keywords.size()));
        }
        // A suggestion of "photo filter", a term the app already tracks.
        suggestion = KeywordSuggestion("photo filter", "us", {"autocomplete"}, 2, 40, clock->now().addDays(-2), false,
                                       false);
        suggestion.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), suggestion));
        listing = AppListing("us", "Photo Lab", "Edit photos", "photo,editor", clock->now().addDays(-1));
        listing.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), listing));
        // The seeded top apps for "photo filter" are 700 and 701; the app's own 500 is not among
        // them.
        TermTopApps list("photo filter", "us", clock->now(), entries({700, 701}), std::nullopt);
        ASSERT_TRUE(StoreTest::insertSaved(context(), list));
    }
    // One entry per id, named "App <id>", with developer "Dev" and no optional fields.
    static std::vector<TopAppEntry> entries(const QList<qint64> &ids) {
        std::vector<TopAppEntry> result;
        for (qint64 id : ids)
            result.push_back({id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, std::nullopt});
        return result;
    }

    // One save that changes something of every kind the views show: keyword
    // metrics, a check, an event, a top-app list, a suggestion, the listing, a
    // keyword that comes and one that goes, and with `withApp` the app itself.
    void changeEverything(int round, bool withApp) {
        // Every change goes through one writer and lands in the single save at the end, so views
        // take in one didSave per round.
        auto writer = context().writer();
        Keyword first = *StoreTest::stored(context(), keywords[0]);
        // Values are offset by the round, so each round writes values that no earlier round wrote.
        first.difficulty = 10 + round;
        first.popularity = 30 + round;
        ASSERT_TRUE(writer.update(first));
        // The rank 5 + round % 7 cycles through 5 to 11: round 1 gives 6, round 6 gives 11 and
        // round 7 gives 5.
        RankSnapshot check(clock->now().addSecs(-7200 + round), 5 + round % 7, 480, std::nullopt);
        check.keywordID = keywords[1].persistentID;
        ASSERT_TRUE(writer.insert(check));
        RankEvent event(clock->now().addSecs(-600 + round), RankingEngine::RankEventKind::enteredTop10, 14, 8, false);
        event.keywordID = keywords[0].persistentID;
        ASSERT_TRUE(writer.insert(event));
        // Odd rounds list 500 and 700, even rounds 700 and 702, so the app's own entry and its *
        // marker come and go.
        TermTopApps list("photo filter", "us", clock->now(), round % 2 ? entries({500, 700}) : entries({700, 702}),
                         std::nullopt);
        ASSERT_TRUE(writer.insert(list));
        KeywordSuggestion idea = *StoreTest::stored(context(), suggestion);
        idea.popularity = 20 + round;
        idea.difficulty = 50 - round;
        ASSERT_TRUE(writer.update(idea));
        KeywordSuggestion fresh(QStringLiteral("idea %1").arg(round), "us", {"search"}, std::nullopt, 10 + round,
                                clock->now(), false, false);
        fresh.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(fresh));
        AppListing texts = *StoreTest::stored(context(), listing);
        texts.keywordField = QStringLiteral("photo,editor,%1").arg(round);
        ASSERT_TRUE(writer.update(texts));
        // Removes the keyword the previous round added before adding this round's, so only "extra
        // <round>" is tracked after each save. This is what makes the sheet's "extra 2" and "extra
        // 5" lines tracked only in their own rounds.
        if (extra) {
            ASSERT_TRUE(writer.remove(*extra));
        }
        Keyword added(QStringLiteral("extra %1").arg(round), "us", clock->now().addSecs(-60), false);
        added.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(added));
        // Kept for removal in the next round.
        extra = added;
        if (withApp) {
            TrackedApp stored = *StoreTest::stored(context(), app);
            stored.name = QStringLiteral("Photo Lab %1").arg(round);
            // Odd rounds set the markets to us and de, even rounds to us alone, so the set of
            // markets changes with every app change.
            stored.setMarkets(round % 2 ? QStringList{"us", "de"} : QStringList{"us"});
            ASSERT_TRUE(writer.update(stored));
        }
        ASSERT_TRUE(writer.save());
    }
    // A save of a keyword and a suggestion, named by id.
    void changeOneKeyword(int round) {
        auto writer = context().writer();
        Keyword second = *StoreTest::stored(context(), keywords[1]);
        second.popularity = 60 + round;
        ASSERT_TRUE(writer.update(second));
        KeywordSuggestion idea = *StoreTest::stored(context(), suggestion);
        idea.score = 40 + round;
        ASSERT_TRUE(writer.update(idea));
        ASSERT_TRUE(writer.save());
    }

    // The services of the apps views or of onboarding, over this world.
    template <class Services> Services services() {
        Services services;
        services.context = &context();
        services.runner = runner.get();
        services.appStore = appStore;
        services.defaults = &defaults;
        services.clock = clock;
        return services;
    }

    // Reads of `table` (every read when null) fail from the next save until
    // the views have taken it in.
    void refuseDuringNextSave(const char *table) { m_refuse = table; }
    // applySaves runs while the refusal is still active, so the views take in the save under
    // failing reads; only after that is the refusal lifted. Lifting it first would let the views
    // read normally.
    void takeInRefused() {
        applySaves();
        m_refuse.reset();
        m_refusal.reset();
    }

    TrackedApp app;
    std::vector<Keyword> keywords;
    KeywordSuggestion suggestion;
    AppListing listing;
    // The keyword the last changeEverything added; empty before the first round.
    std::optional<Keyword> extra;
    // A single panel shared by the cases that need one.
    NoPanel panel;

private:
    // The table to refuse at the next save, a null pointer for every read, or empty when no
    // refusal is pending.
    std::optional<const char *> m_refuse;
    // Live only while a save is being taken in; resetting it ends the refusal.
    std::optional<StoreTest::RefusedReads> m_refusal;
};

std::vector<ViewCase> FailedReadTest::views() {
    // Shared by TrackingTab and KeywordTable, which describe the same view from two sides.
    const auto trackingTab = [](FailedReadTest &t) -> std::unique_ptr<QObject> {
        return std::make_unique<TrackingTabView>(t.environment, t.app.persistentID, KeywordFilter(), 0,
                                                 keywordSortOrder({}), 0, 0, t.preferences, t.clock);
    };
    return {
        {"TrackingTab", trackingTab,
         [](QObject &view) {
             const auto &tab = static_cast<TrackingTabView &>(view);
             // Both the full row list and the filtered shown rows, followed by the count of
             // waiting suggestions.
             return describe(tab.rows().all) << "shown:" << describe(tab.rows().shown)
                                             << QString::number(tab.waitingSuggestions());
         }},
        {"KeywordTable", trackingTab,
         [](QObject &view) { return describe(static_cast<TrackingTabView &>(view).table()->tableModel()->rows()); }},
        {"AppSidebar",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<AppSidebarView>(t.services<AppViewServices>(), t.panel);
         },
         [](QObject &view) {
             QStringList rows;
             for (const AppSidebarRowData &row : static_cast<AppSidebarView &>(view).rowData())
                 rows << QStringList{row.name, QString::number(row.keywordCount), QString::number(row.topTenCount),
                                     QString::number(row.dailyChangeTotal), row.flags}
                             .join('|');
             return rows;
         }},
        {"InsightsTab",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             auto tab = std::make_unique<InsightsTabView>(
                 std::make_unique<InsightsTabModel>(t.context(), t.runner.get(), nullptr, t.app.persistentID,
                                                    std::nullopt, t.defaults, t.clock),
                 t.clock);
             // The model's shown() is called before the view is first described.
             tab->model().shown();
             return tab;
         },
         [](QObject &view) {
             const auto &tab = static_cast<InsightsTabView &>(view);
             QStringList shown;
             if (SegmentedControl *switcher = tab.switcher())
                 for (const SegmentedControl::Segment &segment : switcher->segments())
                     shown << "market " + segment.value.toString();
             if (MetadataAuditCard *audit = tab.auditCard()) {
                 const Insights::StoreListing texts = audit->listing();
                 shown << "listing " + texts.name + "|" + texts.subtitle + "|" + texts.keywordField;
                 for (const Insights::MetadataFinding &finding : audit->findings())
                     shown << finding.id();
             }
             shown << "plan " + tab.model().plan().keywordField.join(',');
             for (const Insights::Insight &insight : tab.model().insights())
                 shown << insight.title;
             return shown;
         }},
        {"MainViewModel",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<MainViewModel>(t.environment, t.defaults);
         },
         [](QObject &view) {
             QStringList names;
             for (const TrackedApp &app : static_cast<MainViewModel &>(view).apps())
                 names << app.name;
             return names;
         }},
        {"MainToolbar",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             // The selected app and keyword give the toolbar an app and a detail column to report.
             auto view = std::make_unique<MainView>(t.environment, t.viewFactories, t.defaults, t.clock, &t.panel);
             view->model().setSelectedAppID(t.app.persistentID);
             view->model().setSelectedKeywordID(t.keywords[0].persistentID);
             return view;
         },
         [](QObject &view) {
             const MainToolbar::State &state = static_cast<MainView &>(view).toolbar()->state();
             QStringList shown{state.hasApp ? "app" : "no app", state.canToggleDetail ? "detail" : "no detail"};
             for (const MainToolbar::AppEntry &entry : state.apps)
                 shown << entry.name;
             return shown;
         }},
        {"KeywordDetail",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<KeywordDetailView>(t.environment, t.viewFactories, t.keywords[0].persistentID,
                                                        std::function<void()>(), t.clock);
         },
         [](QObject &view) {
             const auto &detail = static_cast<KeywordDetailView &>(view);
             QStringList shown{detail.positionText(), detail.updatedText(), text(detail.dailyChange()),
                               detail.showsPausedBadge() ? "paused" : "",
                               QString::number(detail.chart()->points().size())};
             for (const AlertLogRow &row : detail.alertLog()->shownRows())
                 shown << QString::number(row.eventID) + " " + row.positionsText();
             // The top-apps place holds the label made by the fixture's factory, so its text lists
             // the names it was handed.
             if (auto *card = detail.topAppsPlace()->findChild<QLabel *>())
                 shown << "top " + card->text();
             return shown;
         }},
        {"SuggestionDetail",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<SuggestionDetailView>(t.environment, t.suggestion.persistentID,
                                                           std::function<void()>(), std::function<void()>(),
                                                           std::function<void()>(), t.clock);
         },
         [](QObject &view) {
             const auto &detail = static_cast<SuggestionDetailView &>(view);
             QStringList shown{detail.rankShown(), text(detail.competitorsCount()),
                               text(detail.competitorsCaptionShown()), text(detail.bandShown()),
                               detail.showsBreakdown() ? "breakdown" : ""};
             for (const TopAppEntry &entry : detail.topAppsCard()->entries())
                 shown << entry.name;
             return shown;
         }},
        {"OnboardingKeywords",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             auto flow = std::make_unique<OnboardingFlow>(t.services<OnboardingServices>());
             // Made as a child of the flow: the returned pointer owns the flow and, through it,
             // this view, which shown finds with findChild.
             new OnboardingKeywords(*StoreTest::stored(t.context(), t.app), *flow, flow.get());
             return flow;
         },
         [](QObject &view) { return view.findChild<OnboardingKeywords *>()->offeredTerms(); }},
        // The tray panel's content is the shell's; it follows the same saves.
        {"TrayPanel",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             // A plain QObject that owns the MenuBarContent made below.
             auto panel = std::make_unique<QObject>();
             auto *content = new MenuBarContent(*t.runner, *t.environment.storeState, t.context(), t.clock, panel.get());
             content->setActive(true);   // shown
             return panel;
         },
         [](QObject &view) {
             QStringList shown;
             for (const MoverGroup &group : view.findChild<MenuBarContent *>()->movers()) {
                 shown << "app " + group.appName;
                 for (const Mover &mover : group.events)
                     shown << QStringList{mover.term, mover.storefrontCode, mover.positionsText()}.join('|');
             }
             return shown;
         }},
        {"DataSettings",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<DataSettingsView>(
                 std::make_unique<DataSettings>(t.context(), t.runner.get(), nullptr, t.defaults), nullptr);
         },
         [](QObject &view) {
             const auto &tab = static_cast<DataSettingsView &>(view);
             return QStringList{tab.model().caption(), tab.exportButton()->isEnabled() ? "export" : "no export",
                                tab.deleteButton()->isEnabled() ? "delete" : "no delete"};
         }},
        {"AddKeywordSheet",
         [](FailedReadTest &t) -> std::unique_ptr<QObject> {
             auto sheet = std::make_unique<AddKeywordSheet>(t.environment, t.app.persistentID, t.clock);
             // Tracked, tracked by turns (the keyword each save adds and the next removes), new.
             sheet->setText("photo editor\ncollage maker\nextra 2\nextra 5\nfresh idea");
             return sheet;
         },
         [](QObject &view) {
             const auto &sheet = static_cast<AddKeywordSheet &>(view);
             return sheet.entries() << sheet.addButton()->text();
         }},
    };
}

// A save taken in while reads of one table (or every read) fail: the view shows
// what it showed before or, where it read nothing refused, what is stored;
// never a mix or an emptied view. Then, with reads working again, a save that
// names only a keyword and a suggestion: the view shows what a view made
// afresh shows.
TEST_P(FailedReadTest, KeepsWhatItShowedAndCatchesUpWithTheNextSave) {
    const ViewCase &view = GetParam();
    // This view lives through every round; each round compares it with what it showed before and
    // with a view made afresh.
    const std::unique_ptr<QObject> shown = view.make(*this);
    applySaves();
    // Builds a second view of the same kind, lets it take in pending saves, and describes it: the
    // stored state as that view shows it.
    const auto afresh = [&] {
        const std::unique_ptr<QObject> fresh = view.make(*this);
        applySaves();
        return view.shown(*fresh);
    };
    int round = 0;
    // Eight tables plus null for every read, each run with and without an app change: 18 rounds,
    // with the round number feeding the values that changeEverything writes.
    for (const char *table : {"ZKEYWORD", "ZRANKSNAPSHOT", "ZRANKEVENT", "ZTERMTOPAPPS", "ZKEYWORDSUGGESTION",
                              "ZTRACKEDAPP", "ZCOMPETITORAPP", "ZAPPLISTING", static_cast<const char *>(nullptr)}) {
        for (bool withApp : {false, true}) {
            ++round;
            SCOPED_TRACE(QStringLiteral("round %1: %2 refused, %3")
                             .arg(QString::number(round), table ? table : "every read",
                                  withApp ? "the app changed too" : "rows changed")
                             .toStdString());
            const QStringList before = view.shown(*shown);
            refuseDuringNextSave(table);
            changeEverything(round, withApp);
            takeInRefused();
            const QStringList refused = view.shown(*shown);
            const QStringList stored = afresh();
            // While reads fail, the view must show either exactly what it showed before or exactly
            // what is stored, never a mix of the two.
            EXPECT_TRUE(refused == before || refused == stored)
                << "before:" << lines(before) << "\nwhile refused:" << lines(refused) << "\nstored:" << lines(stored);

            // With reads working again, a save that names only two rows must still bring the view
            // level with a freshly made one.
            changeOneKeyword(round);
            applySaves();
            // Compared as joined lines, so that a failure prints both lists readably.
            EXPECT_EQ(lines(view.shown(*shown)), lines(afresh()));
        }
    }
}

// Each instantiation is named after its ViewCase name, which gtest requires to be a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Views, FailedReadTest, testing::ValuesIn(FailedReadTest::views()),
                         [](const testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

} // namespace
