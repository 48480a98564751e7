/*
 * Builds the market step. When an app is given, it shows a card with the app's 48 px icon, name
 * and developer, then the country picker and a caption. The picker and the flow's market are
 * linked both ways. A choice in the picker is written with OnboardingFlow::setMarket, and
 * marketChanged pushes the flow's value back into the picker. The step keeps no market of its own.
 */
#include "Vemra/Views/Onboarding/OnboardingMarketStep.h"

#include "Vemra/Views/Onboarding/OnboardingFlow.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

OnboardingMarketStep::OnboardingMarketStep(const std::optional<TrackedApp> &app, OnboardingFlow &flow, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding.marketStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Without an app the card is left out, and the picker comes first.
    if (app) {
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new AppIconView(app->iconURL, 48, std::nullopt, content));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addStretch(1);
        auto *name = new ElidedLabel(app->name, TypeScale::bodyEmphasis(), PaletteRole::Ink, content);
        name->setObjectName(QStringLiteral("onboarding.marketAppName"));
        texts->addWidget(name);
        auto *developer = new ElidedLabel(app->developer, TypeScale::caption(), PaletteRole::Muted, content);
        developer->setObjectName(QStringLiteral("onboarding.marketAppDeveloper"));
        texts->addWidget(developer);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        auto *card = new Card(content, 16, this);
        card->setObjectName(QStringLiteral("onboarding.marketApp"));
        column->addWidget(card);
    }

    // The picker starts on the flow's current market.
    m_picker = new StorefrontPicker(flow.market(), tr("Country"), {}, this);
    m_picker->setObjectName(QStringLiteral("onboarding.marketPicker"));
    connect(m_picker, &StorefrontPicker::selectionWritten, &flow, &OnboardingFlow::setMarket);
    // Keeps the picker showing the flow's market when the market is changed by other code than
    // this picker.
    connect(&flow, &OnboardingFlow::marketChanged, m_picker, [this, &flow] { m_picker->setSelection(flow.market()); });
    column->addWidget(m_picker);

    auto *text = new TextLabel(note(), TypeScale::caption(), PaletteRole::Muted, this);
    text->setObjectName(QStringLiteral("onboarding.marketNote"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

QString OnboardingMarketStep::note() {
    return tr("Vemra checks the iPhone results of this store, without personalisation. Add more countries any time "
              "from the toolbar.");
}

} // namespace Vemra
