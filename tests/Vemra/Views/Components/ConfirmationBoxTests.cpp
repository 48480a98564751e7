// The confirmation: its parts, its keys and its look.
#include "Vemra/Views/Components/ConfirmationBox.h"

#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;

namespace {

class ConfirmationBoxTest : public ViewTest::ViewFixture {
protected:
    // An open box over a window, as the views open theirs.
    QPointer<ConfirmationBox> open(ConfirmationBox::Action action, const QString &sentence = QStringLiteral(
                                                                         "Every app, keyword and the full ranking "
                                                                         "history are removed from this computer. This "
                                                                         "cannot be undone.")) {
        showWindow(window, {600, 400});
        auto *box = new ConfirmationBox(QStringLiteral("Delete all data?"), sentence,
                                        QStringLiteral("Delete everything"), action, &window);
        box->open();
        // Lets the open take effect before the test inspects or types into the box.
        QCoreApplication::processEvents();
        return box;
    }

    QWidget window;
};

} // namespace

// A title (the question), the sentence, "Cancel" and the action; no icon.
TEST_F(ConfirmationBoxTest, ShowsTheQuestionTheSentenceAndTwoButtons) {
    // The sentence contains markup, which must be shown as typed: every label is plain text and
    // sentence() returns it verbatim.
    const QString name = QStringLiteral("<b>Bold</b> & <img src=x>");
    QPointer<ConfirmationBox> box = open(ConfirmationBox::Action::destructive, name);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), "Delete all data?");
    EXPECT_EQ(box->title(), "Delete all data?");
    EXPECT_EQ(box->titleLabel()->font(), TypeScale::headline());
    EXPECT_EQ(box->sentenceLabel()->font(), TypeScale::body());
    EXPECT_EQ(box->sentence(), name);
    for (const QLabel *label : box->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->pixmap().isNull());   // no clip-art
    }
    // Exactly two labels exist, the title and the sentence.
    EXPECT_EQ(box->findChildren<QLabel *>().size(), 2);
    EXPECT_EQ(box->cancelButton()->text(), "Cancel");
    EXPECT_EQ(box->cancelButton()->buttonStyle(), ButtonStyle::secondary);
    EXPECT_EQ(box->actionButton()->text(), "Delete everything");
    EXPECT_EQ(box->actionButton()->buttonStyle(), ButtonStyle::destructive);
    // The destructive action's label is drawn in Danger.
    EXPECT_EQ(StyledButton::labelRole(ButtonStyle::destructive), PaletteRole::Danger);
    // Cancel, then the action, at the right; the label has room inside the button.
    EXPECT_LT(box->cancelButton()->x(), box->actionButton()->x());
    EXPECT_GE(box->actionButton()->width(),
              box->actionButton()->fontMetrics().horizontalAdvance(box->actionButton()->text()) + 32);
    // A readable column: a box of about 400 to 460, the sentence in a few lines.
    EXPECT_GE(box->width(), 400);
    EXPECT_LE(box->width(), 480);
    box->reject();
}

// Escape cancels; Return takes "Cancel" when the action is destructive and
// the action otherwise; only the action confirms.
TEST_F(ConfirmationBoxTest, KeysAndButtons) {
    struct Case {
        ConfirmationBox::Action action;
        int key;
        bool confirms;
    };
    const Case cases[] = {
        {ConfirmationBox::Action::destructive, Qt::Key_Escape, false},
        {ConfirmationBox::Action::destructive, Qt::Key_Return, false},
        {ConfirmationBox::Action::primary, Qt::Key_Escape, false},
        {ConfirmationBox::Action::primary, Qt::Key_Return, true},
    };
    // Each case opens a fresh box, because the previous one closed and deleted itself.
    for (const Case &c : cases) {
        QPointer<ConfirmationBox> box = open(c.action);
        ASSERT_TRUE(box);
        QSignalSpy confirmed(box.data(), &ConfirmationBox::confirmed);
        QTest::keyClick(box.data(), Qt::Key(c.key));
        QCoreApplication::processEvents();
        EXPECT_EQ(confirmed.size(), c.confirms ? 1 : 0) << c.key;
        // Runs the pending deferred deletions so the closed box is actually deleted and the
        // QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box) << c.key << ": the box closes and deletes itself";
    }
    // Clicking Cancel or the action closes the box either way; only the action emits confirmed.
    for (const bool clickAction : {false, true}) {
        QPointer<ConfirmationBox> box = open(ConfirmationBox::Action::destructive);
        QSignalSpy confirmed(box.data(), &ConfirmationBox::confirmed);
        QTest::mouseClick(clickAction ? box->actionButton() : box->cancelButton(), Qt::LeftButton);
        EXPECT_EQ(confirmed.size(), clickAction ? 1 : 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box);
    }
}

TEST_F(ConfirmationBoxTest, Pictures) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const ConfirmationBox::Action action : {ConfirmationBox::Action::destructive, ConfirmationBox::Action::primary}) {
            // The scheme is set before opening, so the box is built and drawn in that scheme.
            Appearance::shared().setSchemeOverride(scheme);
            QPointer<ConfirmationBox> box = open(action);
            ASSERT_TRUE(box);
            EXPECT_TRUE(ViewTest::laidOutWhole(*box));
            // Saves one picture for each action and scheme, named
            // component-confirmation-<action>-<scheme>.
            ViewTest::saveScreenshot(*box, QStringLiteral("component-confirmation-%1-%2")
                                               .arg(action == ConfirmationBox::Action::destructive ? "destructive"
                                                                                                   : "primary",
                                                    scheme == ColorScheme::light ? "light" : "dark"));
            // Closes and deletes each box before the next one opens over the same window.
            box->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}
