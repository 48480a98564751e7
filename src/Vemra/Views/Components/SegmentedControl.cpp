/*
 * Builds a segmented control: a row of SegmentButtons in a rounded track, with a capsule painted
 * behind the selected one that slides between segments. The selection is a QVariant matched
 * against each segment's value. Clicks and arrow keys go through write(), which syncs the buttons,
 * moves the capsule and emits selectionWritten; setSelection() does the same without emitting.
 * Buttons read the capsule's current position to blend their colours, so they change as it slides.
 * The focus ring is a separate widget placed on an ancestor. HoverVisuals lets a container turn
 * hover highlighting off for everything inside it.
 */
#include "Vemra/Views/Components/SegmentedControl.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QAbstractAnimation>
#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace Vemra {

namespace {

// A dynamic property that HoverVisuals looks up along the parent chain.
const char *const hoverProperty = "vemraShowsHoverVisuals";
constexpr int ringMargin = 3;     // the focus ring lies this far outside the track
constexpr int trackInset = 2;
// The buttons and the track's strut share this height, so the track is 22 + 2 × trackInset = 26 px
// tall.
constexpr int buttonHeight = 22;
constexpr int buttonPadding = 10;

const QFont &badgeFont() {
    static const QFont font = TypeScale::numeric(11);
    // Built once on first use and shared by every button.
    return font;
}

// The control's focus ring: a Muted capsule 3 px outside the track. It lies
// over the control as a sibling, so the control itself is only as large as
// its track; it lets the pointer through.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px line on pixel centres, and a radius of half the
        // height makes the ends fully round.
        const QRectF ring = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::color(PaletteRole::Muted), 1));
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
};

} // namespace

bool HoverVisuals::isShown(const QWidget *widget) {
    // The nearest widget that sets the property decides. A container set to false turns hover off
    // below it unless a nearer widget sets true. With none set, hover shows.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(hoverProperty);
        if (value.isValid())
            return value.toBool();
    }
    return true;
}

void HoverVisuals::setShown(QWidget *container, bool shown) {
    container->setProperty(hoverProperty, shown);
    // Only the container repaints here; the buttons read the property again on their next paint.
    container->update();
}

// --- SegmentButton -------------------------------------------------------

SegmentButton::SegmentButton(const SegmentedControl::Segment &segment, QWidget *parent)
    : QAbstractButton(parent), m_segment(segment) {
    // Buttons never take focus: the control holds it and moves the selection with the arrow keys.
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setText(segment.title);
    setToolTip(segment.help.value_or(QString()));
    setAttribute(Qt::WA_Hover);
    QString accessible = segment.title;
    // The badge count is spoken only when positive, matching badgeText(); for example "Ranked, 3".
    if (segment.badge && *segment.badge > 0)
        accessible += QStringLiteral(", ") + QString::number(*segment.badge);
    setAccessibleName(accessible);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentButton::setSelected(bool selected) {
    m_selected = selected;
    // setChecked emits no clicked signal, so syncing the buttons never writes a selection back.
    setChecked(selected);
    update();
}

qreal SegmentButton::capsuleCover() const {
    const auto *control = qobject_cast<const SegmentedControl *>(parentWidget());
    if (!control)
        return m_selected ? 1.0 : 0.0;
    // Returns the share of the button's width the sliding capsule covers, from 0 to 1. Example: a
    // capsule over 30 px of a 60 px button gives 0.5. Outside a SegmentedControl it is 1 or 0, by
    // selection.
    const QRectF capsule = control->selectionCapsule();
    const QRectF overlap = capsule.intersected(QRectF(geometry()));
    return width() > 0 && !overlap.isEmpty() ? std::clamp(overlap.width() / width(), 0.0, 1.0) : 0.0;
}

QColor SegmentButton::titleColor() const {
    // Hover changes Muted to Ink unless a container turned hover visuals off. The result is then
    // mixed with the label colour by how much of the button the capsule covers.
    const bool ink = m_hovering && HoverVisuals::isShown(this);
    return mixed(Palette::color(ink ? PaletteRole::Ink : PaletteRole::Muted),
                           Palette::color(PaletteRole::ButtonPrimaryLabel), capsuleCover());
}

QString SegmentButton::badgeText() const {
    if (!m_segment.badge || *m_segment.badge <= 0)
        return {};
    // The number is formatted in the current locale, so its width can change with the locale (see
    // changeEvent).
    return QLocale().toString(*m_segment.badge);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetrics title(TypeScale::bodyEmphasis());
    int width = title.horizontalAdvance(m_segment.title);
    // Dot: a 4 px gap plus a 4 px dot. Badge: a 4 px gap plus the text plus 8 px of capsule
    // padding. These amounts must stay in step with paintEvent.
    if (m_segment.dot)
        width += 4 + 4;
    if (const QString badge = badgeText(); !badge.isEmpty())
        width += 4 + QFontMetrics(badgeFont()).horizontalAdvance(badge) + 8;
    // Example: a 40 px title with no dot or badge gives 40 + 2 × 10 = 60 by 22.
    return {width + 2 * buttonPadding, buttonHeight};
}

void SegmentButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(TypeScale::bodyEmphasis());
    qreal x = buttonPadding;
    const qreal middle = height() / 2.0;
    painter.setFont(TypeScale::bodyEmphasis());
    painter.setPen(titleColor());
    const int titleWidth = metrics.horizontalAdvance(m_segment.title);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_segment.title);
    x += titleWidth;
    if (m_segment.dot) {
        x += 4;
        painter.setPen(Qt::NoPen);
        // The dot blends the same way as the title, so it stays visible on the capsule.
        painter.setBrush(mixed(Palette::color(PaletteRole::Muted),
                                         Palette::color(PaletteRole::ButtonPrimaryLabel), capsuleCover()));
        painter.drawEllipse(QRectF(x, middle - 2, 4, 4));
        x += 4;
    }
    if (const QString badge = badgeText(); !badge.isEmpty()) {
        x += 4;
        const QFontMetrics badgeMetrics(badgeFont());
        // The badge capsule is 8 px wider than its text and 2 px taller than the badge font, and
        // is centred on the button's middle.
        const QRectF capsule(x, middle - (badgeMetrics.height() + 2) / 2.0, badgeMetrics.horizontalAdvance(badge) + 8,
                             badgeMetrics.height() + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::Border));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(Palette::color(PaletteRole::Ink));
        painter.drawText(capsule, Qt::AlignCenter, badge);
    }
}

void SegmentButton::enterEvent(QEnterEvent *event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SegmentButton::leaveEvent(QEvent *event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SegmentButton::changeEvent(QEvent *event) {
    // A new locale reformats the badge number, so the size hint and the drawing are redone.
    if (event->type() == QEvent::LocaleChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

// --- SegmentedControl ----------------------------------------------------

SegmentedControl::SegmentedControl(const QString &label, const QVariant &selection, const QList<Segment> &segments,
                                   QWidget *parent)
    : QWidget(parent), m_selection(selection) {
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    // The control draws its own focus ring, so the platform's ring is turned off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    m_row->setSpacing(2);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    m_row->addStrut(buttonHeight);   // the track keeps its height without segments
    setSegments(segments);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
        update();
        for (SegmentButton *button : m_buttons)
            button->update();
        if (m_focusRing)
            m_focusRing->update();
    });
}

SegmentedControl::~SegmentedControl() {
    // The ring is a child of an ancestor, not of the control, so it would outlive the control
    // unless deleted here.
    delete m_focusRing;
}

void SegmentedControl::setSegments(const QList<Segment> &segments) {
    // Old buttons are deleted, not reused; each new button's click handler captures its own index.
    for (SegmentButton *button : m_buttons)
        delete button;
    m_buttons.clear();
    m_segments = segments;
    for (int i = 0; i < segments.size(); ++i) {
        auto *button = new SegmentButton(segments[i], this);
        button->setObjectName(QStringLiteral("segment.%1").arg(i));   // "<control>/segment.<i>" for automation
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        m_row->addWidget(button);
        m_buttons << button;
    }
    syncButtons();
    // Activating the layout now gives the buttons their geometry, which the capsule is then placed
    // on.
    m_row->activate();
    // Replacing the segments moves the capsule without animation.
    moveSelectionCapsule(false);
}

void SegmentedControl::setSelection(const QVariant &selection) {
    // Unlike write(), this emits nothing, for a selection set from outside.
    m_selection = selection;
    syncButtons();
    moveSelectionCapsule(true);
}

int SegmentedControl::selectedIndex() const {
    // Matches by QVariant equality. The first equal value wins, and -1 means no segment holds the
    // selection.
    for (int i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].value == m_selection)
            return i;
    return -1;
}

void SegmentedControl::syncButtons() {
    const int selected = selectedIndex();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(i == selected);
}

void SegmentedControl::write(const QVariant &value) {
    m_selection = value;
    syncButtons();
    moveSelectionCapsule(true);
    emit selectionWritten(value);
}

void SegmentedControl::select(int index) {
    // A click records that focus came from the pointer before the ring is synced; arrow keys and
    // focus loss clear this.
    m_pointerFocus = true;
    syncFocusRing();
    write(m_segments[index].value);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_pointerFocus = false;
    syncFocusRing();
    const int current = selectedIndex();
    // With nothing selected, any arrow key picks the first segment. With no segments at all, the
    // unchanged selection is written, so selectionWritten still fires.
    if (current < 0) {
        write(m_segments.isEmpty() ? m_selection : m_segments.first().value);
        return;
    }
    // Up and Down only clear pointer focus; Left and Right stop at the ends without wrapping.
    if (key == Qt::Key_Left && current > 0)
        write(m_segments[current - 1].value);
    else if (key == Qt::Key_Right && current < m_segments.size() - 1)
        write(m_segments[current + 1].value);
}

void SegmentedControl::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    syncFocusRing();
}

void SegmentedControl::focusOutEvent(QFocusEvent *event) {
    m_pointerFocus = false;
    QWidget::focusOutEvent(event);
    syncFocusRing();
}

void SegmentedControl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    moveSelectionCapsule(false);
    syncFocusRing();
}

bool SegmentedControl::event(QEvent *event) {
    // The base class handles the event first, so geometry and visibility are current when the ring
    // is placed.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        syncFocusRing();
        break;
    default:
        break;
    }
    return handled;
}

bool SegmentedControl::eventFilter(QObject *watched, QEvent *event) {
    // An ancestor between the control and the ring's host moved or resized.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_focusRing &&
        m_focusRing->isVisible())
        syncFocusRing();
    return QWidget::eventFilter(watched, event);
}

void SegmentedControl::syncFocusRing() {
    QWidget *parent = parentWidget();
    // The ring is hidden whenever the control has no parent, is hidden, or should not show a ring.
    if (!parent || !isFocusRingVisible() || !isVisible()) {
        if (m_focusRing)
            m_focusRing->hide();
        return;
    }
    // The ring is drawn on the nearest ancestor with room for it all round the
    // control (a container as tight as the control would cut it), but never
    // beyond the window or a scroll area's viewport; the ancestors in between
    // are watched so that the ring follows when they move.
    QWidget *host = parent;
    QRect ring = geometry().adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin);
    // Each step up shifts the ring into the next parent's coordinates. Example: a control at (1,1)
    // in a container exactly its size gives a ring at (-2,-2), which does not fit. The search then
    // moves to the container's parent, adding the container's position.
    while (!host->rect().contains(ring) && !host->isWindow() && host->parentWidget()) {
        const auto *area = qobject_cast<QAbstractScrollArea *>(host->parentWidget());
        if (area && area->viewport() == host)
            break;
        host->installEventFilter(this);
        ring.translate(host->pos());
        host = host->parentWidget();
    }
    // The ring is a child of its host, so a new host needs a new ring widget.
    if (!m_focusRing || m_focusRing->parentWidget() != host) {
        delete m_focusRing;
        m_focusRing = new FocusRing(host);
    }
    m_focusRing->setGeometry(ring);
    m_focusRing->show();
    // Raised so it lies above its siblings, the control included.
    m_focusRing->raise();
}

void SegmentedControl::moveSelectionCapsule(bool animated) {
    const int index = selectedIndex();
    // With no selection the target is empty, which hides the capsule.
    const QRectF target = index >= 0 ? QRectF(m_buttons[index]->geometry()) : QRectF();
    if (m_capsuleAnimation)
        m_capsuleAnimation->stop();
    // The capsule jumps when not animated, or when it appears or vanishes, since an empty
    // rectangle has no position to slide from.
    if (!animated || m_capsule.isEmpty() || target.isEmpty()) {
        m_capsule = target;
        update();
        return;
    }
    const QRectF from = m_capsule;
    // Each edge is interpolated linearly over 250 ms with ease-out. Example: at t 0.5, moving from
    // x 2 to x 62 puts the capsule at x 32.
    m_capsuleAnimation = animate(this, 0.0, 1.0, Motion::easeOut(250), [this, from, target](qreal t) {
        m_capsule = QRectF(from.x() + (target.x() - from.x()) * t, from.y() + (target.y() - from.y()) * t,
                           from.width() + (target.width() - from.width()) * t,
                           from.height() + (target.height() - from.height()) * t);
        update();
    });
}

QSize SegmentedControl::sizeHint() const {
    // The fixed-size layout's total: the buttons, 2 px spacing between them, and the inset all
    // round.
    return m_row->totalSizeHint();
}

void SegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track, outlined so that its edge shows on any background: the control's one edge.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::color(PaletteRole::ControlEdge), 1));
    painter.setBrush(Palette::color(PaletteRole::ControlTrack));
    // A radius of half the track's height gives the track its capsule shape.
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.setPen(Qt::NoPen);

    if (!m_capsule.isEmpty()) {
        const qreal radius = m_capsule.height() / 2;
        // A soft shadow: black at 12 % blurred by 1.5, half a point down.
        for (const auto &[grow, alpha] : {std::pair{1.5, 0.03}, std::pair{1.0, 0.04}, std::pair{0.5, 0.05}}) {
            painter.setBrush(QColor(0, 0, 0, int(255 * alpha)));
            const QRectF shadow = m_capsule.translated(0, 0.5).adjusted(-grow, -grow, grow, grow);
            painter.drawRoundedRect(shadow, radius + grow, radius + grow);
        }
        // The selected segment stands apart from the track by its fill alone.
        painter.setBrush(Palette::color(PaletteRole::ButtonPrimaryFill));
        painter.drawRoundedRect(m_capsule, radius, radius);
    }
}

} // namespace Vemra
