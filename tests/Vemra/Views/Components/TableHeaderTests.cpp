#include "Vemra/Views/Components/TableHeader.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

#include <QStandardItemModel>
#include <QTableView>

using namespace Vemra;

namespace {

class TableHeaderTest : public ViewTest::ViewFixture {};

} // namespace

// The tables' column titles stand where their cells' text stands: a leading
// column's title 8 px in, any other centred over its column; the sorted title
// is drawn in Ink, the others in Muted.
TEST_F(TableHeaderTest, TitlesLeadOrCentreLikeTheirCells) {
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Keyword", "Rank"});
    model.setHeaderData(0, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    QTableView table;
    auto *header = new TableHeader(&table);
    header->setDefaultAlignment(Qt::AlignCenter);
    table.setHorizontalHeader(header);
    table.setModel(&model);
    header->resizeSection(0, 200);
    header->resizeSection(1, 100);
    table.setSortingEnabled(true);
    table.sortByColumn(1, Qt::DescendingOrder);
    showWindow(table, QSize(360, 120));

    const QRect keyword(0, 0, 200, header->height());
    const QRect rank(200, 0, 100, header->height());
    EXPECT_EQ(header->titleLeft(0, keyword, 50), 8);
    EXPECT_EQ(header->titleLeft(1, rank, 40), 230);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(header->titleLeft(1, rank, 40), 208);
    EXPECT_EQ(header->height(), 26);

    // The sorted title is Ink, the other Muted (the darkest pixels of each, above the hairline).
    const QImage image = ViewTest::grabImage(*header);
    const auto darkest = [&](int from, int to) {
        QColor found = Qt::white;
        for (int y = 0; y < image.height() - 1; ++y)
            for (int x = from; x < to; ++x)
                if (image.pixelColor(x, y).lightness() < found.lightness())
                    found = image.pixelColor(x, y);
        return found;
    };
    EXPECT_TRUE(ViewTest::colorNear(darkest(8, 60), Palette::color(PaletteRole::Muted), 30));
    EXPECT_TRUE(ViewTest::colorNear(darkest(210, 290), Palette::color(PaletteRole::Ink), 30));
}
