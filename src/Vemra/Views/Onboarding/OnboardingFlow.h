#pragma once
// The rules of the first-run sheet, without pixels: the step machine and
// everything the sheet writes — the chosen TrackedApp and its one market, the
// forced discovery of that market, the tracked keywords with their first rank
// check, the "onboardingCompleted" flag and the usage events "app_added",
// "keywords_added" and "onboarding_finished".
//
//   app ──pick──▶ market ──Continue──▶ keywords ──Start tracking──▶ permissions ──Done──▶ finished
//   any step ──Skip setup (Close on permissions)──▶ finished (not complete)
//
// There is no way back. The chosen app is kept by its persistent id and read
// again from the store whenever it is needed (it may be gone). Work the sheet
// starts (discovery, the rank check, usage events) runs on after it closes.
// Main thread only.
#include "Vemra/Views/Onboarding/OnboardingServices.h"
#include "Vemra/Views/Onboarding/OnboardingStep.h"

#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Vemra {

class StoreWriter;

class OnboardingFlow : public QObject {
    Q_OBJECT
public:
    explicit OnboardingFlow(OnboardingServices services, QObject *parent = nullptr);

    const OnboardingServices &services() const { return m_services; }

    OnboardingStep step() const { return m_step; }
    // The chosen app as stored now; none when none was chosen (or it is gone).
    std::optional<TrackedApp> app() const;
    std::optional<PersistentID> appID() const { return m_appID; }
    const AppStoreClient::Storefront &market() const { return m_market; }
    // The market step's picker writes here.
    void setMarket(const AppStoreClient::Storefront &market);
    const QSet<QString> &selectedTerms() const { return m_selectedTerms; }
    // The keywords step writes here.
    void setSelectedTerms(const QSet<QString> &terms);
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isFinished() const { return m_finished; }

    // The app step's choice: an app already stored is taken as it is (its
    // primary market becomes the market); a new one is stored in the market
    // and "app_added" is sent. On success the flow moves to the market step;
    // a failed read or save leaves it on the app step with the error line.
    void pick(const AppStoreClient::AppSummary &summary);
    // Whether the primary button is enabled.
    bool canAdvance() const;
    // The primary button.
    void advance();
    // Skip setup / Close (false) and Done (true): records "onboardingCompleted",
    // sends "onboarding_finished" and emits finished(). Once only.
    void finish(bool complete);

    static QString lookupFailedMessage();
    static QString saveFailedMessage();

signals:
    void stepChanged();
    void appChanged();
    void marketChanged();
    void selectedTermsChanged();
    void errorMessageChanged();
    // The sheet is done: the chosen app (none when none was chosen).
    void finished(const std::optional<Vemra::TrackedApp> &app);

private:
    void confirmMarket();
    void commitKeywords();
    bool save(StoreWriter &writer);
    void setStep(OnboardingStep step);
    void setErrorMessage(std::optional<QString> message);
    void report(const StoreError &error);

    OnboardingServices m_services;
    OnboardingStep m_step = OnboardingStep::app;
    std::optional<PersistentID> m_appID;
    AppStoreClient::Storefront m_market;
    QSet<QString> m_selectedTerms;
    std::optional<QString> m_errorMessage;
    bool m_finished = false;
};

} // namespace Vemra
