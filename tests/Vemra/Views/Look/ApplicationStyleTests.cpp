// The application's style: menus in the app's font with a check mark and an
// edge in both schemes, scroll bars without arrows whose thumb stands out.
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/ApplicationStyle.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionSlider>

using namespace Vemra;
using ViewTest::colorNear;
using ViewTest::contrast;

namespace {

class ApplicationStyleTest : public ViewTest::ViewFixture {};

// Pixels of `area` that stand out from `background` as a mark does (3:1).
int marks(const QImage &image, const QRect &area, const QColor &background) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrast(image.pixelColor(x, y), background) >= 3.0)
                ++count;
    return count;
}

const char *name(ColorScheme scheme) { return scheme == ColorScheme::light ? "light" : "dark"; }

} // namespace

TEST_F(ApplicationStyleTest, IsTheApplicationsStyle) {
    EXPECT_NE(qobject_cast<ApplicationStyle *>(QApplication::style()), nullptr);
}

// One menu look: Inter 13, a check mark beside the chosen entry and nothing
// beside the others, an edge that stands apart from the window in both schemes.
TEST_F(ApplicationStyleTest, AMenuHasTheAppsFontACheckMarkAndAnEdge) {
    QWidget window;
    showWindow(window, {320, 240});
    QMenu menu(&window);
    QAction *chosen = menu.addAction(QStringLiteral("Tom && Jerry"));
    chosen->setCheckable(true);
    chosen->setChecked(true);
    QAction *other = menu.addAction(QStringLiteral("Lumen Photo"));
    other->setCheckable(true);
    menu.addSeparator();
    menu.addMenu(QStringLiteral("Inspect competitor listing"))->addAction(QStringLiteral("Snapseed"));
    menu.addAction(QStringLiteral("Markets\u2026"))->setEnabled(false);
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu.isVisible());

    EXPECT_EQ(menu.font().family(), TypeScale::body().family());
    EXPECT_EQ(menu.font().pixelSize(), TypeScale::body().pixelSize());
    const QRect chosenRow = menu.actionGeometry(chosen);
    const QRect otherRow = menu.actionGeometry(other);
    EXPECT_GE(chosenRow.height(), QFontMetrics(TypeScale::body()).height() + 8);
    const auto checkColumn = [](const QRect &row) {
        return QRect(row.left() + 8, row.top() + (row.height() - ApplicationStyle::checkSide) / 2,
                     ApplicationStyle::checkSide, ApplicationStyle::checkSide);
    };

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        menu.setActiveAction(nullptr);
        menu.update();
        QImage image = ViewTest::grabImage(menu);
        const QColor surface = Palette::color(PaletteRole::Surface, scheme);
        const QColor edge = Palette::color(PaletteRole::ControlEdge, scheme);
        const int middle = menu.height() / 2;
        for (const QPoint at : {QPoint(0, middle), QPoint(menu.width() - 1, middle), QPoint(menu.width() / 2, 0),
                                QPoint(menu.width() / 2, menu.height() - 1)})
            EXPECT_TRUE(colorNear(image.pixelColor(at), edge)) << name(scheme) << " " << at.x() << "," << at.y();
        EXPECT_TRUE(colorNear(image.pixelColor(2, middle), surface)) << name(scheme);
        EXPECT_GE(contrast(edge, Palette::color(PaletteRole::Base, scheme)), 3.0) << name(scheme);
        EXPECT_GE(contrast(edge, surface), 3.0) << name(scheme);
        // The chosen entry has a mark in its check column; the other has none there (no empty box).
        EXPECT_GT(marks(image, checkColumn(chosenRow), surface), 5) << name(scheme);
        EXPECT_EQ(marks(image, checkColumn(otherRow).adjusted(-4, -4, 4, 4), surface), 0) << name(scheme);

        // The entry the keyboard is on: the accent fill, its check mark still shown.
        menu.setActiveAction(chosen);
        image = ViewTest::grabImage(menu);
        const QColor fill = Palette::color(PaletteRole::ButtonPrimaryFill, scheme);
        EXPECT_TRUE(colorNear(image.pixelColor(chosenRow.left() + 3, chosenRow.center().y()), fill)) << name(scheme);
        EXPECT_GT(marks(image, checkColumn(chosenRow), fill), 5) << name(scheme);
        menu.setActiveAction(nullptr);
        ViewTest::saveScreenshot(menu, QStringLiteral("look-menu-") + name(scheme));
    }
    menu.hide();
}

// A combo box's list is a menu of the same look: each entry one line of text
// tall (the style is never handed the height of the whole list) and wide
// enough for its check column and its whole text, the chosen one in view.
// (Like a menu it may be as tall as the screen, and scrolls there.)
TEST_F(ApplicationStyleTest, AComboBoxListHasOneLineEntries) {
    QWidget window;
    showWindow(window, {320, 240});
    auto *box = new QComboBox(&window);
    box->setFont(TypeScale::body());
    for (int i = 0; i < 60; ++i)
        box->addItem(QStringLiteral("Storefront %1").arg(i));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setCurrentIndex(20);
    box->move(10, 10);
    box->show();
    box->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(list->window()->isVisible());
    const int line = QFontMetrics(TypeScale::body()).height();
    for (const int row : {0, 20, 59}) {
        const int height = list->sizeHintForRow(row);
        EXPECT_GE(height, line) << row;
        EXPECT_LE(height, line + 16) << row;
    }
    const QRect chosen = list->visualRect(list->model()->index(20, 0));
    EXPECT_LE(chosen.height(), line + 16);
    EXPECT_TRUE(list->viewport()->rect().contains(chosen.center()));
    const int widest = QFontMetrics(TypeScale::body()).horizontalAdvance(QStringLiteral("Storefront 59"));
    EXPECT_GE(list->viewport()->width(), widest + ApplicationStyle::checkSide + 2 * 8);
    EXPECT_LE(list->window()->height(), window.screen()->availableGeometry().height());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*list->window(), QStringLiteral("look-combo-list-") + name(scheme));
    }
    box->hidePopup();
}

// A closed combo box looks like the app's secondary buttons: a Surface fill
// inside a ControlEdge edge (3:1 against the window), a chevron in Muted, its
// text in the app's font; no stock bevel.
TEST_F(ApplicationStyleTest, AClosedComboBoxIsDrawnLikeTheAppsButtons) {
    QWidget window;
    fillWithBase(&window);
    showWindow(window, {240, 80});
    auto *box = new QComboBox(&window);
    box->setFont(TypeScale::body());
    box->addItems({QStringLiteral("Any words"), QStringLiteral("1 word")});
    box->move(20, 20);
    box->show();
    QCoreApplication::processEvents();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        QCoreApplication::processEvents();
        const QImage image = ViewTest::grabImage(*box);
        const QColor edge = Palette::color(PaletteRole::ControlEdge, scheme);
        const QColor surface = Palette::color(PaletteRole::Surface, scheme);
        const int middle = box->height() / 2;
        EXPECT_TRUE(colorNear(image.pixelColor(0, middle), edge)) << name(scheme);
        EXPECT_TRUE(colorNear(image.pixelColor(box->width() / 2, 0), edge)) << name(scheme);
        EXPECT_TRUE(colorNear(image.pixelColor(3, 4), surface)) << name(scheme);
        EXPECT_GE(contrast(edge, Palette::color(PaletteRole::Base, scheme)), 3.0) << name(scheme);
        const QRect arrow(box->width() - 22, 0, 20, box->height());
        EXPECT_GT(marks(image, arrow, surface), 3) << name(scheme);
        QWidget &pictured = window;
        ViewTest::saveScreenshot(pictured, QStringLiteral("look-combo-box-") + name(scheme));
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}

// No arrow buttons; the thumb reaches 3:1 against what lies behind the bar,
// which shows through its groove; a bar with nothing to scroll draws nothing.
TEST_F(ApplicationStyleTest, AScrollBarHasNoArrowsAndAThumbThatStandsOut) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const PaletteRole behind : {PaletteRole::Base, PaletteRole::Surface}) {
            Appearance::shared().setSchemeOverride(scheme);
            const QColor background = Palette::color(behind, scheme);
            QWidget window;
            window.setAutoFillBackground(true);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, background);
            window.setPalette(palette);
            auto *bar = new QScrollBar(Qt::Vertical, &window);
            bar->setRange(0, 400);
            bar->setPageStep(100);
            EXPECT_EQ(bar->sizeHint().width(), ApplicationStyle::scrollBarExtent);
            bar->setGeometry(10, 10, ApplicationStyle::scrollBarExtent, 200);
            showWindow(window, {40, 220});

            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            QStyle *style = bar->style();
            EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
            EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
            const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            EXPECT_EQ(thumb.top(), 2);
            EXPECT_EQ(thumb.height(), (200 - 4) * 100 / 500);

            const QImage image = ViewTest::grabImage(window);
            const QColor onThumb = image.pixelColor(bar->mapTo(&window, thumb.center()));
            const QColor inGroove = image.pixelColor(bar->mapTo(&window, QPoint(thumb.center().x(), 150)));
            EXPECT_TRUE(colorNear(onThumb, Palette::color(PaletteRole::ControlEdge, scheme))) << name(scheme);
            EXPECT_TRUE(colorNear(inGroove, background)) << name(scheme);
            EXPECT_GE(contrast(onThumb, inGroove), 3.0) << name(scheme) << " on " << Palette::name(behind).toStdString();

            bar->setRange(0, 0);
            EXPECT_EQ(marks(ViewTest::grabImage(window), QRect(bar->geometry()), background), 0) << name(scheme);
        }
}
