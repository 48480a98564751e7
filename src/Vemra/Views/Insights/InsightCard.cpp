/*
 * Builds one advice card from an Insight and a Show callback, both moved in and kept for the
 * card's lifetime. The row has three parts: a 24-px column for the kind's symbol, a stretching
 * column with the title, the detail and the action button, and a top-aligned storefront label that
 * appears only when the insight carries a storefront code. The button's clicked signal goes to
 * performAction, which forwards the first term and the code to Show. Besides these members the
 * card keeps no state.
 */
#include "Vemra/Views/Insights/InsightCard.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/InsightsWidgets.h"
#include "Vemra/Views/Look/MenuText.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

InsightCard::InsightCard(Insights::Insight insight, Show show, QWidget *parent)
    : Card(nullptr, 16, parent), m_insight(std::move(insight)), m_show(std::move(show)) {
    setObjectName(QStringLiteral("insightCard"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *symbol = new SymbolImage(InsightsRules::symbolName(m_insight.kind), 16, SymbolWeight::medium,
                                   InsightsRules::tint(m_insight.kind));
    row->addWidget(InsightsWidgets::fixedWidth(symbol, 24), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto *title = InsightsWidgets::wrapping(new TextLabel(m_insight.title, TypeScale::bodyEmphasis(), PaletteRole::Ink));
    title->setObjectName(QStringLiteral("insightCard.title"));
    // Plain text, so characters in the engine's wording that look like markup are shown as written
    // rather than interpreted.
    title->setTextFormat(Qt::PlainText);
    auto *detail = InsightsWidgets::wrapping(new TextLabel(m_insight.detail, TypeScale::body(), PaletteRole::Muted));
    detail->setObjectName(QStringLiteral("insightCard.detail"));
    detail->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    texts->addWidget(detail);
    texts->addSpacing(4);
    // The title can contain a term, as in "Show ‘…’", so it passes through MenuText::escaped
    // before it becomes the button's text.
    auto *action = new StyledButton(MenuText::escaped(InsightsRules::actionTitle(m_insight)), ButtonStyle::secondary);
    action->setObjectName(QStringLiteral("insightCard.action"));
    connect(action, &QAbstractButton::clicked, this, &InsightCard::performAction);
    m_action = action;
    texts->addWidget(action, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    if (m_insight.storefrontCode) {
        // storefront() falls back to a built storefront for codes the table lacks, so the label is
        // always built. The code shown is the insight's own; only the flag and the country name
        // come from the looked-up market.
        const AppStoreClient::Storefront market = InsightsRules::storefront(*m_insight.storefrontCode);
        auto *label = new StorefrontLabel(market.flag(), *m_insight.storefrontCode,
                                          AppStoreClient::countryName(market.code()));
        label->setObjectName(QStringLiteral("insightCard.storefront"));
        row->addWidget(label, 0, Qt::AlignTop);
    }
    setContent(content);
}

void InsightCard::performAction() {
    // Without a Show callback the button does nothing. An insight without terms sends an empty
    // QString, and the optional code is passed on unchanged, absent included.
    if (m_show)
        m_show(m_insight.terms.isEmpty() ? QString() : m_insight.terms.constFirst(), m_insight.storefrontCode);
}

} // namespace Vemra
