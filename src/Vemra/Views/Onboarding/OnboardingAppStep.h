#pragma once
// The first step of the first-run sheet: the search field ("Search the App
// Store or paste a link", focused when shown) and a card with the first of
// four states: searching, a message (an App Store failure or nothing found),
// the hits (one AppResultRow with "Choose" each), or the hint. Choosing a hit
// hands its listing to `pick`; the step stores nothing.
//
// The search is the add-app sheet's (AddAppModel): debounced 0.3 s on the
// injectable clock, a superseded search's answer dropped, a pasted App Store
// link or a numeric id looked up by id, any other text searched by name (15
// listings) in the flow's market. A search without hits says "Nothing found in
// <country>." (the country in the user's language).
//
// Object names: "onboarding.appStep", "onboarding.appQuery",
// "onboarding.appResults" (the card), "onboarding.appSearching",
// "onboarding.appMessage" (with "onboarding.appMessageSymbol",
// "onboarding.appMessageText"), "onboarding.appList".
#include "Vemra/Views/Onboarding/OnboardingServices.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace Vemra {

class AddAppModel;
class AppResultRow;
class SymbolImage;
class TextLabel;

class OnboardingAppStep : public QWidget {
    Q_OBJECT
public:
    enum class Shown { searching, message, results };

    OnboardingAppStep(const OnboardingServices &services, AppStoreClient::Storefront market,
                      std::function<void(const AppStoreClient::AppSummary &)> pick, QWidget *parent = nullptr);

    // A new market restarts the search in it.
    void setMarket(const AppStoreClient::Storefront &market);

    QLineEdit *queryField() const { return m_query; }
    AddAppModel &search() const { return *m_search; }
    Shown shown() const;
    QString messageSymbol() const;
    QString messageText() const;
    const QList<AppResultRow *> &resultRows() const { return m_rows; }

    // The message shown for the search's state: the add-app sheet's, except
    // that a search by name without hits reads "Nothing found in <country>.".
    std::optional<QString> message() const;
    static QString hint();
    static QString nothingFound(const QString &storefrontCode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void rebuildRows();

    AddAppModel *m_search;
    std::function<void(const AppStoreClient::AppSummary &)> m_pick;
    QLineEdit *m_query;
    QStackedWidget *m_states;
    QWidget *m_searching;
    QWidget *m_message;
    SymbolImage *m_messageSymbol;
    TextLabel *m_messageText;
    QWidget *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<AppResultRow *> m_rows;
};

} // namespace Vemra
