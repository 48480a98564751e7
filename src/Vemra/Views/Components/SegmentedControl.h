#pragma once
// The application's segmented picker: capsule segments on a ControlTrack track,
// one per choice.
//
// The selection belongs to the caller: the control writes it (emits
// `selectionWritten`) when a segment is clicked and on an arrow key: left and
// right move one segment without wrapping, up and down do nothing, and while
// the selection matches no segment any arrow selects the first (with no
// segments at all it writes the selection back unchanged). setSelection() is
// the caller's own change: no signal. Every change of the selection slides
// the selected capsule with a 0.25-s ease-out.
//
// The control's geometry is the track (a ControlTrack capsule outlined in
// ControlEdge, the control's one edge), so it lines up with the fields beside
// it. The selected capsule stands apart from the track by its fill,
// ButtonPrimaryFill, with the title (and dot) in ButtonPrimaryLabel; while the
// capsule slides, a title takes that colour as far as the capsule covers its
// segment. The control takes keyboard focus; its focus ring (a Muted capsule
// 3 px outside the track, drawn by a sibling laid over the control) shows
// while it has focus and the latest interaction was not a click. A segment
// may carry a count badge (drawn when > 0, grouped for the locale), a dot and
// a tooltip. Hovering an unselected segment turns its title from Muted to Ink
// unless hover visuals are switched off for the container (HoverVisuals).
#include <QAbstractButton>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class QAbstractAnimation;
class QHBoxLayout;

namespace Vemra {

// The "shows hover visuals" setting a container passes to everything below it
// (default on). Segment buttons and the term cells of tables read it.
namespace HoverVisuals {
bool isShown(const QWidget *widget);
void setShown(QWidget *container, bool shown);
} // namespace HoverVisuals

class SegmentButton;

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString title;                  // verbatim
        QVariant value;                 // written to the selection; distinct per control
        std::optional<qint64> badge;    // drawn when > 0
        std::optional<QString> help;    // tooltip
        bool dot = false;
    };

    SegmentedControl(const QString &label, const QVariant &selection, const QList<Segment> &segments,
                     QWidget *parent = nullptr);

    QVariant selection() const { return m_selection; }
    // The caller's change of the selection: animated, no selectionWritten.
    void setSelection(const QVariant &selection);
    QList<Segment> segments() const { return m_segments; }
    void setSegments(const QList<Segment> &segments);
    // The button of each segment, in order.
    QList<SegmentButton *> segmentButtons() const { return m_buttons; }

    // The selected capsule where it is drawn now (empty when nothing is selected).
    QRectF selectionCapsule() const { return m_capsule; }

    bool isFocusRingVisible() const { return hasFocus() && !m_pointerFocus; }
    // The widget that draws the focus ring around the control (none while the
    // control has no parent); it lies on the nearest ancestor with room for it.
    QWidget *focusRing() const { return m_focusRing; }
    ~SegmentedControl() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectionWritten(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QVariant &value);
    void select(int index);
    void syncButtons();
    int selectedIndex() const;
    void moveSelectionCapsule(bool animated);
    void syncFocusRing();

    QList<Segment> m_segments;
    QList<SegmentButton *> m_buttons;
    QHBoxLayout *m_row;
    QVariant m_selection;
    bool m_pointerFocus = false;
    QRectF m_capsule;   // the selected capsule now; empty when nothing is selected
    QPointer<QAbstractAnimation> m_capsuleAnimation;
    QPointer<QWidget> m_focusRing;
};

// One segment: title (bodyEmphasis), dot, badge; 22 high, 10 px either side.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    SegmentButton(const SegmentedControl::Segment &segment, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The title's colour now: ButtonPrimaryLabel on the selected capsule, else
    // Ink when hovered with hover visuals, else Muted (mixed while the capsule
    // slides over the segment).
    QColor titleColor() const;
    // The badge as drawn ("1,234"), empty when there is none.
    QString badgeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override {}
    void changeEvent(QEvent *event) override;

private:
    // How much of the button the selected capsule covers now (0...1).
    qreal capsuleCover() const;

    SegmentedControl::Segment m_segment;
    bool m_selected = false;
    bool m_hovering = false;
};

} // namespace Vemra
