#pragma once
// The first step of the first-run sheet: the search field ("Search the App
// Store or paste a link", focused when shown) and a card with the first of
// four states: searching, a message (an App Store failure or nothing found),
// the hits (one AppResultRow with "Choose" each), or the hint. Choosing a hit
// hands its listing to `pick`; the step stores nothing.
//
// The search is an AppSearchModel with the add-app sheet's rules: debounced
// 0.3 s on the injectable clock, a superseded search's answer dropped, a pasted
// App Store link or a numeric id looked up by id, any other text searched by
// name (15 listings) in the flow's market. A search by name without hits says
// "Nothing found in <country>." (the country in the user's language); a lookup
// without one says the add-app sheet's sentence.
//
// Object names: "onboarding.appStep", "onboarding.appQuery",
// "onboarding.appResults" (the card), "onboarding.appSearching",
// "onboarding.appMessage" (with "onboarding.appMessageSymbol",
// "onboarding.appMessageText"), "onboarding.appList".
#include "Vemra/Views/Apps/AppSearchResults.h"
#include "Vemra/Views/Onboarding/OnboardingServices.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace Vemra {

class AppResultRow;

class OnboardingAppStep : public QWidget {
    Q_OBJECT
public:
    using Shown = AppSearchResults::Shown;

    OnboardingAppStep(const OnboardingServices &services, AppStoreClient::Storefront market,
                      std::function<void(const AppStoreClient::AppSummary &)> pick, QWidget *parent = nullptr);

    // A new market restarts the search in it.
    void setMarket(const AppStoreClient::Storefront &market);

    QLineEdit *queryField() const { return m_query; }
    AppSearchModel &search() const { return *m_search; }
    Shown shown() const;
    QString messageSymbol() const;
    QString messageText() const;
    QList<AppResultRow *> resultRows() const;

    static QString hint();
    static QString nothingFound(const QString &storefrontCode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppSearchModel *m_search;
    std::function<void(const AppStoreClient::AppSummary &)> m_pick;
    QLineEdit *m_query;
    AppSearchResults *m_results;
};

} // namespace Vemra
