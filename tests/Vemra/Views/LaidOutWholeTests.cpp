// The check every picture passes: each fault it names is found, each
// exception it allows is honoured, and a whole window passes.
#include "ViewTestSupport.h"

#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <functional>

namespace {

// Fixture that checks one planted layout at a time. Each call to check replaces `window`, so the
// previous window and every widget planted in it are destroyed before the next case is built.
class LaidOutWhole : public ViewTest::ViewFixture {
protected:
    // A 300x200 window; `plant` adds to it what the case needs.
    ::testing::AssertionResult check(const std::function<void(QWidget &)> &plant, const QStringList &mayCut = {},
                                     const QStringList &mayScrollSideways = {}) {
        // A new window on every call releases the old one here, so the cases run in a loop never
        // see one another's widgets.
        window = std::make_unique<QWidget>();
        window->setFixedSize(300, 200);
        plant(*window);
        // The window is shown at its fixed 300x200 before the check inspects it.
        showWindow(*window, QSize(300, 200));
        // mayCut lists whole texts that may be shown cut (the elided label below passes its full
        // text). mayScrollSideways lists the object names of scroll areas that may show a sideways
        // bar, such as "wideTable".
        return ViewTest::laidOutWhole(*window, mayCut, mayScrollSideways);
    }

    std::unique_ptr<QWidget> window;
};

// Plain child at a fixed geometry in its parent's coordinates. It is returned so a case can nest a
// second box inside it.
QWidget *box(QWidget &parent, QRect geometry) {
    auto *widget = new QWidget(&parent);
    widget->setGeometry(geometry);
    return widget;
}

// Scroll area at 10,10 sized 200x120, whose content has the fixed size `content`. For example,
// content 400 wide cannot fit the 200-wide area and gets a sideways bar, while 180x300 only
// overflows downward. `name` is what mayScrollSideways is matched against.
QScrollArea *scrollArea(QWidget &parent, QSize content, const QString &name) {
    auto *area = new QScrollArea(&parent);
    area->setObjectName(name);
    area->setGeometry(10, 10, 200, 120);
    auto *inner = new QWidget;
    inner->setFixedSize(content);
    area->setWidget(inner);
    return area;
}

// Each case plants one fault in an otherwise empty window. The check must fail, and its message
// must contain the case's `reported` phrase.
TEST_F(LaidOutWhole, NamesEachFault) {
    const struct {
        const char *fault;
        std::function<void(QWidget &)> plant;
        const char *reported;
    } cases[] = {
        {"a label narrower than its text",
         [](QWidget &w) {
             auto *label = new QLabel(QStringLiteral("A sentence far wider than its label"), &w);
             // 60 px is far narrower than the sentence, which does not wrap, so the text is cut.
             label->setGeometry(10, 10, 60, 30);
         },
         "cut text"},
        {"a wrapping label shorter than its lines",
         [](QWidget &w) {
             auto *label = new QLabel(QStringLiteral("A sentence that wraps onto several lines at this width"), &w);
             label->setWordWrap(true);
             // At 80 px the text wraps onto several lines, but 16 px of height leaves room for
             // about one.
             label->setGeometry(10, 10, 80, 16);
         },
         "cut text"},
        {"a button narrower than its text",
         [](QWidget &w) { (new QPushButton(QStringLiteral("Refresh all keywords now"), &w))->setGeometry(10, 10, 40, 30); },
         "cut text"},
        {"an elided label",
         [](QWidget &w) {
             auto *label = new Vemra::ElidedLabel(QStringLiteral("A name too long for its place"),
                                                  Vemra::TypeScale::body(), Vemra::PaletteRole::Ink, &w);
             // At 50 px the ElidedLabel shows a shortened text. That counts as cut unless its text
             // is listed in mayCut, as in the next test.
             label->setGeometry(10, 10, 50, 20);
         },
         "cut text"},
        {"a widget past the window's edge", [](QWidget &w) { box(w, QRect(250, 10, 100, 20)); }, "outside the window"},
        {"a child past its parent's edge, inside the window",
         [](QWidget &w) { box(*box(w, QRect(10, 10, 100, 100)), QRect(60, 10, 80, 20)); },
         "clipped by its parent"},
        {"a child of scrolled content past that content's edge",
         [](QWidget &w) { box(*scrollArea(w, QSize(180, 300), "list")->widget(), QRect(150, 10, 80, 20)); },
         "clipped by its parent"},
        {"a sideways scroll bar", [](QWidget &w) { scrollArea(w, QSize(400, 60), "list"); }, "sideways scroll bar"},
    };
    for (const auto &c : cases) {
        const ::testing::AssertionResult result = check(c.plant);
        EXPECT_FALSE(result) << c.fault;
        // Failing alone is not enough: the message must name the kind of fault, so each case
        // proves that the check tells the faults apart.
        EXPECT_NE(std::string(result.message()).find(c.reported), std::string::npos)
            << c.fault << ": " << result.message();
    }
}

TEST_F(LaidOutWhole, PassesAWholeWindowAndTheAllowedExceptions) {
    // Fitting texts, nested children inside their parents, and content taller
    // than the viewport that scrolls it (a downward scroll bar is fine).
    EXPECT_TRUE(check([](QWidget &w) {
        auto *label = new QLabel(QStringLiteral("Fits"), &w);
        // The label is sized exactly to its sizeHint, so its text fits by construction.
        label->setGeometry(QRect(QPoint(10, 140), label->sizeHint()));
        // The inner box fills its 70x70 parent exactly, and the outer box spans 220 to 290 inside
        // the 300 px window. Touching an edge is not crossing it.
        box(*box(w, QRect(220, 10, 70, 70)), QRect(0, 0, 70, 70));
        // The child at y 500 to 600 lies within the 600-tall content, though far below the
        // viewport. Being scrolled out of view is not being clipped by its parent.
        box(*scrollArea(w, QSize(180, 600), "list")->widget(), QRect(0, 500, 180, 100));
    }));
    // The same elided label that fails in the first test passes once its full text is listed in
    // mayCut.
    EXPECT_TRUE(check(
        [](QWidget &w) {
            auto *label = new Vemra::ElidedLabel(QStringLiteral("A name too long for its place"),
                                                 Vemra::TypeScale::body(), Vemra::PaletteRole::Ink, &w);
            label->setGeometry(10, 10, 50, 20);
        },
        {QStringLiteral("A name too long for its place")}));
    // The same 400-wide content that fails as "a sideways scroll bar" passes, because its area is
    // named "wideTable" and that name is allowed.
    EXPECT_TRUE(check([](QWidget &w) { scrollArea(w, QSize(400, 60), "wideTable"); }, {}, {"wideTable"}));
}

} // namespace
