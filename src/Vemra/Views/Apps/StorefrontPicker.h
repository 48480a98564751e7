#pragma once
// The one control for choosing a single App Store storefront: "<label>" and a
// pop-up menu of the preferred storefronts (in the caller's order), a divider,
// then every other storefront of the table in the order of Storefronts::all()
// (by English name). Without preferred storefronts there is no divider and all
// 115 are listed. An entry reads "<flag>  <country in the user's language>"
// (see StorefrontText).
//
// The selection belongs to the caller: choosing an entry emits
// selectionWritten with that storefront; setSelection() shows the entry equal
// to it (code, storefront id and locale) or, when none is, no entry and the
// storefront's own text in grey.
//
// Object names: "storefrontPicker", "storefrontPicker.label", "storefrontPicker.menu".
#include "AppStoreClient/Storefront.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace Vemra {

class StorefrontPicker : public QWidget {
    Q_OBJECT
public:
    StorefrontPicker(AppStoreClient::Storefront selection, const QString &label,
                     QList<AppStoreClient::Storefront> preferred = {}, QWidget *parent = nullptr);

    AppStoreClient::Storefront selection() const { return m_selection; }
    // The caller's change: no selectionWritten.
    void setSelection(const AppStoreClient::Storefront &selection);
    // The research header shows the menu without its label.
    void setLabelHidden(bool hidden);

    // Storefronts::all() without the codes of `preferred`, in table order.
    static QList<AppStoreClient::Storefront> others(const QList<AppStoreClient::Storefront> &preferred);
    // The menu in order: the preferred, a divider (nothing) when there are
    // preferred storefronts, then the others.
    static QList<std::optional<AppStoreClient::Storefront>> entries(const QList<AppStoreClient::Storefront> &preferred);

    QComboBox *menu() const { return m_menu; }
    QLabel *label() const { return m_label; }
    // The storefront of a menu row; nothing for the divider.
    std::optional<AppStoreClient::Storefront> storefrontAt(int row) const;

signals:
    void selectionWritten(const AppStoreClient::Storefront &storefront);

private:
    void rebuild();
    void showSelection();

    AppStoreClient::Storefront m_selection;
    QList<AppStoreClient::Storefront> m_preferred;
    QList<std::optional<AppStoreClient::Storefront>> m_entries;
    QLabel *m_label;
    QComboBox *m_menu;
};

} // namespace Vemra
