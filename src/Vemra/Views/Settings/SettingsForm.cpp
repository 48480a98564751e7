/*
 * Supplies the building blocks of the settings tabs. SettingsToggle is a checkable button painted
 * as a label with a switch at its right end. SettingsSection is an optional header above a rounded
 * box whose layout takes the rows. The SettingsForm helpers make word-wrapping captions and a
 * scrolling page whose content layout is handed back through an out-parameter. The painted widgets
 * read Palette colours at paint time, so each repaints on Appearance::schemeChanged.
 */
#include "Vemra/Views/Settings/SettingsForm.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// Switch track size in pixels, plus the vertical padding above and below each toggle row.
constexpr int switchWidth = 36;
constexpr int switchHeight = 20;
constexpr int rowPadding = 6;

// Surface box outlined in Border.
class SectionBox : public QWidget {
public:
    SectionBox() { connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update)); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel puts the 1 px outline on pixel centres inside the widget; for
        // a width of 200 the shape runs from 0.5 to 199.5.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::color(PaletteRole::Border), 1));
        painter.setBrush(Palette::color(PaletteRole::Surface));
        painter.drawRoundedRect(shape, 10, 10);
    }
};

} // namespace

SettingsToggle::SettingsToggle(const QString &label, QWidget *parent) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TypeScale::body());
    // Grows across the section but keeps the height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void SettingsToggle::setCheckedSilently(bool checked) {
    // blockSignals returns the previous state, and it is restored afterwards, so an outer block
    // the caller set stays in force. While blocked, setChecked emits no toggled.
    const bool blocked = blockSignals(true);
    setChecked(checked);
    blockSignals(blocked);
}

QSize SettingsToggle::sizeHint() const {
    const QFontMetrics metrics(font());
    // Width is text plus a 16 px gap plus the 36 px track. Height is the taller of the font and
    // the 20 px track plus 6 px padding on each side; a 16 px font gives 32.
    return QSize(metrics.horizontalAdvance(text()) + 16 + switchWidth,
                 std::max(metrics.height(), switchHeight) + 2 * rowPadding);
}

QSize SettingsToggle::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Minimum width is 116 (36 + 80); narrower text is elided in paintEvent.
    return QSize(switchWidth + 80, std::max(metrics.height(), switchHeight) + 2 * rowPadding);
}

void SettingsToggle::focusInEvent(QFocusEvent *event) {
    // Only focus reasons that isKeyboardFocusReason accepts draw the ring, so focusing the toggle
    // with a mouse click shows none.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
    update();
}

void SettingsToggle::focusOutEvent(QFocusEvent *event) {
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void SettingsToggle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half opacity applies to everything drawn after this: label, track and knob.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRect area = rect();
    // The track hugs the right edge. For a 200 by 32 widget, right() is 199 and center().y() is
    // 15, so the track spans x 163 to 199 and y 5.5 to 25.5.
    const QRectF track(area.right() - switchWidth, area.center().y() - switchHeight / 2.0 + 0.5, switchWidth,
                       switchHeight);
    painter.setPen(Palette::color(PaletteRole::Ink));
    painter.setFont(font());
    // The text area stops 12 px short of the track, so the elided label never runs under the
    // switch.
    const QRect textRect(area.left(), area.top(), area.width() - switchWidth - 12, area.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));

    // Off: a ControlTrack track outlined in ControlEdge with a Muted knob at the
    // leading end; on: a ButtonPrimaryFill track with a ButtonPrimaryLabel knob
    // at the trailing end. Edge and knob stand out in both schemes.
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(Palette::color(PaletteRole::ControlEdge), 1));
    painter.setBrush(Palette::color(on ? PaletteRole::ButtonPrimaryFill : PaletteRole::ControlTrack));
    // Only the outlined off state is inset by half a pixel, to keep its 1 px edge crisp; the
    // filled on state uses the full track.
    painter.drawRoundedRect(on ? track : track.adjusted(0.5, 0.5, -0.5, -0.5), switchHeight / 2.0, switchHeight / 2.0);
    // The knob is 16 px when on and 12 px when off, with insets of 2 and 4 px, so it stays centred
    // vertically in the 20 px track.
    const qreal knob = on ? switchHeight - 4 : switchHeight - 8;
    const qreal inset = (switchHeight - knob) / 2;
    const QRectF knobRect(on ? track.right() - inset - knob : track.left() + inset, track.top() + inset, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(on ? PaletteRole::ButtonPrimaryLabel : PaletteRole::Muted));
    painter.drawEllipse(knobRect);

    // The ring is drawn at full opacity, 3 px outside the track, with its radius grown by the same
    // 3 px so it follows the track's curve.
    if (hasFocus() && m_keyboardFocus) {
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::color(PaletteRole::Muted), 2));
        painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), switchHeight / 2.0 + 3, switchHeight / 2.0 + 3);
    }
}

SettingsSection::SettingsSection(const QString &header, QWidget *parent) : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    // An empty header adds no title, and the box then starts at the top.
    if (!header.isEmpty()) {
        auto *title = new TextLabel(header, TypeScale::bodyEmphasis(), PaletteRole::Ink);
        title->setContentsMargins(4, 0, 0, 0);
        outer->addWidget(title);
    }
    auto *box = new SectionBox;
    // The box's layout is what rows() exposes and what addRow appends to.
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(12, 8, 12, 10);
    m_rows->setSpacing(6);
    outer->addWidget(box);
}

void SettingsSection::addRow(QWidget *row) { m_rows->addWidget(row); }

namespace SettingsForm {

TextLabel *caption(const QString &text, PaletteRole color) {
    auto *label = new TextLabel(text, TypeScale::caption(), color);
    // Word wrap with height-for-width lets a wrapped caption get its true height from the layout.
    // Plain text keeps the text from being read as markup.
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QWidget *page(QVBoxLayout **sections) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with no horizontal scrollbar long captions
    // wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillWithBase(scroll);
    auto *content = new QWidget;
    fillWithBase(content);
    content->setFont(TypeScale::body());
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    scroll->setWidget(content);
    *sections = layout;
    return scroll;
}

} // namespace SettingsForm

} // namespace Vemra
