/*
 * Four small painted widgets and the RollingNumber helper that two of them share. PillBadge
 * measures and draws its text in one shared font and cuts it with "…" when held narrower than its
 * size hint. MetricBar and RankDelta keep the outgoing and incoming texts in a RollingNumber and
 * drive its progress, and MetricBar its fill, from an animation whose callback repaints.
 * StorefrontLabel draws an optional flag and then the code. Each of the four widgets uses a fixed
 * size policy, so layouts give it its sizeHint, and repaints when Appearance reports a scheme
 * change.
 */
#include "Vemra/Views/Components/Badges.h"

#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/PlainText.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Platform/Text.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vemra {

namespace {

// Built once on first use and shared by sizeHint, shownText and paintEvent, so the text is
// measured in the same font it is drawn in.
const QFont &pillFont() {
    static const QFont font = TypeScale::inter(11, QFont::DemiBold);
    return font;
}

// The widget is the connection's context, so the connection ends when the widget is destroyed;
// qOverload<> picks the update() overload that takes no arguments.
void repaintOnSchemeChange(QWidget *widget) {
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget, qOverload<>(&QWidget::update));
}

QString emDash() {
    return QStringLiteral("\u2014");
}

} // namespace

// --- PillBadge -----------------------------------------------------------

PillBadge::PillBadge(const QString &text, Tone tone, QWidget *parent) : QWidget(parent), m_text(text), m_tone(tone) {
    // A fixed policy makes layouts use sizeHint; a narrower width comes only from a size limit set
    // by the caller, and shownText handles that case.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    repaintOnSchemeChange(this);
}

void PillBadge::setText(const QString &text) {
    m_text = text;
    setAccessibleName(text);
    // The width may still change once the new size hint reaches the layout; resizeEvent then
    // checks the tooltip again.
    updateElidedToolTip();
    updateGeometry();
    update();
}

void PillBadge::setTone(Tone tone) {
    m_tone = tone;
    update();
}

// Every Tone has a case; the return after the switch only covers a value cast from outside the
// enum.
PaletteRole PillBadge::color(Tone tone) {
    switch (tone) {
    case Tone::neutral: return PaletteRole::Muted;
    case Tone::accent: return PaletteRole::AccentSoft;
    case Tone::success: return PaletteRole::Success;
    case Tone::warning: return PaletteRole::Warning;
    case Tone::danger: return PaletteRole::Danger;
    }
    return PaletteRole::Muted;
}

PaletteRole PillBadge::textColor(Tone tone) {
    // Only the light accent fill takes dark Ink text; the saturated fills take Surface.
    return tone == Tone::accent ? PaletteRole::Ink : PaletteRole::Surface;
}

QSize PillBadge::sizeHint() const {
    const QFontMetrics metrics(pillFont());
    // The padding is 8 px on each side and 4 px above and below. For example, text advancing 40 px
    // in a font 14 px high gives 56 × 22.
    return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 8};
}

void PillBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    // Half the height as the radius makes both ends fully round.
    const qreal radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(color(m_tone)));
    painter.drawRoundedRect(shape, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Palette::color(PaletteRole::Border), 0.8), 1));
    // The half-pixel inset puts the 1-px stroke on pixel centres just inside the edge, and the
    // radius shrinks by the same amount to follow the fill's curve.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setFont(pillFont());
    painter.setPen(Palette::color(textColor(m_tone)));
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

QString PillBadge::shownText() const {
    if (width() >= sizeHint().width())
        return m_text;   // room for all of it (elidedText may cut a text that just fits)
    // Subtracting the 16 px of padding leaves the width for the text, never below 0. A 40-px-wide
    // pill leaves 24 px before "…".
    return QFontMetrics(pillFont()).elidedText(m_text, Qt::ElideRight, std::max(0, width() - 16));
}

void PillBadge::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width can cut the text or make room for all of it, so the tooltip is checked after
    // every resize.
    updateElidedToolTip();
}

void PillBadge::updateElidedToolTip() {
    // A cut text shows whole as the tooltip; a help text of the caller's stays otherwise.
    const bool elided = shownText() != m_text;
    // m_elidedToolTip records whether the current tooltip was set here, so only that tooltip is
    // cleared when the text fits again.
    if (elided)
        setToolTip(PlainText::toolTip(m_text));
    else if (m_elidedToolTip)
        setToolTip(QString());
    m_elidedToolTip = elided;
}

// --- RollingNumber -------------------------------------------------------

void RollingNumber::paint(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QColor &currentColor,
                          const QColor &previousColor) const {
    // The texts travel 0.6 of the rect's height. With a 20-px rect at progress 0.5, the previous
    // text is drawn 6 px up at half opacity and the current one 6 px down at half opacity. The
    // current text rises into place while the previous one rises out. Opacity is multiplied into
    // the painter's, and save/restore hands the painter back unchanged.
    const qreal travel = rect.height() * 0.6;
    const auto draw = [&](const QString &text, const QColor &color, qreal opacity, qreal offset) {
        if (opacity <= 0 || text.isEmpty())
            return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.setPen(color);
        painter.drawText(rect.translated(0, offset), int(alignment), text);
        painter.restore();
    };
    // At progress 1 only the current text is drawn. An empty text or zero opacity draws nothing,
    // so an empty current text (the spinner case) leaves the area blank.
    if (progress < 1)
        draw(previous, previousColor, 1 - progress, -travel * progress);
    draw(current, currentColor, progress, travel * (1 - progress));
}

// --- MetricBar -----------------------------------------------------------

namespace {
// The number column is 30 px wide, followed by a 4-px gap and a 4-px-high bar; the spinner is 12
// px square.
constexpr qreal numberWidth = 30;
constexpr qreal barSpacing = 4;
constexpr qreal barHeight = 4;
constexpr qreal spinnerSide = 12;
} // namespace

MetricBar::MetricBar(std::optional<int> value, PaletteRole tint, qreal barWidth, bool isLoading, QWidget *parent)
    : QWidget(parent), m_value(value), m_tint(tint), m_barWidth(barWidth), m_loading(isLoading) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TypeScale::numeric());
    // The starting value is shown without animation: the fill is set directly, and progress keeps
    // its default of 1, so only the current text is drawn.
    m_fill = targetFraction(value);
    m_number.current = numberText();
    // update_ sets the same label, so the two places must stay in step.
    setAccessibleName(value ? tr("%1 of 100").arg(*value) : tr("Not estimated yet"));
    updateSpinner();
    repaintOnSchemeChange(this);
}

qreal MetricBar::targetFraction(std::optional<int> value) {
    // Out-of-range scores are pinned to the ends: 130 fills 1.0 and −5 fills 0. No value fills
    // nothing.
    return value ? std::clamp(*value, 0, 100) / 100.0 : 0.0;
}

QString MetricBar::numberText() const {
    if (m_value)
        return QString::number(*m_value);
    // Loading without a value gives an empty text, so the number area is left to the spinner (see
    // showsSpinner).
    return m_loading ? QString() : emDash();
}

void MetricBar::setValue(std::optional<int> value) {
    // Equal optionals (both empty, or the same number) return early, so a running roll or fill is
    // not restarted.
    if (value == m_value)
        return;
    m_value = value;
    update_();
}

void MetricBar::update_() {
    setAccessibleName(m_value ? tr("%1 of 100").arg(*m_value) : tr("Not estimated yet"));
    const Motion motion = standardMotion();
    // The running animation is stopped first, and fromFill records the fill where it stopped, so a
    // change during a fill continues from the drawn position instead of jumping.
    if (m_fillAnimation)
        m_fillAnimation->stop();
    const qreal fromFill = m_fill;
    const qreal toFill = targetFraction(m_value);
    m_number.previous = m_number.current;
    m_number.current = numberText();
    const bool rolls = m_number.previous != m_number.current;
    m_number.progress = rolls ? 0.0 : 1.0;
    // The fill moves linearly in t between the captured ends. From 0.2 to 0.8, t = 0.5 draws 0.5.
    // Progress is kept within 0...1 whatever t the animation delivers.
    m_fillAnimation = animate(this, 0.0, 1.0, motion, [this, fromFill, toFill, rolls](qreal t) {
        m_fill = fromFill + (toFill - fromFill) * t;
        if (rolls)
            m_number.progress = std::clamp(t, 0.0, 1.0);
        update();
    });
    // m_loading never changes after construction, so setting the value back to empty on a loading
    // bar brings the spinner back.
    updateSpinner();
    update();
}

void MetricBar::updateSpinner() {
    // DeleteWhenStopped deletes the animation once stopped, and the QPointer then reads null, so a
    // later call can start a new spinner. A loop count of −1 turns it forever, one full turn every
    // 900 ms.
    if (showsSpinner() && !m_spinner) {
        auto *spin = new QVariantAnimation(this);
        spin->setStartValue(0.0);
        spin->setEndValue(360.0);
        spin->setDuration(900);
        spin->setLoopCount(-1);
        connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
            m_spinnerAngle = angle.toReal();
            update();
        });
        spin->start(QAbstractAnimation::DeleteWhenStopped);
        m_spinner = spin;
    } else if (!showsSpinner() && m_spinner) {
        m_spinner->stop();
    }
}

QSize MetricBar::sizeHint() const {
    const QFontMetrics metrics(font());
    // The width is 30 + 4 + barWidth rounded up, so a barWidth of 60.5 gives 95. The height is at
    // least the spinner's 12 px.
    return {int(std::ceil(numberWidth + barSpacing + m_barWidth)), std::max(metrics.height(), int(spinnerSide))};
}

void MetricBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF numberArea(0, 0, numberWidth, height());
    // The 10-px spinner is centred 6 px from the number area's right edge, where the right-aligned
    // digits would end.
    if (showsSpinner()) {
        QRectF spinner(0, 0, spinnerSide - 2, spinnerSide - 2);
        spinner.moveCenter(QPointF(numberWidth - spinnerSide / 2, height() / 2.0));
        paintSpinner(painter, spinner, m_spinnerAngle);
    }
    painter.setFont(font());
    const QColor numberColor = Palette::color(m_value ? PaletteRole::Ink : PaletteRole::Muted);
    painter.save();
    // The clip keeps the rolling text, which is drawn above and below its place, out of the bar.
    // The outgoing text is drawn in Ink even when the incoming one is a Muted "—".
    painter.setClipRect(numberArea);
    m_number.paint(painter, numberArea, Qt::AlignRight | Qt::AlignVCenter, numberColor, Palette::color(PaletteRole::Ink));
    painter.restore();

    const QRectF track(numberWidth + barSpacing, (height() - barHeight) / 2.0, m_barWidth, barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Palette::color(PaletteRole::Muted), 0.25));
    painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    // The fill shares the track's origin and radius, and m_fill is clamped again so a stray
    // fraction never draws past the track.
    if (m_fill > 0) {
        QRectF fill = track;
        fill.setWidth(m_barWidth * std::clamp(m_fill, 0.0, 1.0));
        painter.setBrush(Palette::color(m_tint));
        painter.drawRoundedRect(fill, barHeight / 2, barHeight / 2);
    }
}

// --- RankDelta -----------------------------------------------------------

namespace {
constexpr qreal deltaSymbolPoints = 8;
constexpr qreal deltaSpacing = 2;
} // namespace

// The starting delta is shown without animation; progress keeps its default of 1.
RankDelta::RankDelta(std::optional<qint64> delta, QWidget *parent) : QWidget(parent), m_delta(delta) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TypeScale::numeric());
    m_number.current = numberText(delta);
    setAccessibleName(accessibleLabel(delta));
    repaintOnSchemeChange(this);
}

void RankDelta::setDelta(std::optional<qint64> delta) {
    if (delta == m_delta)
        return;
    m_delta = delta;
    setAccessibleName(accessibleLabel(delta));
    m_number.previous = m_number.current;
    m_number.current = numberText(delta);
    // A roll starts only when the text changes. Going from 3 to −3 keeps the text "3", so only the
    // symbol and colour switch.
    if (m_number.previous != m_number.current) {
        if (m_animation)
            m_animation->stop();
        m_number.progress = 0;
        m_animation = animate(this, 0.0, 1.0, standardMotion(), [this](qreal t) {
            m_number.progress = std::clamp(t, 0.0, 1.0);
            update();
        });
    }
    // The width depends on both the current and previous texts, so the layout is told the hint may
    // have changed.
    updateGeometry();
    update();
}

QString RankDelta::symbolName(std::optional<qint64> delta) {
    if (!delta || *delta == 0)
        return QStringLiteral("minus");
    return *delta > 0 ? QStringLiteral("arrowtriangle.up.fill") : QStringLiteral("arrowtriangle.down.fill");
}

// The magnitude is taken in unsigned arithmetic: for −5, 0 − quint64(−5) wraps to 5. No value
// reads "0".
QString RankDelta::numberText(std::optional<qint64> delta) {
    if (!delta)
        return QStringLiteral("0");
    // The magnitude, also of the smallest 64-bit value.
    return QString::number(*delta < 0 ? quint64(0) - quint64(*delta) : quint64(*delta));
}

PaletteRole RankDelta::color(std::optional<qint64> delta) {
    if (!delta || *delta == 0)
        return PaletteRole::Muted;
    return *delta > 0 ? PaletteRole::Success : PaletteRole::Warning;
}

QString RankDelta::accessibleLabel(std::optional<qint64> delta) {
    if (!delta || *delta == 0)
        return tr("Unchanged");
    // The noun follows the magnitude: one place either way is the singular.
    const QString places =
        numberText(delta) + u' ' + Platform::Text::plural(*delta == -1 ? 1 : *delta, tr("place"), tr("places"));
    return *delta > 0 ? tr("Up %1").arg(places) : tr("Down %1").arg(places);
}

QSize RankDelta::sizeHint() const {
    const QFontMetrics metrics(font());
    // The wider of the two texts is used so the outgoing one is not clipped during the roll.
    // previous is kept after the roll ends, so the width stays at the wider of the last two texts
    // until the next change.
    const int width = std::max(metrics.horizontalAdvance(m_number.current), metrics.horizontalAdvance(m_number.previous));
    return {Symbols::pixelSize(deltaSymbolPoints) + int(deltaSpacing) + width, metrics.height()};
}

void RankDelta::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Palette::color(RankDelta::color(m_delta));
    const int side = Symbols::pixelSize(deltaSymbolPoints);
    QRectF symbol(0, 0, side, side);
    // The symbol occupies a square at the left edge, centred vertically.
    symbol.moveCenter(QPointF(side / 2.0, height() / 2.0));
    Symbols::paint(painter, symbol, symbolName(m_delta), color, SymbolWeight::bold);
    painter.setFont(font());
    const QRectF number(side + deltaSpacing, 0, width() - side - deltaSpacing, height());
    painter.setClipRect(number);
    // Both texts use the new delta's colour, so an outgoing number changes colour as it leaves.
    m_number.paint(painter, number, Qt::AlignLeft | Qt::AlignVCenter, color, color);
}

// --- StorefrontLabel -----------------------------------------------------

StorefrontLabel::StorefrontLabel(const QString &flag, const QString &code, std::optional<QString> name, QWidget *parent)
    : QWidget(parent), m_flag(flag), m_code(code) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A given name is used as it is, even an empty one; only a missing name falls back to the
    // upper-cased code.
    const QString label = name.value_or(code.toUpper());
    setToolTip(label);
    setAccessibleName(label);
    repaintOnSchemeChange(this);
}

bool StorefrontLabel::showsFlag() const {
    return !m_flag.isEmpty() && StorefrontText::canDrawFlags();
}

int StorefrontLabel::flagWidth() const {
    // The 4 px after the flag's advance is the gap before the code. When the flag is not shown the
    // width is 0, so the code starts at x = 0.
    return showsFlag() ? QFontMetrics(TypeScale::callout()).horizontalAdvance(m_flag) + 4 : 0;
}

QSize StorefrontLabel::sizeHint() const {
    const QFontMetrics flagMetrics(TypeScale::callout());
    const QFontMetrics codeMetrics(TypeScale::caption());
    return {flagWidth() + codeMetrics.horizontalAdvance(displayedCode()),
            std::max(flagMetrics.height(), codeMetrics.height())};
}

void StorefrontLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int flag = flagWidth();
    if (showsFlag()) {
        painter.setFont(TypeScale::callout());
        painter.setPen(palette().color(QPalette::WindowText));
        // The flag's box excludes the 4-px gap that flagWidth added.
        painter.drawText(QRect(0, 0, flag - 4, height()), Qt::AlignLeft | Qt::AlignVCenter, m_flag);
    }
    painter.setFont(TypeScale::caption());
    painter.setPen(Palette::color(PaletteRole::Muted));
    painter.drawText(QRect(flag, 0, width() - flag, height()), Qt::AlignLeft | Qt::AlignVCenter, displayedCode());
}

} // namespace Vemra
