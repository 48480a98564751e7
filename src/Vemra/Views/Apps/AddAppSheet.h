#pragma once
// The sheet in which the user finds one of their App Store apps and tracks it:
// "Add app", the search field ("Search the App Store or paste a link"), the
// "Country" picker over every storefront, and a 280-px card with the first of
// four states: searching, a message (an App Store failure or nothing found),
// the hits (one AppResultRow with "Add" each), or the prompt. "Done" (Escape)
// closes it without adding; Return does nothing of its own.
//
// Choosing a hit emits `added` (the stored app, and whether this sheet created
// it) and then closes the sheet. When the app cannot be read or stored the
// failure goes to the runner's report and the sheet stays open with what the
// user typed. The rules live in AddAppModel; the card is an AppSearchResults.
//
// Window-modal: the presenter calls open(). 520 wide, 24 px around, on Base.
// Object names: "addAppSheet", "addApp.title", "addApp.query",
// "addApp.storefront", "addApp.results" (the card), "addApp.searching",
// "addApp.message" (with "addApp.messageSymbol", "addApp.messageText"),
// "addApp.list", "addApp.done".
#include "Vemra/Views/Apps/AddAppModel.h"

#include "Vemra/Views/Apps/AppSearchResults.h"

#include <QDialog>
#include <QList>

class QAbstractButton;
class QLineEdit;

namespace Vemra {

class AppResultRow;
class StorefrontPicker;

class AddAppSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int resultsHeight = 280;

    using Shown = AppSearchResults::Shown;

    explicit AddAppSheet(AppViewServices services, QWidget *parent = nullptr);

    AddAppModel &model() { return *m_model; }
    QLineEdit *queryField() const { return m_query; }
    StorefrontPicker *storefrontPicker() const { return m_picker; }
    QAbstractButton *doneButton() const { return m_done; }

    // What the results card shows now.
    Shown shown() const;
    QString messageSymbol() const;
    QString messageText() const;
    QList<AppResultRow *> resultRows() const;

    // The prompt of the empty field.
    static QString prompt();

signals:
    // The chosen app, stored; `created` when this sheet created it.
    void added(const Vemra::TrackedApp &app, bool created);

private:
    void add(const AppStoreClient::AppSummary &hit);

    AddAppModel *m_model;
    QLineEdit *m_query;
    StorefrontPicker *m_picker;
    AppSearchResults *m_results;
    QAbstractButton *m_done;
};

} // namespace Vemra
