#pragma once
// The two labelled button looks of the windows.
//
//   primary    ButtonPrimaryFill, label ButtonPrimaryLabel: the main action of a
//              view or sheet
//   secondary  Surface with a 1-px ControlEdge outline inside the edge, label
//              Ink: the other labelled actions
//   destructive  the secondary look with its label in Danger: an action that
//              removes what the user has stored
//
// All: Inter 13 semibold label, 16 × 8 padding, corner radius 8; while pressed
// the fill (only the fill) dims to 0.85 (primary) or 0.7 (the others), easing out
// over 0.25 s; a disabled button (or one in a disabled container) is drawn at
// half opacity. There is no hover feedback and the control size is not read.
// Keyboard focus shows a ring inside the edge. The label is drawn as a push
// button shows it: text from data goes in through MenuText::escaped().
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Palette.h"

#include <QPointer>
#include <QPushButton>

namespace Vemra {

enum class ButtonStyle { primary, secondary, destructive };

class StyledButton : public QPushButton {
    Q_OBJECT
public:
    StyledButton(const QString &text, ButtonStyle style, QWidget *parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }

    // The fill's opacity now (1 at rest, 0.85 or 0.7 pressed, in between while easing).
    qreal fillOpacity() const { return m_fillOpacity; }
    // The fill opacity of a style while pressed.
    static qreal pressedFillOpacity(ButtonStyle style);
    // The colour of a style's label.
    static PaletteRole labelRole(ButtonStyle style);

    // Changes the label with a 0.25-s ease-out cross-fade.
    void setTextAnimated(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateFill(qreal to);

    ButtonStyle m_style;
    qreal m_fillOpacity = 1.0;
    QPointer<QAbstractAnimation> m_fillAnimation;
    QString m_previousText;
    qreal m_textProgress = 1.0;
    QPointer<QAbstractAnimation> m_textAnimation;
    bool m_keyboardFocus = false;
};

// A button without chrome whose look is the widgets laid out in it (glyph
// buttons, the disclosure header, "Dismiss"). It shows a focus ring only when
// keyboard focus reached it.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

// Whether a focus change came from the keyboard (and so should be shown).
bool isKeyboardFocusReason(Qt::FocusReason reason);

} // namespace Vemra
