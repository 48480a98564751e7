/*
 * Gives check boxes the application's look by sending only the check indicator through a proxy
 * style that paints it with paintCheckBox(), leaving every other element to the style underneath.
 * A single proxy is made on first use and shared by every box given the look. toggleCheckRow()
 * lets rows drawn by a delegate flip Qt::CheckStateRole on a left release, Space or Select.
 * paintCheckBox() draws the rounded square, its outline and the mark, with focus changing the line
 * and disablement halving the opacity.
 */
#include "Vemra/Views/Components/CheckBoxStyle.h"

#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace Vemra {

namespace {

class CheckBoxStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // State_NoChange is tested first, so a partly checked box reads as partial even when
        // State_On is set as well.
        const Qt::CheckState state = option->state & State_NoChange ? Qt::PartiallyChecked
                                     : option->state & State_On     ? Qt::Checked
                                                                    : Qt::Unchecked;
        // Focus counts only when it arrived by keyboard, so focusing a box with a click leaves the
        // thin outline.
        const bool keyboardFocus = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        // The indicator becomes a square of the shorter side, centred: an 18 × 16 rect gives a
        // 16-px box moved 1 px to the right.
        const qreal side = std::min(option->rect.width(), option->rect.height());
        const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                         option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
        paintCheckBox(*painter, box, state, option->state & State_Enabled, keyboardFocus);
    }
};

QStyle *checkBoxStyle() {
    // On the application's style; destroyed with the application.
    static QStyle *style = [] {
        auto *proxy = new CheckBoxStyle;
        proxy->setParent(qApp);
        return proxy;
    }();
    return style;
}

} // namespace

void applyCheckBoxLook(QCheckBox *box) {
    box->setStyle(checkBoxStyle());
}

bool toggleCheckRow(QEvent *event, QAbstractItemModel *model, const QModelIndex &index) {
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease)
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    else if (event->type() == QEvent::KeyPress)
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space ||
                 static_cast<QKeyEvent *>(event)->key() == Qt::Key_Select;
    // An event that does not toggle is reported as taken only when it is a double click; anything
    // else is left to the caller.
    if (!toggle)
        return event->type() == QEvent::MouseButtonDblClick;
    // A partly checked row counts as off, so toggling it sets Checked. The result is whatever
    // setData() returns.
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void paintCheckBox(QPainter &painter, const QRectF &box, Qt::CheckState state, bool enabled, bool keyboardFocus) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(painter.opacity() * 0.5);
    // A partly checked box is filled like a checked one.
    const bool on = state != Qt::Unchecked;
    const qreal line = keyboardFocus ? 2.0 : 1.0;
    // The outline is inset by half its width so the stroke stays inside `box`: a 20-px box with a
    // 2-px line strokes from 1 to 19.
    const QRectF edge = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(Palette::color(on ? PaletteRole::ButtonPrimaryFill : PaletteRole::Surface));
    painter.setPen(QPen(Palette::color(on                ? PaletteRole::ButtonPrimaryFill
                                       : keyboardFocus ? PaletteRole::Muted
                                                       : PaletteRole::ControlEdge),
                        line));
    // A checked, focused box is outlined in Ink, because an outline in the fill colour would not
    // show the focus.
    if (on && keyboardFocus)
        painter.setPen(QPen(Palette::color(PaletteRole::Ink), line));
    painter.drawRoundedRect(edge, 3.5, 3.5);
    if (on) {
        const QString mark = state == Qt::PartiallyChecked ? QStringLiteral("minus") : QStringLiteral("checkmark");
        // The tick or dash sits 2 px inside the box.
        Symbols::paint(painter, box.adjusted(2, 2, -2, -2), mark, Palette::color(PaletteRole::ButtonPrimaryLabel),
                       SymbolWeight::bold);
    }
    painter.restore();
}

} // namespace Vemra
