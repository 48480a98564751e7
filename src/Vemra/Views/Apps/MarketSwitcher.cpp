/*
 * Lets the user choose one of an app's markets, or all of them, and keeps that choice in step with
 * the caller. Three or fewer markets are shown as a SegmentedControl; four or more as a QComboBox.
 * rebuild() creates whichever form the market count needs, and showSelection() points it at
 * m_selection. Both forms report a user's pick the same way: they store the code in m_selection,
 * then emit selectionWritten. setSelection() and setMarkets() only redraw, so the caller's own
 * changes never emit.
 */
#include "Vemra/Views/Apps/MarketSwitcher.h"

#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace Vemra {

namespace {

// An absent code (all markets) becomes an invalid QVariant, so it can be stored as item data next
// to real codes.
QVariant variant(const std::optional<QString> &code) { return code ? QVariant(*code) : QVariant(); }

// Reverses variant(): an invalid or null value reads as all markets, anything else as its string.
// So the "All markets" entry round-trips to std::nullopt.
std::optional<QString> code(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

MarketSwitcher::MarketSwitcher(std::optional<QString> selection, QList<AppStoreClient::Storefront> markets,
                               QSet<QString> unresearchedCodes, QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)), m_markets(std::move(markets)),
      m_unresearched(std::move(unresearchedCodes)) {
    setObjectName(QStringLiteral("marketSwitcher"));
    setToolTip(tr("Which market the table shows and the actions work on"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

QList<MarketSwitcher::Item> MarketSwitcher::items(const QList<AppStoreClient::Storefront> &markets,
                                                  const QSet<QString> &unresearchedCodes) {
    // The form is decided here the same way as in isMenu(). For example, four markets exceed
    // segmentedLimit (3) and give a menu, so no help texts or dots are filled in.
    const bool menu = markets.size() > segmentedLimit;
    QList<Item> items;
    // "All markets" is always the first item. Its help text is set only in the segmented form.
    items.append(Item{tr("All markets"), std::nullopt,
                      menu ? std::nullopt : std::optional<QString>(tr("Every market this app is tracked in")), false});
    for (const AppStoreClient::Storefront &market : markets) {
        Item item{StorefrontText::flagAndCode(market), market.code(), std::nullopt, false};
        if (!menu) {
            const bool unresearched = unresearchedCodes.contains(market.code());
            item.help = unresearched ? tr("Not researched yet") : tr("Researched");
            item.dot = unresearched;
        }
        items.append(item);
    }
    return items;
}

void MarketSwitcher::setMarkets(QList<AppStoreClient::Storefront> markets, QSet<QString> unresearchedCodes) {
    // Equal markets and unresearched codes return before rebuild(), so an unchanged update does
    // not recreate the control.
    if (markets == m_markets && unresearchedCodes == m_unresearched)
        return;
    m_markets = std::move(markets);
    m_unresearched = std::move(unresearchedCodes);
    rebuild();
}

void MarketSwitcher::setSelection(const std::optional<QString> &code) {
    // No signal is emitted here, and showSelection() only sets the control's displayed choice.
    if (code == m_selection)
        return;
    m_selection = code;
    showSelection();
}

void MarketSwitcher::rebuild() {
    // Both controls are deleted, even though only one exists at a time; deleting the null one does
    // nothing. The new form then starts from scratch.
    delete m_segments;
    delete m_menu;
    m_segments = nullptr;
    m_menu = nullptr;
    const QList<Item> choices = items(m_markets, m_unresearched);
    if (isMenu()) {
        m_menu = new QComboBox(this);
        m_menu->setObjectName(QStringLiteral("marketSwitcher.menu"));
        m_menu->setAccessibleName(tr("Market"));
        m_menu->setToolTip(toolTip());
        m_menu->setFont(TypeScale::body());
        m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const Item &item : choices)
            m_menu->addItem(item.title, variant(item.code));
        // QComboBox::activated fires only on user interaction, so setCurrentIndex() in
        // showSelection() does not emit selectionWritten.
        connect(m_menu, &QComboBox::activated, this, [this](int index) {
            const std::optional<QString> chosen = code(m_menu->itemData(index));
            m_selection = chosen;
            emit selectionWritten(chosen);
        });
        layout()->addWidget(m_menu);
    } else {
        QList<SegmentedControl::Segment> segments;
        for (const Item &item : choices)
            segments.append({item.title, variant(item.code), std::nullopt, item.help, item.dot});
        // The segmented control is constructed with the current selection. showSelection() below
        // sets it again in the same way as the menu.
        m_segments = new SegmentedControl(tr("Market"), variant(m_selection), segments, this);
        m_segments->setObjectName(QStringLiteral("marketSwitcher.segments"));
        m_segments->setToolTip(toolTip());
        connect(m_segments, &SegmentedControl::selectionWritten, this, [this](const QVariant &value) {
            const std::optional<QString> chosen = code(value);
            m_selection = chosen;
            emit selectionWritten(chosen);
        });
        layout()->addWidget(m_segments);
    }
    showSelection();
    updateGeometry();
}

void MarketSwitcher::showSelection() {
    if (m_segments)
        m_segments->setSelection(variant(m_selection));
    if (m_menu) {
        // The search stops at the first item whose code matches. If the selection is not among the
        // items, shown stays -1, and setCurrentIndex(-1) leaves the menu with no current item.
        int shown = -1;
        for (int i = 0; i < m_menu->count() && shown < 0; ++i)
            if (code(m_menu->itemData(i)) == m_selection)
                shown = i;
        m_menu->setCurrentIndex(shown);
    }
}

} // namespace Vemra
