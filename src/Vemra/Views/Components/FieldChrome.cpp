/*
 * Wraps a text field in a painted rounded box. The constructor lays the field inside 8 × 5
 * margins, strips the field's own frame and fills, and watches its focus events. styleField reruns
 * on each scheme change so the field's colours follow Palette. Focus changes go to setFocused,
 * which animates m_outlineStrength, and paintEvent mixes the outline colour from that strength.
 */
#include "Vemra/Views/Components/FieldChrome.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Vemra {

namespace {

constexpr qreal cornerRadius = 8;

} // namespace

FieldChrome::FieldChrome(QWidget *field, QWidget *parent) : QWidget(parent), m_field(field) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(0);
    layout->addWidget(field);
    // A line edit gets a fixed height; the two text edits below take the field's own policy so
    // they can grow vertically.
    setSizePolicy(field->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    if (qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field))
        setSizePolicy(field->sizePolicy());
    // Focus given to the chrome passes to the field, whose focus events then reach the filter.
    setFocusProxy(field);
    field->installEventFilter(this);
    styleField();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
        styleField();
        update();
    });
    // A field that already has focus sends no FocusIn, so the outline starts strengthening here.
    if (field->hasFocus())
        setFocused(true);
}

void FieldChrome::styleField() {
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A font the caller set is kept; after the first run this call's own setFont sets the
    // attribute, so reruns leave the font alone.
    if (!m_field->testAttribute(Qt::WA_SetFont))
        m_field->setFont(TypeScale::body());
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::color(PaletteRole::Ink));
    palette.setColor(QPalette::PlaceholderText, Palette::color(PaletteRole::Muted));
    palette.setColor(QPalette::Highlight, Palette::color(PaletteRole::AccentSoft));
    palette.setColor(QPalette::HighlightedText, Palette::color(PaletteRole::Ink));
    m_field->setPalette(palette);
    if (auto *line = qobject_cast<QLineEdit *>(m_field)) {
        line->setFrame(false);
        line->setTextMargins(0, 0, 0, 0);
    } else if (auto *frame = qobject_cast<QFrame *>(m_field)) {
        frame->setFrameShape(QFrame::NoFrame);
        // Scroll-area editors paint through their viewport, so it needs the transparent palette as
        // well.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(m_field)) {
            area->viewport()->setAutoFillBackground(false);
            area->viewport()->setPalette(palette);
        }
    }
    m_field->setAutoFillBackground(false);
}

bool FieldChrome::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    // The event is never consumed; the field still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void FieldChrome::setFocused(bool focused) {
    if (focused == m_focused)
        return;
    m_focused = focused;
    // Stopping the running animation lets the new one start from the current strength: focus lost
    // at 0.6 eases from 0.6 down to 0.
    if (m_animation)
        m_animation->stop();
    m_animation = animate(this, m_outlineStrength, focused ? 1.0 : 0.0, Motion::easeOut(250), [this](qreal value) {
        m_outlineStrength = value;
        update();
    });
}

void FieldChrome::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PaletteRole::Surface));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mixed(Palette::color(PaletteRole::ControlEdge), Palette::color(PaletteRole::Muted),
                              m_outlineStrength),
                        1));
    // Inset by half a pixel so the 1-px pen lies inside the filled shape instead of straddling its
    // edge.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace Vemra
