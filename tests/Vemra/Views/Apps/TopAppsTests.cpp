#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Apps/TopAppsIndex.h"
#include "Vemra/Views/Apps/TopAppsStack.h"

#include "Vemra/Store/PackedResultList.h"

#include "AppsViewTestSupport.h"

using namespace Vemra;
using Evidence = TopAppsIndex::RivalEvidence;

namespace {

constexpr qint64 own = 100;

TopAppEntry entry(qint64 id) {
    return {id, QStringLiteral("App %1").arg(id), QStringLiteral("Dev"),
            QUrl(QStringLiteral("https://icons.example/%1.png").arg(id)), std::nullopt};
}

TermTopApps list(const QString &term, const QString &code, QList<qint64> top, std::optional<QByteArray> packed) {
    std::vector<TopAppEntry> entries;
    for (qint64 id : top)
        entries.push_back(entry(id));
    return TermTopApps(term, code, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), entries, packed);
}

// A result list of `depth` filler ids with the given ids placed at 1-based positions.
QByteArray results(int depth, const QList<std::pair<int, qint64>> &placed) {
    QList<qint64> ids;
    for (int i = 1; i <= depth; ++i)
        ids << 9'000'000 + i;
    for (const auto &[position, id] : placed)
        ids[position - 1] = id;
    return *packResultIDs(ids);
}

std::vector<TermTopApps> fixture() {
    return {
        // The own app first; competitor 200 at 2 and again at 45, competitor 500 only deep in the list.
        list("photo editor", "us", {own, 200, 300, 400},
             results(60, {{1, own}, {2, 200}, {3, 300}, {4, 400}, {40, 500}, {45, 200}})),
        // No packed list: only the stored entries count.
        list("camera", "us", {600, 700}, std::nullopt),
        // A packed list shorter than one id falls back to the entries too.
        list("filters", "de", {500, 800}, QByteArray("\x01\x02\x03\x04\x05", 5)),
        // Two rows under one key: the earlier has competitor evidence, the later only icons.
        list("dup", "us", {1, 2, 3}, results(30, {{1, 1}, {2, 2}, {3, 500}})),
        list("dup", "us", {9, 8}, std::nullopt),
        // A trailing partial id is ignored: one whole id (700) is read.
        list("tail", "us", {11}, QByteArray::fromHex("BC02000000000000FFFF")),
    };
}

} // namespace

TEST(TopAppsIndex, IconsComeFromTheStoredEntriesByExactKey) {
    const TopAppsIndex index(fixture(), own);
    struct Case { QString term; QString code; int limit; QList<qint64> ids; };
    const Case cases[] = {
        {"photo editor", "us", 3, {own, 200, 300}},
        {"photo editor", "us", 10, {own, 200, 300, 400}},
        {"photo editor", "us", 0, {}},
        {"photo editor", "us", -1, {}},
        {"Photo Editor", "us", 3, {}},   // keys are compared exactly
        {"photo editor", "US", 3, {}},
        {"photo editor", "de", 3, {}},
        {"dup", "us", 3, {9, 8}},        // the later row wins
        {"nothing", "us", 3, {}},
    };
    for (const Case &c : cases) {
        QList<qint64> ids;
        for (const TopAppIcon &icon : index.icons(c.term, c.code, c.limit))
            ids << icon.adamID;
        EXPECT_EQ(ids, c.ids) << c.term.toStdString() << " " << c.code.toStdString() << " " << c.limit;
    }
    const auto icons = index.icons("photo editor", "us", 2);
    EXPECT_EQ(icons[0], (TopAppIcon{own, "App 100", QUrl("https://icons.example/100.png"), true}));
    EXPECT_FALSE(icons[1].isOwnApp);
    EXPECT_EQ(TopAppsIndex::key("photo editor", "us"), "us|photo editor");
    // Without competitors there is no evidence at all, also where competitors rank.
    EXPECT_TRUE(index.rivals().isEmpty());
    EXPECT_EQ(index.evidence("photo editor", "us"), std::nullopt);
    EXPECT_TRUE(TopAppsIndex({}, own, {200}).icons("photo editor", "us", 3).isEmpty());
}

TEST(TopAppsIndex, EvidenceReadsTheWholeResultList) {
    // 200 twice and the own id among the competitors: counted once, never as a competitor, all in `total`.
    const TopAppsIndex index(fixture(), own, {500, 200, 200, own, 700});
    struct Case { QString term; QString code; std::optional<Evidence> evidence; };
    const Case cases[] = {
        // 200 first at 2 (not 45), 500 at 40 though not among the icons.
        {"photo editor", "us", Evidence{2, 2, 1, 5}},
        {"camera", "us", Evidence{1, 2, std::nullopt, 5}},
        {"filters", "de", Evidence{1, 1, std::nullopt, 5}},
        // The earlier row's evidence stays: the later one has no competitor.
        {"dup", "us", Evidence{1, 3, std::nullopt, 5}},
        {"tail", "us", Evidence{1, 1, std::nullopt, 5}},
        {"photo editor", "US", std::nullopt},
        {"nothing", "us", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index.evidence(c.term, c.code), c.evidence) << c.term.toStdString();

    // Of two rows under one key, the one that sorts first (higher coverage) wins.
    const TopAppsIndex twice({list("x", "us", {500}, std::nullopt), list("x", "us", {700, 500}, std::nullopt)}, own,
                             {500, 700});
    EXPECT_EQ(twice.evidence("x", "us"), (Evidence{2, 1, std::nullopt, 2}));
    EXPECT_EQ(twice.icons("x", "us", 3).size(), 2);
}

namespace {
class TopAppsStackTest : public ViewTest::ViewFixture {};
} // namespace

TEST_F(TopAppsStackTest, IconsOverlapAndTheOwnAppIsOutlinedInBrass) {
    const QList<TopAppIcon> apps = {{own, "Mine", std::nullopt, true}, {7, "Other", std::nullopt, false},
                                    {12, "Third", std::nullopt, false}};
    TopAppsStack stack(apps, 18);
    showWindow(stack);
    EXPECT_EQ(stack.size(), QSize(3 * 18 - 2 * 6, 18));
    ASSERT_EQ(stack.iconViews().size(), 3);
    EXPECT_EQ(stack.iconViews()[1]->pos(), QPoint(12, 0));
    EXPECT_EQ(stack.iconViews()[0]->border(), PaletteRole::Brass);
    EXPECT_EQ(stack.iconViews()[1]->border(), PaletteRole::Base);
    EXPECT_EQ(stack.iconViews()[2]->placeholder(), GeneratedAppIcon::forAdamID(12));
    EXPECT_EQ(stack.toolTip(), "Mine, Other, Third");
    EXPECT_EQ(stack.accessibleName(), "Mine, Other, Third");
    // The own app's outline at the middle of its top edge.
    EXPECT_TRUE(ViewTest::colorNear(ViewTest::pixel(stack, {9, 0}), Palette::color(PaletteRole::Brass), 40));

    stack.setApps({{7, "Other", std::nullopt, false}});
    EXPECT_EQ(stack.iconViews().size(), 1);
    EXPECT_EQ(stack.sizeHint(), QSize(18, 18));
    stack.setApps({});
    EXPECT_TRUE(stack.iconViews().isEmpty());
    EXPECT_EQ(stack.sizeHint(), QSize(0, 0));
    EXPECT_EQ(stack.toolTip(), "");
}

TEST_F(TopAppsStackTest, Screenshots) {
    // Placeholders only (no network): the own app second, outlined in Brass.
    AppsViewTest::screenshots("top-apps-stack", [] {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setSpacing(12);
        const QList<TopAppIcon> apps = {{7, "Lens Pro", std::nullopt, false}, {own, "Mine", std::nullopt, true},
                                        {12, "Film Lab", std::nullopt, false}};
        for (const qreal size : {18.0, 28.0, 44.0}) {
            column->addWidget(new TopAppsStack(apps, size));
            column->addWidget(new TopAppsStack({apps[0]}, size));
        }
        return page;
    });
}
