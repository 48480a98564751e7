#pragma once
// One piece of advice of the insights engine as a card: the kind's symbol in
// its colour (16 px medium, 24 wide), the title (bodyEmphasis, Ink) and the
// detail (body, Muted) as the engine wrote them, a secondary button titled by
// the kind (InsightsRules::actionTitle) and, when the insight names one, the
// storefront's label. The button asks the keyword column to show the
// insight's first term (empty without one) in its storefront; the card itself
// neither tracks nor researches anything.
//
// Object names: "insightCard", "insightCard.title", "insightCard.detail",
// "insightCard.action", "insightCard.storefront".
#include "Vemra/Views/Components/Card.h"

#include "Insights/Insight.h"

#include <functional>
#include <optional>

class QAbstractButton;

namespace Vemra {

class InsightCard : public Card {
    Q_OBJECT
public:
    // Called with a term and a storefront code (absent when the insight has none).
    using Show = std::function<void(const QString &term, const std::optional<QString> &storefrontCode)>;

    InsightCard(Insights::Insight insight, Show show, QWidget *parent = nullptr);

    const Insights::Insight &insight() const { return m_insight; }
    QAbstractButton *actionButton() const { return m_action; }
    // The button's action.
    void performAction();

private:
    Insights::Insight m_insight;
    Show m_show;
    QAbstractButton *m_action;
};

} // namespace Vemra
