// The research and competitor views that follow the store in place keep what
// they showed when their reads fail while they take in a save, and once reads
// work again the next save brings them level with the store: they then show
// what the same view made afresh shows.
//
// One row per view: how it is made in the world below, and what it shows, in
// words. The table of the other views is Components/FailedReadTests.cpp; these
// have their own world, with suggestions in two markets and a competitor that
// ranks in their searches.
#include "Vemra/Views/Competitors/CompetitorListingModel.h"
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"
#include "Vemra/Views/Competitors/CompetitorPickerModel.h"
#include "Vemra/Views/Competitors/CompetitorTableView.h"
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"
#include "Vemra/Views/Competitors/CompetitorsTabView.h"
#include "Vemra/Views/Research/KeywordDiscoveryView.h"
#include "Vemra/Views/Research/ResearchTabView.h"
#include "Vemra/Views/Research/SuggestionTableView.h"

#include "ResearchViewFixture.h"

#include <functional>

using namespace Vemra;

namespace {

QString text(const std::optional<qint64> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }
QString text(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }

// A list of lines as gtest prints it well.
std::string lines(const QStringList &shown) { return "\n  " + shown.join("\n  ").toStdString(); }

QStringList describe(const std::vector<SuggestionRow> &rows) {
    QStringList shown;
    for (const SuggestionRow &row : rows)
        shown << QStringList{row.term, row.storefrontCode, text(row.popularity), text(row.difficulty),
                             text(row.opportunity), row.positionLabel, QString::number(row.score),
                             QString::number(row.topApps.size()), row.rivalsLabel(), row.isBrandLike ? "brand" : ""}
                     .join('|');
    return shown;
}

QStringList describe(const QList<CompetitorRow> &rows) {
    QStringList shown;
    for (const CompetitorRow &row : rows)
        shown << QStringList{row.id, QString::number(row.coverage), text(row.bestPosition), text(row.ownPosition),
                             row.isTracked ? "tracked" : "", row.rankedBy}
                     .join('|');
    return shown;
}

QStringList terms(const std::vector<KeywordSuggestion> &suggestions) {
    QStringList shown;
    for (const KeywordSuggestion &suggestion : suggestions)
        shown << suggestion.term + "|" + QString::number(suggestion.score) + "|" +
                     text(suggestion.autocompleteRank);
    return shown;
}

class InPlaceFailedReadTest;

struct ViewCase {
    const char *name;
    std::function<std::unique_ptr<QObject>(InPlaceFailedReadTest &)> make;
    std::function<QStringList(QObject &)> shown;
};

void PrintTo(const ViewCase &view, std::ostream *out) { *out << view.name; }

class InPlaceFailedReadTest : public ResearchViewTests::ResearchViewFixture, public testing::WithParamInterface<ViewCase> {
public:
    static std::vector<ViewCase> views();

protected:
    void SetUp() override {
        ResearchViewFixture::SetUp();
        // Connected before any view: the refusal starts as the save lands.
        QObject::connect(&context(), &ModelContext::didSave, &context(), [this] {
            if (m_refuse)
                m_refusal.emplace(context(), *m_refuse);
        });
        seed();
    }

    // Two apps; the first with two markets, three keywords, a competitor that
    // ranks in the searches of its suggestions, suggestions in both markets
    // (one of a term it tracks) and their top-app lists.
    void seed() {
        app = addApp(500, "Photo Lab", {"us", "de"});
        app.competitorIDs = {700};
        ASSERT_TRUE(StoreTest::updateSaved(context(), app));
        addApp(600, "Other App");
        rival = CompetitorApp(700, "Rival", "Rival Inc", std::nullopt, std::nullopt, clock->now());
        rival.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), rival));
        for (const char *term : {"photo editor", "photo filter", "collage maker"})
            keywords.push_back(addKeyword(app, term));
        for (const char *term : {"photo filter", "film camera", "retro frame", "grain"})
            suggestions.push_back(suggestion(app, term, "us", 3 + double(suggestions.size())));
        suggestions.push_back(suggestion(app, "fotofilter", "de", 4));
        for (const char *term : {"photo editor", "film camera", "grain"}) {
            TermTopApps list(term, "us", clock->now(), entries({700, 701, 500}), std::nullopt);
            ASSERT_TRUE(StoreTest::insertSaved(context(), list));
        }
    }
    static std::vector<TopAppEntry> entries(const QList<qint64> &ids) {
        std::vector<TopAppEntry> result;
        for (qint64 id : ids)
            result.push_back({id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, std::nullopt});
        return result;
    }

    // One save that changes something of every kind the views show: keyword
    // metrics, a top-app list, suggestions measured, dismissed and new, a
    // keyword that comes (tracking a suggestion's term) and one that goes, and
    // with `withApp` the app itself.
    void changeEverything(int round, bool withApp) {
        auto writer = context().writer();
        Keyword first = *StoreTest::stored(context(), keywords[0]);
        first.difficulty = 10 + round;
        ASSERT_TRUE(writer.update(first));
        TermTopApps list("film camera", "us", clock->now(), round % 2 ? entries({500, 700}) : entries({702, 700, 701}),
                         std::nullopt);
        ASSERT_TRUE(writer.insert(list));
        TermTopApps fresh(QStringLiteral("search %1").arg(round), "us", clock->now(), entries({700}), std::nullopt);
        ASSERT_TRUE(writer.insert(fresh));
        KeywordSuggestion measured = *StoreTest::stored(context(), suggestions[1]);
        measured.popularity = 20 + round;
        measured.difficulty = 50 - round;
        measured.positionCheckedAt = clock->now();
        measured.position = round;
        ASSERT_TRUE(writer.update(measured));
        KeywordSuggestion dismissed = *StoreTest::stored(context(), suggestions[2]);
        dismissed.isDismissed = round % 2;
        ASSERT_TRUE(writer.update(dismissed));
        KeywordSuggestion idea(QStringLiteral("idea %1").arg(round), "us", {"search"}, round, 10 + round,
                               clock->now(), false, round % 3 == 0);
        idea.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(idea));
        if (extra) {
            ASSERT_TRUE(writer.remove(*extra));
        }
        Keyword added(round % 2 ? QStringLiteral("grain") : QStringLiteral("retro frame"), "us", clock->now(), false);
        added.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(added));
        extra = added;
        if (withApp) {
            TrackedApp stored = *StoreTest::stored(context(), app);
            stored.name = QStringLiteral("Photo Lab %1").arg(round);
            stored.setMarkets(round % 2 ? QStringList{"us"} : QStringList{"us", "de"});
            ASSERT_TRUE(writer.update(stored));
        }
        ASSERT_TRUE(writer.save());
    }
    // A save of one record of each kind these views follow, named by id: a
    // keyword, a suggestion, a top-app list fetched again and the competitor
    // row (the listing inspector and the picker follow only the last two).
    void changeOneOfEach(int round) {
        auto writer = context().writer();
        Keyword second = *StoreTest::stored(context(), keywords[1]);
        second.popularity = 60 + round;
        ASSERT_TRUE(writer.update(second));
        KeywordSuggestion idea = *StoreTest::stored(context(), suggestions[3]);
        idea.score = 40 + round;
        ASSERT_TRUE(writer.update(idea));
        auto list = StoreTest::read(context().termTopApps("photo editor", "us"));
        ASSERT_TRUE(list);
        list->fetchedAt = clock->now().addSecs(round);
        ASSERT_TRUE(writer.update(*list));
        CompetitorApp competitor = *StoreTest::stored(context(), rival);
        competitor.lastFetchedAt = clock->now().addSecs(round);
        ASSERT_TRUE(writer.update(competitor));
        ASSERT_TRUE(writer.save());
    }

    // Reads of `table` (every read when null) fail from the next save until
    // the views have taken it in.
    void refuseDuringNextSave(const char *table) { m_refuse = table; }
    void takeInRefused() {
        applySaves();
        m_refuse.reset();
        m_refusal.reset();
    }

    CompetitorViewServices competitorServices() { return CompetitorViewServices::from(environment); }

public:
    TrackedApp app;
    CompetitorApp rival;
    std::vector<Keyword> keywords;
    std::vector<KeywordSuggestion> suggestions;
    std::optional<Keyword> extra;

private:
    std::optional<const char *> m_refuse;
    std::optional<StoreTest::RefusedReads> m_refusal;
};

std::vector<ViewCase> InPlaceFailedReadTest::views() {
    const auto researchTab = [](InPlaceFailedReadTest &t) -> std::unique_ptr<QObject> {
        return std::make_unique<ResearchTabView>(t.environment, ViewFactories(), t.app.persistentID, KeywordFilter(), 0,
                                                 SuggestionSortState().sortOrder(), 0, t.preferences, t.clock);
    };
    const auto competitorsTab = [](InPlaceFailedReadTest &t) -> std::unique_ptr<QObject> {
        return std::make_unique<CompetitorsTabView>(t.competitorServices(), t.app.persistentID, std::nullopt);
    };
    return {
        {"ResearchTab", researchTab,
         [](QObject &view) {
             const ResearchRows &rows = static_cast<ResearchTabView &>(view).rows();
             return describe(rows.rows)
                    << "shown:" << describe(rows.shown)
                    << QStringLiteral("hidden %1/%2, %3 unanalysed, %4 unresearched")
                           .arg(rows.hidden.first)
                           .arg(rows.hidden.second)
                           .arg(rows.unanalyzedCount)
                           .arg(rows.unresearchedMarkets.size());
         }},
        {"SuggestionTable", researchTab,
         [](QObject &view) {
             const QList<SuggestionRow> &rows = static_cast<ResearchTabView &>(view).table()->tableModel()->rows();
             return describe(std::vector<SuggestionRow>(rows.begin(), rows.end()));
         }},
        {"CompetitorsTab", competitorsTab,
         [](QObject &view) {
             const CompetitorsTabModel &model = static_cast<CompetitorsTabView &>(view).model();
             return describe(model.allRows()) << "shown:" << describe(model.filtered().shown);
         }},
        {"CompetitorTable", competitorsTab,
         [](QObject &view) {
             return describe(static_cast<CompetitorsTabView &>(view).table()->tableModel()->rows());
         }},
        {"SuggestedKeywordsSheet",
         [](InPlaceFailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<KeywordDiscoveryView>(t.environment, t.app.persistentID,
                                                           *AppStoreClient::Storefronts::storefront("us"));
         },
         [](QObject &view) {
             const auto &sheet = static_cast<KeywordDiscoveryView &>(view);
             const KeywordDiscoveryView::Candidates &candidates = sheet.shownCandidates();
             return QStringList{sheet.subtitleText()} << "new:" << terms(candidates.fresh)
                                                      << "products:" << terms(candidates.folded)
                                                      << "tracked:" << terms(candidates.tracked);
         }},
        {"CompetitorListing",
         [](InPlaceFailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<CompetitorListingModel>(t.competitorServices(), t.rival,
                                                             *StoreTest::stored(t.context(), t.app),
                                                             *AppStoreClient::Storefronts::storefront("us"));
         },
         [](QObject &view) {
             // The stored rows beside the searches: a save's reads are taken together or not at all.
             const auto &inspector = static_cast<CompetitorListingModel &>(view);
             const std::optional<QDateTime> &fetched = inspector.competitor().lastFetchedAt;
             QStringList shown{"app " + inspector.app().name + "|" + inspector.app().marketCodes().join(','),
                               "competitor " + inspector.competitor().name + "|" +
                                   (fetched ? fetched->toString(Qt::ISODate) : "-"),
                               "listing " + (inspector.ownListing() ? inspector.ownListing()->keywordField : "-")};
             for (const RankedSearchResult &result : inspector.rankedSearchResults())
                 shown << QStringLiteral("%1 #%2 %3").arg(result.term, QString::number(result.competitorPosition),
                                                          text(result.ownPosition));
             return shown;
         }},
        {"CompetitorPicker",
         [](InPlaceFailedReadTest &t) -> std::unique_ptr<QObject> {
             return std::make_unique<CompetitorPickerModel>(t.competitorServices(), t.app.persistentID);
         },
         [](QObject &view) {
             const auto &picker = static_cast<CompetitorPickerModel &>(view);
             QStringList shown{picker.app() ? picker.app()->name : QStringLiteral("no app")};
             shown << (picker.storedCompetitor(700) ? "Rival stored" : "Rival not stored");
             return shown;
         }},
    };
}

// A save taken in while reads of one table (or every read) fail: the view shows
// what it showed before or, where it read nothing refused, what is stored;
// never a mix or an emptied view. Then, with reads working again, a save that
// names one record of each kind: the view shows what a view made afresh shows.
TEST_P(InPlaceFailedReadTest, KeepsWhatItShowedAndCatchesUpWithTheNextSave) {
    const ViewCase &view = GetParam();
    const std::unique_ptr<QObject> shown = view.make(*this);
    applySaves();
    const auto afresh = [&] {
        const std::unique_ptr<QObject> fresh = view.make(*this);
        applySaves();
        return view.shown(*fresh);
    };
    int round = 0;
    for (const char *table : {"ZKEYWORD", "ZTERMTOPAPPS", "ZKEYWORDSUGGESTION", "ZTRACKEDAPP", "ZCOMPETITORAPP",
                              "ZAPPLISTING", static_cast<const char *>(nullptr)}) {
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
            EXPECT_TRUE(refused == before || refused == stored)
                << "before:" << lines(before) << "\nwhile refused:" << lines(refused) << "\nstored:" << lines(stored);

            changeOneOfEach(round);
            applySaves();
            EXPECT_EQ(lines(view.shown(*shown)), lines(afresh()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, InPlaceFailedReadTest, testing::ValuesIn(InPlaceFailedReadTest::views()),
                         [](const testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

} // namespace
