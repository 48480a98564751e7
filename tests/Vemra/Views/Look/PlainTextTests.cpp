// Names from the App Store or from the user shown in tooltips: Qt takes a text
// that looks like HTML as rich text, so each must reach the tooltip in a form
// that shows it literally.
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Apps/TopAppsStack.h"
#include "Vemra/Views/Competitors/CompetitorTableView.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Platform/Clock.h"

#include "../ViewTestSupport.h"

#include <QTextDocumentFragment>
#include <functional>

using namespace Vemra;

namespace {

const QString markup = QStringLiteral("<b>Bold</b> & <img src=x>");

// What QToolTip shows of a tooltip: it takes the text as rich text when it
// might be, else as it stands.
QString shownToolTip(const QString &tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

class PlainTextTest : public ViewTest::ViewFixture {};

} // namespace

TEST_F(PlainTextTest, NamesInTooltipsShowLiterally) {
    struct Case {
        const char *view;
        std::function<QString(const QString &)> tooltipOf;   // the tooltip the view gives a name
    };
    const Case cases[] = {
        {"cut label",
         [this](const QString &name) {
             ElidedLabel label(name + QString(40, u'x'), TypeScale::body(), PaletteRole::Ink);
             showWindow(label, {60, 20});
             EXPECT_TRUE(label.isElided());
             return label.toolTip();
         }},
        {"cut pill",
         [this](const QString &name) {
             PillBadge pill(name + QString(40, u'x'), PillBadge::Tone::accent);
             showWindow(pill, {60, 20});
             return pill.toolTip();
         }},
        {"top apps stack",
         [](const QString &name) {
             TopAppsStack stack({{1, name, std::nullopt, false}, {2, QStringLiteral("Other"), std::nullopt, false}},
                                18);
             return stack.toolTip().section(QStringLiteral(", Other"), 0, 0);
         }},
        {"keyword table, keyword",
         [](const QString &name) {
             KeywordTableModel model(std::make_shared<Platform::VirtualClock>());
             KeywordRow row;
             row.id = 1;
             row.term = name;
             model.setRows({row});
             return model.index(0, KeywordTableModel::keyword).data(Qt::ToolTipRole).toString();
         }},
        {"keyword table, top apps",
         [](const QString &name) {
             KeywordTableModel model(std::make_shared<Platform::VirtualClock>());
             KeywordRow row;
             row.id = 1;
             row.term = QStringLiteral("photo");
             row.topApps = {{7, name, std::nullopt, false}};
             model.setRows({row});
             return model.index(0, KeywordTableModel::topApps).data(Qt::ToolTipRole).toString();
         }},
        {"competitor table, who ranks",
         [](const QString &name) {
             CompetitorTableModel model;
             CompetitorRow row;
             row.id = QStringLiteral("us|photo");
             row.term = QStringLiteral("photo");
             row.rankedBy = name;
             model.setRows({row});
             return model.index(0, CompetitorTable::theyRank).data(Qt::ToolTipRole).toString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        for (const QString &name : {markup, QStringLiteral("Tom & Jerry"), QStringLiteral("&lt;3 Photo"),
                                    QStringLiteral("Plain Name")}) {
            SCOPED_TRACE(name.toStdString());
            const QString tip = c.tooltipOf(name);
            EXPECT_TRUE(shownToolTip(tip).startsWith(name)) << tip.toStdString();
        }
        // A name that reads as plain text reaches the tooltip as it is.
        EXPECT_TRUE(c.tooltipOf(QStringLiteral("Plain Name")).startsWith(QStringLiteral("Plain Name")));
    }
}
