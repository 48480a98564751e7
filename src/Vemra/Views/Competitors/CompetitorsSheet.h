#pragma once
// The sheet in which the user picks the competitors of one tracked app (at
// most five): "Competitors & category", the app's category, the picked list
// (each with "Inspect" when the competitor is stored, and "Remove"), the App
// Store search by name in the app's primary market with its 220-px results
// card, then "Cancel" (Escape) and "Save competitors" (Return). Nothing is
// written while the user picks; the rules are CompetitorPickerModel's.
//
// "Inspect" closes the sheet, then calls the opener's inspect action with the
// stored competitor (the competitors tab opens the listing inspector; the
// research tab passes an action that does nothing). "Save competitors" closes
// the sheet when the choice is stored; when the save fails (reported through
// the runner) the sheet stays open with the picks and says so beside its
// buttons.
//
// Window-modal: the opener calls open(). 520 wide, 24 px around, on Base.
// Every showing starts from the stored competitors.
//
// Object names: "competitorsSheet", "competitorsSheet.category",
// "competitorsSheet.picked", "competitorsSheet.noPicks", "competitorsSheet.query",
// "competitorsSheet.results" (the card), "competitorsSheet.loading",
// "competitorsSheet.message" (with ".messageSymbol", ".messageText"),
// "competitorsSheet.list", "competitorsSheet.saveError", "competitorsSheet.cancel",
// "competitorsSheet.save";
// picked rows "pickedRow.<id>" with "inspect" and "remove", result rows
// "resultRow.<id>" with "add".
#include "Vemra/Views/Apps/AppSearchResults.h"
#include "Vemra/Views/Competitors/CompetitorPickerModel.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace Vemra {

class ElidedLabel;

class CompetitorsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int resultsHeight = 220;
    static constexpr int iconSize = 24;

    enum class Shown { loading, message, results };

    CompetitorsSheet(CompetitorViewServices services, PersistentID appID,
                     std::function<void(const CompetitorApp &)> inspectCompetitor, QWidget *parent = nullptr);

    CompetitorPickerModel &model() { return *m_model; }
    QLineEdit *queryField() const { return m_query; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    Shown shown() const;
    QString messageSymbol() const;
    QString messageText() const;

    // The hint of the empty search.
    static QString prompt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildCategory();
    void rebuildPicked();
    QWidget *resultRow(const AppStoreClient::AppSummary &summary);
    void inspect(qint64 adamID);
    void save();
    QWidget *appRow(const AppStoreClient::AppSummary &summary);

    CompetitorPickerModel *m_model;
    std::function<void(const CompetitorApp &)> m_inspect;
    QHBoxLayout *m_category;
    QWidget *m_picked;
    QVBoxLayout *m_pickedLayout;
    QLineEdit *m_query;
    AppSearchResults *m_results;
    QWidget *m_saveError;
    ElidedLabel *m_saveErrorText;
    QAbstractButton *m_cancel;
    QAbstractButton *m_save;
    QList<qint64> m_pickedShown;
};

} // namespace Vemra
