/*
 * Builds the app step widget and wires its parts together. The search model gets the add-app
 * search limit and a rule for the empty-result message. The query field feeds the model directly,
 * and the results card renders the model's state, with one row per hit. Each row's button passes
 * its listing to the stored pick callback. Market changes go to the model's storefront, and the
 * state accessors forward to the results card.
 */
#include "Vemra/Views/Onboarding/OnboardingAppStep.h"

#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

OnboardingAppStep::OnboardingAppStep(const OnboardingServices &services, Storefront market,
                                     std::function<void(const AppSummary &)> pick, QWidget *parent)
    : QWidget(parent), m_pick(std::move(pick)) {
    setObjectName(QStringLiteral("onboarding.appStep"));
    const AppViewServices appViews = services.appViews();
    // The lambda chooses the sentence for a search that found nothing. A lookup query gets the
    // add-app sheet's no-app-with-id sentence, and any other query gets nothingFound for the
    // storefront, so both name the storefront the search ran in.
    m_search = new AppSearchModel(appViews.appStore, appViews.clock, std::move(market),
                                  {AddAppModel::searchLimit, true,
                                   [](const AppQuery &query, const Storefront &storefront) {
                                       return query.kind == AppQuery::Kind::lookup
                                                  ? AddAppModel::noAppWithID(storefront.code())
                                                  : nothingFound(storefront.code());
                                   }},
                                  this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_query = AppSearchResults::searchField(QStringLiteral("onboarding.appQuery"),
                                            tr("Search the App Store or paste a link"));
    column->addWidget(new FieldChrome(m_query, this));

    // The six names are given in the order Setup expects them; the card uses them as the object
    // names of its parts.
    AppSearchResults::Setup setup;
    setup.names = {QStringLiteral("onboarding.appResults"), QStringLiteral("onboarding.appSearching"),
                   QStringLiteral("onboarding.appMessage"), QStringLiteral("onboarding.appMessageSymbol"),
                   QStringLiteral("onboarding.appMessageText"), QStringLiteral("onboarding.appList")};
    setup.searchingText = tr("Searching the App Store\u2026");
    setup.searchingFont = TypeScale::body();
    setup.searchingMargins = 16;
    setup.prompt = hint();
    // The row factory runs once per hit. Each row captures its hit by value, so its button hands
    // over exactly that listing. It reaches m_pick through the captured `this`.
    m_results = new AppSearchResults(*m_search, std::move(setup), [this](const AppSummary &hit) {
        return new AppResultRow(hit, tr("Choose"), [this, hit] { m_pick(hit); });
    }, this);
    column->addWidget(m_results, 1);

    // Every edit, including a paste, is passed straight to setQuery. Nothing here delays or
    // filters the text; the model decides when to search.
    connect(m_query, &QLineEdit::textChanged, m_search, &AppSearchModel::setQuery);
}

void OnboardingAppStep::setMarket(const Storefront &market) { m_search->setStorefront(market); }

// Focus is set after the base handling, and on every show, not just the first, so returning to the
// step puts the caret back in the field.
void OnboardingAppStep::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_query->setFocus(Qt::OtherFocusReason);
}

QString OnboardingAppStep::hint() {
    return tr("Type a name like \u2018film camera\u2019, or paste an App Store link.");
}

QString OnboardingAppStep::nothingFound(const QString &storefrontCode) {
    return tr("Nothing found in %1.").arg(AppStoreClient::countryName(storefrontCode));
}

OnboardingAppStep::Shown OnboardingAppStep::shown() const { return m_results->shown(); }

QString OnboardingAppStep::messageSymbol() const { return m_results->messageSymbol(); }

QString OnboardingAppStep::messageText() const { return m_results->messageText(); }

QList<AppResultRow *> OnboardingAppStep::resultRows() const { return m_results->rowsAs<AppResultRow>(); }

} // namespace Vemra
