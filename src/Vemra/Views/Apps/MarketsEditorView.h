#pragma once
// The sheet in which the user chooses every market one tracked app is tracked
// in: "Markets" with "<name> is tracked in <n> markets.", "Search countries",
// a list of the 115 markets (a checkbox, flag, country name and code each;
// ticked markets first) that never lets the last ticked market go, then
// "Cancel" (Escape) and "Save markets" (Return).
//
// Saving rewrites the app's market list (the kept markets in their order,
// then the added ones in table order), pauses the app's keywords and deletes
// its suggestions in every removed market, and stores all of it as one unit.
// Then it sends "markets_changed" with the number of markets, queues one
// discovery per added market (in code order; no force, no seed) on the
// discovery service's queue without waiting for it, emits `saved` and closes.
// When the save fails nothing of it is stored: the failure goes to the
// runner's report and the sheet stays open as the user left it.
//
// Window-modal: the presenter calls open(). 420 wide, 24 px around, on Base.
// Object names: "marketsEditor", "marketsEditor.title", "marketsEditor.summary",
// "marketsEditor.search", "marketsEditor.list", "marketsEditor.cancel",
// "marketsEditor.save".
#include "Vemra/Views/Apps/AppViewServices.h"
#include "Vemra/Views/Apps/MarketsEditorModel.h"

#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/TrackedApp.h"

#include <QDialog>
#include <QSet>

#include <functional>

class QAbstractButton;
class QAbstractItemModel;
class QLineEdit;
class QListView;

namespace Vemra {

class MarketListModel;
class TextLabel;

// Hands one added market's discovery request on (app, storefront code; no
// force, no seed) and returns at once.
using DiscoveryQueuer = std::function<void(PersistentID appID, const QString &storefrontCode)>;

class MarketsEditorView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;
    static constexpr int listHeight = 360;

    // The discoveries go to `services.discovery` (none when it is null).
    MarketsEditorView(const TrackedApp &app, AppViewServices services, QWidget *parent = nullptr);
    // The same, with the discoveries handed to `queueDiscovery` instead.
    MarketsEditorView(const TrackedApp &app, AppViewServices services, DiscoveryQueuer queueDiscovery,
                      QWidget *parent = nullptr);

    const QSet<QString> &selected() const { return m_selected; }
    // The checkbox of a market: on adds it, off removes it unless it is the last one.
    void setChecked(const QString &code, bool on);
    bool isLastSelected(const QString &code) const { return MarketsEditorModel::isLastSelected(m_selected, code); }
    QList<AppStoreClient::Storefront> visibleMarkets() const;
    QString summaryText() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *marketList() const { return m_list; }
    QAbstractItemModel *marketModel() const;
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    // The action of "Save markets".
    void save();

signals:
    // The new markets are stored (emitted before the sheet closes).
    void saved(Vemra::PersistentID appID);

private:
    void refresh();

    PersistentID m_appID;
    QString m_appName;
    QStringList m_initialMarkets;
    AppViewServices m_services;
    DiscoveryQueuer m_queueDiscovery;
    QSet<QString> m_selected;
    QString m_query;

    TextLabel *m_summary;
    QLineEdit *m_search;
    QListView *m_list;
    MarketListModel *m_model;
    QAbstractButton *m_cancel;
    QAbstractButton *m_save;
};

} // namespace Vemra
