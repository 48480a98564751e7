#pragma once
// The results card of an app picker: on a Card (8 px padding), the first of
// four states of an AppSearchModel: searching (the spinner, with a line under
// it where the picker gives one), a message (an App Store failure or nothing
// found, under "exclamationmark.triangle"), the hits (one row each, made by
// the picker, in a list that scrolls), or the prompt (under the picker's
// symbol). The rows stay while the hits are the same; refreshRows() makes
// them again (for rows that show more than the hit).
//
// What differs between the pickers comes in a Setup: the object names, the
// searching line, the prompt and its symbol, and a fixed size of the states
// (none: the card grows with its place). The list shows its scroll bar only
// when the hits do not fit.
#include "Vemra/Views/Apps/AppSearchModel.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Look/Symbols.h"

#include <QFont>
#include <QList>
#include <QSize>

#include <functional>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace Vemra {

class SymbolImage;
class TextLabel;

class AppSearchResults : public Card {
    Q_OBJECT
public:
    enum class Shown { searching, message, results };

    struct Names {
        QString card, searching, message, messageSymbol, messageText, list;
    };

    struct Setup {
        Names names;
        QString searchingText;          // under the spinner; empty: the spinner alone
        QFont searchingFont;
        int searchingMargins = -1;      // around the searching state; -1: the style's
        QString promptSymbol = QStringLiteral("magnifyingglass");
        SymbolWeight symbolWeight = SymbolWeight::semibold;
        QString prompt;
        QSize statesSize;               // invalid: the card grows with its place
    };

    using MakeRow = std::function<QWidget *(const AppStoreClient::AppSummary &)>;

    AppSearchResults(AppSearchModel &model, Setup setup, MakeRow makeRow, QWidget *parent = nullptr);

    // The search field of a picker: body text, the placeholder also its accessible name.
    static QLineEdit *searchField(const QString &objectName, const QString &placeholder);

    Shown shown() const;
    QString messageSymbol() const;
    QString messageText() const;
    const QList<QWidget *> &rows() const { return m_rows; }
    template <class Row>
    QList<Row *> rowsAs() const {
        QList<Row *> rows;
        for (QWidget *row : m_rows)
            rows.append(static_cast<Row *>(row));
        return rows;
    }

    // Makes the rows of the hits again.
    void refreshRows();

private:
    void render();
    void rebuildRows(bool always);

    AppSearchModel &m_model;
    Setup m_setup;
    MakeRow m_makeRow;
    QStackedWidget *m_states;
    QWidget *m_searching;
    QWidget *m_message;
    SymbolImage *m_messageSymbol;
    TextLabel *m_messageText;
    QWidget *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<QWidget *> m_rows;
    QList<AppStoreClient::AppSummary> m_rowHits;
};

} // namespace Vemra
