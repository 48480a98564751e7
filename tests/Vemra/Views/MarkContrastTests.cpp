// The marks a user must see to find a control and read its state (a track, the
// edge of a round button or a frame, the selected segment, a step dot, a hover)
// stand out from what surrounds them by 3:1 in both schemes, measured from the
// pixels of the rendered views. Each mark's picture is saved as
// marks-<name>-<light|dark>.png.
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Competitors/CompetitorListingCards.h"
#include "Vemra/Views/Competitors/CompetitorTableView.h"
#include "Vemra/Views/Components/LinearProgress.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Keywords/AddKeywordSheet.h"
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"
#include "Vemra/Views/Main/MainToolbar.h"
#include "Vemra/Views/Onboarding/OnboardingView.h"

#include "Keywords/KeywordViewFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <iomanip>
#include <iostream>

using namespace Vemra;

namespace {

// A piece on the background it sits on in the windows, 12 px all round.
class Backdrop : public QWidget {
public:
    Backdrop(QWidget *piece, PaletteRole back) : m_back(back) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(piece);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::color(m_back)); }

private:
    PaletteRole m_back;
};

// Where a mark is measured, in the picture's coordinates: the pixel of its
// surroundings and the line across the mark (see ViewTest::markContrast).
struct Probe {
    QPoint surround;
    QPoint from;
    QPoint to;
    QWidget *pictured = nullptr;   // the widget whose picture is measured; the window when null
};

// The rectangle of `widget` in `picture`'s coordinates.
QRect within(const QWidget &picture, const QWidget &widget) {
    return QRect(widget.mapTo(&picture, QPoint(0, 0)), widget.size());
}

// Across the leading edge of `box`, halfway down: from 3 px outside to 3 px inside.
Probe leadingEdge(const QRect &box) {
    const int y = box.center().y();
    return {{box.left() - 3, y}, {box.left(), y}, {box.left() + 3, y}};
}

// Across the top edge of `box` at its middle, from 2 px above to its middle.
Probe topEdge(const QRect &box) {
    const int x = box.center().x();
    return {{x, box.top() - 2}, {x, box.top()}, {x, box.center().y()}};
}

// One point of a fill against one point beside it.
Probe fillAgainst(QPoint fill, QPoint beside) {
    return {beside, fill, fill};
}

QList<SegmentedControl::Segment> segments() {
    QList<SegmentedControl::Segment> result;
    for (const char *title : {"Tracking", "Research", "Competitors"})
        result.append({QString::fromUtf8(title), int(result.size()), std::nullopt, std::nullopt, false});
    return result;
}

CompetitorRow competitorRow(const QString &term) {
    QHash<qint64, TopAppEntry> directory;
    directory.insert(10, TopAppEntry{10, "Rival", "Dev", std::nullopt, std::nullopt});
    return CompetitorRow(KeywordMetrics::CompetitorTermRow{term, "us", QDateTime::currentDateTimeUtc(), {{10, 3}}, std::nullopt, 200},
                         directory, 1, false);
}

class MarkContrast : public KeywordViewTests::KeywordViewFixture {
protected:
    MarkContrast() : KeywordViewFixture(true) {}

    struct Mark {
        QString name;
        double minimum;   // 3 for an edge or a state, 4.5 for text
        // Builds the picture, shows it and returns where to measure.
        std::function<Probe(std::unique_ptr<QWidget> &picture)> show;
    };

    void present(std::unique_ptr<QWidget> &picture, QWidget *widget, QSize size = {}) {
        picture.reset(widget);
        showWindow(*widget, size);
        animations->advance(1000);
    }

    QList<Mark> marks();
};

QList<MarkContrast::Mark> MarkContrast::marks() {
    const auto progress = [this](double value, PaletteRole tint = PaletteRole::ButtonPrimaryFill) {
        return [this, value, tint](std::unique_ptr<QWidget> &picture) {
            auto *bar = new LinearProgress(120, tint);
            bar->setValue(value);
            present(picture, new Backdrop(bar, PaletteRole::Base));
            const QRect track = within(*picture, *bar);
            if (value == 0)
                return topEdge(track);
            // The filled part against the empty part of the track.
            return fillAgainst({track.left() + int(track.width() * value / 2), track.center().y()},
                               {track.right() - int(track.width() * (1 - value) / 2), track.center().y()});
        };
    };
    return {
        // Discovery, measuring (the research status line) and the competitor scan.
        {"progress-empty", 3.0, progress(0)},
        {"progress-partly", 3.0, progress(0.4)},
        {"progress-scan", 3.0, progress(0.4, PaletteRole::Brass)},
        // The track and research buttons of the competitor listing's searches card.
        {"listing-round-button", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *card = new RankedSearchesCard;
             card->set({{{"habit tracker", 3, std::nullopt, true}, {"streak", 9, 12, false}}, "us"});
             present(picture, new Backdrop(card, PaletteRole::Base), {480, 0});
             return leadingEdge(within(*picture, *ViewTest::child(*card, "track")));
         }},
        // The hover actions of the competitor table's term cells.
        {"table-round-action", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *table = new CompetitorTableView;
             table->setRows({competitorRow("streak"), competitorRow("goal")});
             present(picture, table, {900, 200});
             const QRect cell = table->visualRect(table->model()->index(0, CompetitorTable::keyword));
             // From elsewhere first: a move to where the pointer already is sends nothing.
             QTest::mouseMove(table->viewport(), cell.bottomRight() + QPoint(0, 40));
             QTest::mouseMove(table->viewport(), cell.center());
             animations->advance(1000);
             EXPECT_EQ(table->hoveredRow(), 0);
             const QRect circle = CompetitorTermDelegate::trackRect(cell)
                                      .toAlignedRect()
                                      .translated(table->viewport()->mapTo(table, QPoint(0, 0)));
             return leadingEdge(circle);
         }},
        // Onboarding's dot of a step not reached yet.
        {"onboarding-step-dot", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *dots = new OnboardingProgress(OnboardingStep::market);
             present(picture, new Backdrop(dots, PaletteRole::Base));
             const QRect box = within(*picture, *dots);
             const QRect last(box.left() + 30, box.center().y() - 2, 6, 6);   // the fourth of the 6-px dots, 4 apart
             return fillAgainst(last.center(), {last.center().x(), box.top() - 3});
         }},
        // The sidebar's row under the pointer.
        {"sidebar-row-hover", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *row = new AppSidebarRow(AppSidebarRowData{1, 1, "Halide Mark II", std::nullopt, 12, 3, 0, "US DE"});
             present(picture, new Backdrop(row, PaletteRole::Base), {240, 0});
             row->clearFocus();   // its focus outline would stand in for the hover
             QTest::mouseMove(row, row->rect().center());
             row->setAttribute(Qt::WA_UnderMouse);
             row->update();
             const QRect box = within(*picture, *row);
             return Probe{{box.left() + 1, box.center().y()}, {box.left() + 4, box.center().y()},
                          {box.left() + 7, box.center().y()}};
         }},
        // The segmented control's edge and its selected segment against the track, at
        // rest (clicked) and with the focus ring of the keyboard.
        {"segmented-edge", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *control = new SegmentedControl("View", 1, segments());
             present(picture, new Backdrop(control, PaletteRole::Base));
             control->clearFocus();
             return leadingEdge(within(*picture, *control));
         }},
        {"segmented-focused", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *control = new SegmentedControl("View", 1, segments());
             present(picture, new Backdrop(control, PaletteRole::Base));
             control->setFocus(Qt::TabFocusReason);
             EXPECT_TRUE(control->isFocusRingVisible());
             const QRect box = within(*picture, *control);
             return Probe{{box.left() - 6, box.center().y()}, {box.left() - 4, box.center().y()},
                          {box.left() - 2, box.center().y()}};
         }},
        {"segmented-selected", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             auto *control = new SegmentedControl("View", 1, segments());
             present(picture, new Backdrop(control, PaletteRole::Base));
             control->clearFocus();
             const QRect selected = within(*picture, *control->segmentButtons()[1]);
             const QRect other = within(*picture, *control->segmentButtons()[2]);
             return fillAgainst({selected.left() + 5, selected.center().y()},
                                {other.left() + 5, other.center().y()});
         }},
        // The bulk sheet's editor frame.
        {"bulk-editor-frame", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             const TrackedApp app = addApp(21, "Lumen");
             auto *sheet = new AddKeywordSheet(environment, app.persistentID, clock);
             present(picture, sheet);
             // At rest: focus strengthens the edge.
             auto *editor = ViewTest::child<QPlainTextEdit>(*sheet, "keywordList");
             editor->clearFocus();
             animations->advance(1000);
             const QWidget *frame = editor->parentWidget();
             return leadingEdge(within(*picture, *frame));
         }},
        // The quick-add bar's list of hints.
        {"quick-add-hint-list", 3.0,
         [this](std::unique_ptr<QWidget> &picture) {
             const TrackedApp app = addApp(22, "Lumen");
             scripted->setHints("ph", "us", {"photo", "phone", "photo editor"});
             auto *bar = new KeywordQuickAddBar(environment, app.persistentID, std::nullopt, 0, clock);
             present(picture, bar, {900, 200});
             bar->activateWindow();
             bar->field()->setFocus();
             bar->field()->setText("ph");
             clock->advance(0.3);
             TestSupport::drainEvents();
             animations->advance(1000);
             EXPECT_TRUE(bar->hintList()->isVisible());
             return leadingEdge(within(*picture, *bar->hintList()));
         }},
        // The toolbar's labels on its own background, with no app chosen.
        {"toolbar-label", 4.5,
         [this](std::unique_ptr<QWidget> &picture) {
             // At the top of a window, as the main window holds it, in a window palette
             // other than the app's: it paints its own background, so its picture is its own.
             QApplication::setPalette(QApplication::style()->standardPalette());
             auto *toolbar = new MainToolbar(*runner);
             MainToolbar::State state;
             state.apps = {{1, "First"}, {2, "Second"}};
             toolbar->setState(state);
             auto *window = new QWidget;
             auto *layout = new QVBoxLayout(window);
             layout->setContentsMargins(0, 0, 0, 0);
             layout->addWidget(toolbar);
             layout->addStretch(1);
             present(picture, window, {700, 80});
             toolbar->switcher()->clearFocus();
             // "Refresh" against the toolbar's background left of the buttons.
             const QRect label = within(*toolbar, *toolbar->refreshButton());
             const QRect spacer = within(*toolbar, *toolbar->switcher());
             return Probe{{spacer.right() + 12, label.center().y()}, {label.left(), label.center().y()},
                          {label.right(), label.center().y()}, toolbar};
         }},
    };
}

TEST_F(MarkContrast, EveryMarkStandsOutInBothSchemes) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString schemeName = scheme == ColorScheme::light ? "light" : "dark";
        Appearance::shared().setSchemeOverride(scheme);
        for (const Mark &mark : marks()) {
            QApplication::setPalette(Appearance::widgetPalette(scheme));
            std::unique_ptr<QWidget> picture;
            const Probe probe = mark.show(picture);
            ASSERT_NE(picture, nullptr);
            QWidget &pictured = probe.pictured ? *probe.pictured : *picture;
            const QImage image = ViewTest::grabImage(pictured);
            const double ratio = ViewTest::markContrast(image, probe.surround, probe.from, probe.to);
            std::cout << "mark " << mark.name.toStdString() << ' ' << schemeName.toStdString() << ' '
                      << std::fixed << std::setprecision(2) << ratio << ":1\n";
            EXPECT_GE(ratio, mark.minimum) << mark.name.toStdString() << " (" << schemeName.toStdString() << ")";
            // At the sidebar's ideal width a row's flags give way to its counts, flag by flag.
            ViewTest::saveScreenshot(pictured, QStringLiteral("marks-%1-%2").arg(mark.name, schemeName),
                                     {QStringLiteral("US DE")});
        }
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}

} // namespace
