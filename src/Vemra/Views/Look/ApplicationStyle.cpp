/*
 * A QProxyStyle over the desktop's style that redraws menus, closed non-editable combo boxes and
 * scroll bars in the application's palette roles, and adjusts the metrics to match. The width of a
 * menu entry is worked out by menuItemSize from the same columns and gaps that paintMenuItem later
 * steps over, so a change to any gap must go into both. Scroll bars lose their arrow buttons:
 * subControlRect lays the groove, thumb and pages along the bar inside an inset, and
 * drawComplexControl paints only a thin rounded thumb within the slider rect. Everything else
 * falls through to the base style.
 */
#include "Vemra/Views/Look/ApplicationStyle.h"

#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOption>

#include <algorithm>

namespace Vemra {

namespace {

// A menu entry, left to right: padding, the check column (menus with
// checkable entries), the icon column (menus with icons), the text, the
// shortcut, the submenu chevron, padding.
constexpr int entryPadding = 8;
// Added above and below the text of each entry, and around a plain separator's line.
constexpr int entryVerticalPadding = 4;
constexpr int checkGap = 8;
constexpr int iconGap = 4;
constexpr int shortcutGap = 24;
constexpr int chevronSide = 10;
constexpr int chevronGap = 8;
constexpr int highlightRadius = 5;
// Returned for both the horizontal and the vertical menu margin.
constexpr int menuMargin = 4;
// The thumb keeps this far from both ends of its bar.
constexpr int thumbEndInset = 2;
// Returned for PM_ScrollBarSliderMin and used when subControlRect clamps the thumb.
constexpr int thumbMinimumLength = 28;
// The keyboard focus ring uses this radius less 2, so it stays concentric inside the edge.
constexpr qreal comboRadius = 6;

QColor colour(PaletteRole role) { return Palette::color(role); }

bool reservesCheckColumn(const QStyleOptionMenuItem &item) {
    // The column is reserved for every entry once the menu has any checkable entry, so all the
    // labels line up.
    return item.menuHasCheckableItems || item.checkType != QStyleOptionMenuItem::NotCheckable;
}

// A menu gives the icon column the width of its widest icon (none without
// icons); a combo box's list always names a width, so only its icons count.
bool reservesIconColumn(const QStyleOptionMenuItem &item, const QWidget *widget) {
    return item.maxIconWidth > 0 && (qobject_cast<const QMenu *>(widget) || !item.icon.isNull());
}

// The text of an entry and its shortcut (after the tab).
std::pair<QString, QString> splitShortcut(const QString &text) {
    // For example, "Save\tCtrl+S" gives "Save" and "Ctrl+S"; text without a tab gives an empty
    // shortcut.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {text, QString()};
    return {text.left(tab), text.mid(tab + 1)};
}

// The panel is filled while the frame is only outlined. With antialiasing off and the rect shrunk
// by one, the 1-pixel pen falls on the rect's last row and column.
void paintMenuPanel(QPainter &painter, const QRect &rect, bool fill) {
    painter.save();
    if (fill)
        painter.fillRect(rect, colour(PaletteRole::Surface));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour(PaletteRole::ControlEdge), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void paintMenuItem(const QStyle &style, const QStyleOptionMenuItem &item, QPainter &painter, const QWidget *widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole entry is filled first, so the corners outside the rounded highlight show the
    // surface colour.
    painter.fillRect(item.rect, colour(PaletteRole::Surface));
    const QRect rect = item.rect;
    if (item.menuItemType == QStyleOptionMenuItem::EmptyArea) {
        painter.restore();
        return;
    }
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        // A separator without text is a 1-pixel line at its middle, inset by the padding; one with
        // text becomes a muted heading.
        if (item.text.isEmpty()) {
            painter.fillRect(QRect(rect.left() + entryPadding, rect.center().y(), rect.width() - 2 * entryPadding, 1),
                             colour(PaletteRole::Border));
        } else {
            painter.setFont(item.font);
            painter.setPen(colour(PaletteRole::Muted));
            painter.drawText(rect.adjusted(entryPadding, 0, -entryPadding, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, item.text);
        }
        painter.restore();
        return;
    }

    const bool enabled = item.state & QStyle::State_Enabled;
    // A disabled entry never shows the highlight, even when it is selected.
    const bool highlighted = enabled && (item.state & QStyle::State_Selected);
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(PaletteRole::ButtonPrimaryFill));
        painter.drawRoundedRect(QRectF(rect), highlightRadius, highlightRadius);
    }
    const QColor text = colour(highlighted ? PaletteRole::ButtonPrimaryLabel
                               : enabled   ? PaletteRole::Ink
                                           : PaletteRole::Muted);
    const QColor secondary = colour(highlighted ? PaletteRole::ButtonPrimaryLabel : PaletteRole::Muted);
    const qreal middle = rect.top() + rect.height() / 2.0;

    // x walks the columns from left to right. A reserved column is stepped over even when this
    // entry has nothing in it, so the labels stay aligned.
    int x = rect.left() + entryPadding;
    if (reservesCheckColumn(item)) {
        if (item.checked)
            Symbols::paint(painter,
                           QRectF(x, middle - ApplicationStyle::checkSide / 2.0, ApplicationStyle::checkSide,
                                  ApplicationStyle::checkSide),
                           QStringLiteral("checkmark"), text, SymbolWeight::bold);
        x += ApplicationStyle::checkSide + checkGap;
    }
    if (reservesIconColumn(item, widget)) {
        if (!item.icon.isNull()) {
            // The icon is drawn at the small icon size, centred in a column as wide as the menu's
            // widest icon.
            const int side = style.pixelMetric(QStyle::PM_SmallIconSize, &item, widget);
            const QPixmap icon = item.icon.pixmap(QSize(side, side), painter.device()->devicePixelRatioF(),
                                                  enabled ? QIcon::Normal : QIcon::Disabled);
            // The pixmap is made at the device's pixel ratio, so its logical size comes from
            // deviceIndependentSize.
            const QSize shown = icon.deviceIndependentSize().toSize();
            painter.drawPixmap(x + (item.maxIconWidth - shown.width()) / 2, qRound(middle - shown.height() / 2.0), icon);
        }
        x += item.maxIconWidth + iconGap;
    }

    // QRect::right() is the last pixel and not one past it, hence the +1.
    int right = rect.right() + 1 - entryPadding;
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        Symbols::paint(painter, QRectF(right - chevronSide, middle - chevronSide / 2.0, chevronSide, chevronSide),
                       QStringLiteral("chevron.right"), secondary, SymbolWeight::semibold);
        right -= chevronSide + chevronGap;
    }
    const auto [label, shortcut] = splitShortcut(item.text);
    painter.setFont(item.font);
    // The shortcut is right-aligned in the remaining span, and then right moves left past its
    // width plus the gap, so the label cannot run under it.
    if (!shortcut.isEmpty()) {
        painter.setPen(secondary);
        painter.drawText(QRect(x, rect.top(), std::max(0, right - x), rect.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);
        right -= QFontMetrics(item.font).horizontalAdvance(shortcut) + shortcutGap;
    }
    // "&&" is one "&" either way; a single "&" marks the Alt shortcut.
    const int mnemonic = style.styleHint(QStyle::SH_UnderlineShortcut, &item, widget) ? Qt::TextShowMnemonic
                                                                                      : Qt::TextHideMnemonic;
    painter.setPen(text);
    // The width is floored at 0 for an entry narrower than its columns.
    painter.drawText(QRect(x, rect.top(), std::max(0, right - x), rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic, label);
    painter.restore();
}

QSize menuItemSize(const QStyleOptionMenuItem &item, const QSize &contents, const QWidget *widget) {
    const QFontMetrics metrics(item.font);
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        // A plain separator is 4 + 1 + 4 = 9 pixels tall and as wide as it is offered.
        if (item.text.isEmpty())
            return {contents.width(), 2 * entryVerticalPadding + 1};
        return {metrics.horizontalAdvance(item.text) + 2 * entryPadding, metrics.height() + 2 * entryVerticalPadding};
    }
    const auto [label, shortcut] = splitShortcut(item.text);
    // A menu measures the text before it asks. A combo box's list passes the
    // rect its view offers instead (as tall as the view may be): only its
    // icon counts there.
    const QSize measured = qobject_cast<const QMenu *>(widget)
                               ? contents
                               : QSize(0, item.icon.isNull() ? 0 : std::min(item.maxIconWidth, metrics.height()));
    // The label is measured with mnemonics shown, so a single "&" adds no width. For example, a
    // 60-pixel label with no check, icon, shortcut or submenu gives 60 + 16 = 76; a submenu
    // chevron makes it 94.
    int width = std::max(measured.width(),
                         metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, label).width());
    width += 2 * entryPadding;
    if (reservesCheckColumn(item))
        width += ApplicationStyle::checkSide + checkGap;
    if (reservesIconColumn(item, widget))
        width += item.maxIconWidth + iconGap;
    if (!shortcut.isEmpty())
        width += shortcutGap;   // the menu adds the shortcut's own width
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        width += chevronSide + chevronGap;
    // An entry is never shorter than the check mark, whatever its font.
    const int height = std::max({metrics.height(), measured.height(), int(ApplicationStyle::checkSide)});
    return {width, height + 2 * entryVerticalPadding};
}

// A closed combo box as the application's secondary buttons are drawn: a
// Surface fill inside a ControlEdge edge, rounded, a ring inside it for the
// keyboard's focus, and a chevron where the list opens.
void paintComboBox(const QStyle &style, const QStyleOptionComboBox &combo, QPainter &painter, const QWidget *widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled box is drawn at half opacity.
    if (!(combo.state & QStyle::State_Enabled))
        painter.setOpacity(painter.opacity() * 0.5);
    // The half-pixel inset puts the 1-pixel pen on whole pixels.
    const QRectF shape = QRectF(combo.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colour(PaletteRole::Surface);
    // While the list is open or the box is pressed, the fill moves a quarter of the way toward the
    // edge colour.
    if (combo.state & (QStyle::State_On | QStyle::State_Sunken))
        fill = mixed(fill, colour(PaletteRole::ControlEdge), 0.25);
    painter.setBrush(fill);
    painter.setPen(QPen(colour(PaletteRole::ControlEdge), 1));
    painter.drawRoundedRect(shape, comboRadius, comboRadius);
    // The ring shows only when the focus came from the keyboard, not from a click.
    if ((combo.state & QStyle::State_HasFocus) && (combo.state & QStyle::State_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        QColor ring = colour(PaletteRole::Ink);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1.5));
        painter.drawRoundedRect(shape.adjusted(2, 2, -2, -2), comboRadius - 2, comboRadius - 2);
    }
    // The chevron is centred in the arrow area the style reports.
    const QRectF arrow = style.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, widget);
    const QPointF middle = arrow.center();
    // The three points make a V 7 pixels wide and 3.5 tall around the centre: (−3.5, −1.75), (0,
    // +1.75), (+3.5, −1.75).
    const qreal half = 3.5;
    QPainterPath chevron;
    chevron.moveTo(middle.x() - half, middle.y() - half / 2);
    chevron.lineTo(middle.x(), middle.y() + half / 2);
    chevron.lineTo(middle.x() + half, middle.y() - half / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour(PaletteRole::Muted), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.restore();
}

// The thumb spans the full length of the slider rect and is thumbThickness thick across it,
// centred. For example, a vertical slider 12 wide with a thickness of 6 starts 3 pixels in.
QRectF thumbRect(const QRect &slider, Qt::Orientation orientation) {
    const int thickness = ApplicationStyle::thumbThickness;
    if (orientation == Qt::Horizontal)
        return QRectF(slider.left(), slider.top() + (slider.height() - thickness) / 2.0, slider.width(), thickness);
    return QRectF(slider.left() + (slider.width() - thickness) / 2.0, slider.top(), thickness, slider.height());
}

} // namespace

ApplicationStyle::ApplicationStyle() = default;

void ApplicationStyle::polish(QWidget *widget) {
    // The base style's polish runs first, so only these two additions differ from it.
    QProxyStyle::polish(widget);
    // A menu is a window of its own and takes no font from the widget it opens from.
    if (auto *menu = qobject_cast<QMenu *>(widget); menu && !menu->testAttribute(Qt::WA_SetFont))
        menu->setFont(TypeScale::body());
    // Hover tracking is what sets State_MouseOver, which lets the thumb darken under the pointer.
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const {
    switch (element) {
    case PE_PanelMenu:
        paintMenuPanel(*painter, option->rect, true);
        return;
    case PE_FrameMenu:
        paintMenuPanel(*painter, option->rect, false);
        return;
    case PE_PanelScrollAreaCorner:
        return;   // what is behind shows, as it does under the bars
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const {
    switch (element) {
    case CE_MenuItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            // proxy() is passed so metrics come from the outermost style in use.
            paintMenuItem(*proxy(), *item, *painter, widget);
            return;
        }
        // An option of the wrong type falls through to the base style.
        break;
    case CE_MenuEmptyArea:
        painter->fillRect(option->rect, colour(PaletteRole::Surface));
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const {
    // Editable combo boxes keep the base style's look.
    if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        control == CC_ComboBox && combo && !combo->editable) {
        paintComboBox(*proxy(), *combo, *painter, widget);
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum == bar->minimum)
        return;   // nothing to scroll: no thumb
    // The thumb's rect comes from this style's own subControlRect, through the proxy.
    const QRect slider = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    const bool onThumb = bar->activeSubControls & SC_ScrollBarSlider;
    // The thumb darkens only while the pointer is over it or it is being dragged.
    const bool active = onThumb && (bar->state & (State_MouseOver | State_Sunken));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(bar->state & State_Enabled))
        painter->setOpacity(painter->opacity() * 0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour(active ? PaletteRole::Muted : PaletteRole::ControlEdge));
    const qreal radius = thumbThickness / 2.0;
    painter->drawRoundedRect(thumbRect(slider, bar->orientation), radius, radius);
    painter->restore();
}

QRect ApplicationStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                       SubControl subControl, const QWidget *widget) const {
    if (control == CC_ComboBox && subControl == SC_ComboBoxListBoxPopup) {
        // The list is a menu: its entries take a check column and the menu's
        // padding beside the text the box itself was sized for.
        QRect popup = QProxyStyle::subControlRect(control, option, subControl, widget);
        // The popup is widened by checkSide + 8 + 16, the amount menuItemSize adds to every entry
        // of a list.
        popup.setWidth(popup.width() + checkSide + checkGap + 2 * entryPadding);
        return popup;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect whole = bar->rect;
    // For example, a bar 100 tall gives a length of 96.
    const int length = (horizontal ? whole.width() : whole.height()) - 2 * thumbEndInset;
    // A bar too short for its insets gets an empty rect for every part.
    if (length <= 0)
        return {};
    // No arrow buttons: the groove is the bar less the thumb's inset at both ends.
    int thumbLength = length;
    if (bar->maximum != bar->minimum) {
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // The thumb's share of the length is pageStep / (range + pageStep), computed in 64 bits so
        // the product cannot overflow. For example, a range of 0–300 with a pageStep of 100 and a
        // length of 96 gives 100 × 96 / 400 = 24.
        thumbLength = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        const int minimum = proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        // The floor is capped at the length, so a bar shorter than the minimum thumb still clamps
        // with low ≤ high. In the example, 24 rises to 28.
        thumbLength = std::clamp(thumbLength, std::min(minimum, length), length);
    }
    // This maps the position into the free span. In the example, 150 of 0–300 over 96 − 28 = 68
    // gives 34, plus the inset, 36.
    const int thumbStart = thumbEndInset + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                                   length - thumbLength, bar->upsideDown);
    // This builds a rect along the bar's axis that covers the bar's full thickness across it.
    const auto along = [&](int start, int extent) {
        return horizontal ? QRect(whole.left() + start, whole.top(), extent, whole.height())
                          : QRect(whole.left(), whole.top() + start, whole.width(), extent);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = along(thumbEndInset, length);
        break;
    case SC_ScrollBarSlider:
        result = along(thumbStart, thumbLength);
        break;
    case SC_ScrollBarSubPage:
        result = along(thumbEndInset, thumbStart - thumbEndInset);
        break;
    case SC_ScrollBarAddPage:
        // In the example the add page starts at 36 + 28 = 64 and is 96 + 2 − 64 = 34 long, ending
        // where the groove ends, at 98.
        result = along(thumbStart + thumbLength, length + thumbEndInset - thumbStart - thumbLength);
        break;
    default:   // the arrow buttons, first and last: none
        return {};
    }
    // visualRect mirrors horizontal rects in right-to-left layouts.
    return visualRect(bar->direction, whole, result);
}

int ApplicationStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    switch (metric) {
    // This matches the 1-pixel outline paintMenuPanel draws.
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return menuMargin;
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return thumbMinimumLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize ApplicationStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const {
    // Only menu entries are resized here; every other size comes from the base style.
    if (type == CT_MenuItem)
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
            return menuItemSize(*item, size, widget);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void installApplicationStyle() {
    // A second call does nothing, even if another style was set in between.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Over the desktop's style (QProxyStyle's default base); the application owns it.
    QApplication::setStyle(new ApplicationStyle);
}

} // namespace Vemra
