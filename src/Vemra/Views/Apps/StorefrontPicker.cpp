/*
 * Shows one storefront choice as a label and a combo box whose rows match m_entries one to one.
 * rebuild() fills both from the preferred list and the table, and showSelection() maps the held
 * selection back to a row. When the user picks a row, the handler writes the selection and emits
 * selectionWritten. setSelection() takes the caller's value without emitting, so the caller's own
 * writes are never echoed back to it.
 */
#include "Vemra/Views/Apps/StorefrontPicker.h"

#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSet>

namespace Vemra {

using AppStoreClient::Storefront;

StorefrontPicker::StorefrontPicker(Storefront selection, const QString &label, QList<Storefront> preferred,
                                   QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)), m_preferred(std::move(preferred)) {
    setObjectName(QStringLiteral("storefrontPicker"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_label = new TextLabel(label, TypeScale::body(), PaletteRole::Ink, this);
    m_label->setObjectName(QStringLiteral("storefrontPicker.label"));
    m_menu = new QComboBox(this);
    m_menu->setObjectName(QStringLiteral("storefrontPicker.menu"));
    m_menu->setAccessibleName(label);
    m_menu->setFont(TypeScale::body());
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_menu->setMaxVisibleItems(16);
    m_label->setBuddy(m_menu);
    layout->addWidget(m_label);
    layout->addWidget(m_menu);
    layout->addStretch(1);
    // activated fires only for the user's choices, not for setCurrentIndex(), so showSelection()
    // never loops back into this handler. A row without a storefront (the divider) is ignored.
    connect(m_menu, &QComboBox::activated, this, [this](int row) {
        const auto chosen = storefrontAt(row);
        if (!chosen)
            return;
        m_selection = *chosen;
        showSelection();
        emit selectionWritten(*chosen);
    });
    rebuild();
}

QList<Storefront> StorefrontPicker::others(const QList<Storefront> &preferred) {
    QSet<QString> codes;
    // Preferred storefronts are matched by code only, so a preferred one with a different id or
    // locale still hides the table's entry for its code.
    for (const Storefront &storefront : preferred)
        codes.insert(storefront.code());
    QList<Storefront> result;
    for (const Storefront &storefront : AppStoreClient::Storefronts::all())
        if (!codes.contains(storefront.code()))
            result.append(storefront);
    return result;
}

QList<std::optional<Storefront>> StorefrontPicker::entries(const QList<Storefront> &preferred) {
    QList<std::optional<Storefront>> result;
    for (const Storefront &storefront : preferred)
        result.append(storefront);
    // Example: preferred us and gb give row 0 us, row 1 gb, row 2 the divider, then every other
    // table storefront from row 3 on.
    if (!preferred.isEmpty())
        result.append(std::nullopt);
    for (const Storefront &storefront : others(preferred))
        result.append(storefront);
    return result;
}

std::optional<Storefront> StorefrontPicker::storefrontAt(int row) const {
    // Rows out of range, including the -1 of no current item, give nothing, just as the divider
    // does.
    if (row < 0 || row >= m_entries.size())
        return std::nullopt;
    return m_entries[row];
}

void StorefrontPicker::setSelection(const Storefront &selection) {
    // An unchanged selection skips the scan of the rows.
    if (selection == m_selection)
        return;
    m_selection = selection;
    showSelection();
}

void StorefrontPicker::setLabelHidden(bool hidden) { m_label->setVisible(!hidden); }

void StorefrontPicker::rebuild() {
    m_entries = entries(m_preferred);
    m_menu->clear();
    // The separator is inserted at the current row count, so it takes a combo box row of its own
    // and row indices stay equal to m_entries indices, which storefrontAt() relies on.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row])
            m_menu->addItem(StorefrontText::flagAndCountry(*m_entries[row]));
        else
            m_menu->insertSeparator(row);
    }
    showSelection();
}

void StorefrontPicker::showSelection() {
    int shown = -1;
    // The first equal entry wins; equality compares the whole storefront, not just its code.
    for (int row = 0; row < m_entries.size() && shown < 0; ++row)
        if (m_entries[row] == m_selection)
            shown = row;
    // With no matching row the index becomes -1 and the combo box shows its placeholder, here the
    // selection's own flag and country; a selection with an empty code shows no text at all.
    m_menu->setPlaceholderText(shown < 0 && !m_selection.code().isEmpty() ? StorefrontText::flagAndCountry(m_selection)
                                                                          : QString());
    m_menu->setCurrentIndex(shown);
}

} // namespace Vemra
