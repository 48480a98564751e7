#pragma once
// Chooses which of an app's markets a keyword list shows, or all of them: a
// segmented control ("All markets", then one segment per market) for up to
// three markets, a menu for more. The choice belongs to the caller: the
// switcher emits selectionWritten (an absent code for all markets, else the
// market's code as the Storefront spells it) and shows what setSelection()
// says, without correcting a code that is not among its markets.
//
// Segments and items read "<flag> <CODE>" (see StorefrontText). A market in
// `unresearchedCodes` carries a dot and the help "Not researched yet" in the
// segmented form (others: "Researched"); the menu marks nothing. Both forms
// have the help "Which market the table shows and the actions work on".
//
// Object names: "marketSwitcher", "marketSwitcher.segments", "marketSwitcher.menu".
#include "AppStoreClient/Storefront.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;

namespace Vemra {

class SegmentedControl;

class MarketSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int segmentedLimit = 3;

    // One choice, in either form.
    struct Item {
        QString title;
        std::optional<QString> code;   // absent: all markets
        std::optional<QString> help;   // segmented form only
        bool dot = false;              // segmented form only

        friend bool operator==(const Item &, const Item &) = default;
    };

    MarketSwitcher(std::optional<QString> selection, QList<AppStoreClient::Storefront> markets,
                   QSet<QString> unresearchedCodes = {}, QWidget *parent = nullptr);

    std::optional<QString> selection() const { return m_selection; }
    // The caller's change: no selectionWritten.
    void setSelection(const std::optional<QString> &code);
    void setMarkets(QList<AppStoreClient::Storefront> markets, QSet<QString> unresearchedCodes = {});

    bool isMenu() const { return m_markets.size() > segmentedLimit; }
    // The choices of the form in use, in order.
    static QList<Item> items(const QList<AppStoreClient::Storefront> &markets, const QSet<QString> &unresearchedCodes);
    // The control of the form in use (the other one is null).
    SegmentedControl *segmentedControl() const { return m_segments; }
    QComboBox *menu() const { return m_menu; }

signals:
    void selectionWritten(const std::optional<QString> &code);

private:
    void rebuild();
    void showSelection();

    std::optional<QString> m_selection;
    QList<AppStoreClient::Storefront> m_markets;
    QSet<QString> m_unresearched;
    SegmentedControl *m_segments = nullptr;
    QComboBox *m_menu = nullptr;
};

} // namespace Vemra
