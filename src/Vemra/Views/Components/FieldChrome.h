#pragma once
// The chrome of every text input field: the field (QLineEdit, QPlainTextEdit
// or QTextEdit) loses its own frame, focus ring and background and sits 8 × 5
// inside a Surface-filled rounded box (radius 8) whose 1-px outline, drawn
// inside the edge, is the edge of a control (ControlEdge) at rest and
// strengthens to Muted while the field has keyboard focus, easing out over
// 0.25 s between the two.
//
//   auto *search = new QLineEdit;
//   layout->addWidget(new FieldChrome(search));
#include <QPointer>
#include <QWidget>

class QAbstractAnimation;

namespace Vemra {

class FieldChrome : public QWidget {
    Q_OBJECT
public:
    explicit FieldChrome(QWidget *field, QWidget *parent = nullptr);

    QWidget *field() const { return m_field; }
    bool isFocused() const { return m_focused; }
    // How far the outline has strengthened now (0 at rest ... 1 focused).
    qreal outlineStrength() const { return m_outlineStrength; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFocused(bool focused);
    void styleField();

    QWidget *m_field;
    bool m_focused = false;
    qreal m_outlineStrength = 0;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace Vemra
