/*
 * Checks that a search result row gives up room from its name and developer labels before its
 * action button, and that the button runs only the callback the row was built with. A second test
 * stacks two rows in a plain list for screenshots and checks which labels are cut at that width.
 */
#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Components/ElidedLabel.h"

#include "AppsViewTestSupport.h"

#include <QAbstractButton>
#include <QTest>

using namespace Vemra;

namespace {

class AppResultRowTest : public ViewTest::ViewFixture {};

// Builds a summary with only the id, name and developer set, so the row has no icon address to
// load.
AppStoreClient::AppSummary listing(qint64 id, const QString &name, const QString &developer) {
    AppStoreClient::AppSummary summary;
    summary.id = id;
    summary.name = name;
    summary.developer = developer;
    return summary;
}

} // namespace

TEST_F(AppResultRowTest, NameAndDeveloperGiveWayToTheButton) {
    const QString longName = "Film Camera — Vintage Filters, Light Leaks, Grain and Dust for Every Photo You Take";
    int added = 0;
    AppResultRow row(listing(42, longName, "A Developer With A Remarkably Long Company Name Ltd."), "Add",
                     [&] { ++added; });
    showWindow(row, {360, 48});
    EXPECT_TRUE(row.nameLabel()->isElided());
    EXPECT_TRUE(row.nameLabel()->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.nameLabel()->text(), longName);
    EXPECT_EQ(row.nameLabel()->toolTip(), longName);
    EXPECT_TRUE(row.developerLabel()->isElided());
    EXPECT_EQ(row.actionButton()->text(), "Add");
    // The button keeps at least its preferred width and stays 8 pixels clear of the row's right
    // edge, while both labels are elided.
    EXPECT_GE(row.actionButton()->width(), row.actionButton()->sizeHint().width());
    EXPECT_LE(row.actionButton()->geometry().right(), row.width() - 8);
    // No icon URL: the generic glyph, never a placeholder chosen by the id.
    EXPECT_EQ(row.icon()->content(), AppIconView::Content::glyph);
    EXPECT_EQ(row.icon()->size(), QSize(32, 32));

    // One click runs the row's callback exactly once.
    QTest::mouseClick(row.actionButton(), Qt::LeftButton);
    EXPECT_EQ(added, 1);

    int chosen = 0;
    AppResultRow onboarding(listing(42, "Halide", "Lux"), "Choose", [&] { ++chosen; });
    showWindow(onboarding, {360, 48});
    EXPECT_FALSE(onboarding.nameLabel()->isElided());
    EXPECT_EQ(onboarding.actionButton()->text(), "Choose");
    QTest::mouseClick(onboarding.actionButton(), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    // The second row's click reaches only its own callback, so the first counter is still 1.
    EXPECT_EQ(added, 1);
}

TEST_F(AppResultRowTest, Screenshots) {
    AppsViewTest::screenshots(
        "result-row",
        [] {
            auto *list = new QWidget;
            auto *layout = new QVBoxLayout(list);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            // Screenshot rows get empty callbacks, because only their layout is checked.
            layout->addWidget(new AppResultRow(listing(1, "Halide Mark II", "Lux Optics"), "Add", {}));
            layout->addWidget(new AppResultRow(
                listing(2, "Film Camera — Vintage Filters, Light Leaks, Grain and Dust for Every Photo", "Somebody Ltd."),
                "Choose", {}));
            return list;
        },
        [](QWidget &list) {
            // Index 1 is expected to be the long-named row, which was added second.
            const auto rows = list.findChildren<AppResultRow *>();
            ASSERT_EQ(rows.size(), 2);
            EXPECT_FALSE(rows[0]->nameLabel()->isElided());
            // At 420 pixels the short developer name fits beside the cut title.
            EXPECT_FALSE(rows[1]->developerLabel()->isElided());
            // The long name gives way, not the button.
            EXPECT_EQ(rows[1]->nameLabel()->text(), "Film Camera — Vintage Filters, Light Leaks, Grain and Dust for Every Photo");
        },
        {420, 0}, {"Film Camera — Vintage Filters, Light Leaks, Grain and Dust for Every Photo"});
}
