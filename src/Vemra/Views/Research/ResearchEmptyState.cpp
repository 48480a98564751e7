/*
 * Maps an empty-research kind to the widget that replaces the table. researchEmptyStateText turns
 * a kind and a storefront into a title, message, symbol name and button title for three kinds, and
 * returns nothing for the filter kind. The constructor builds an EmptyStateView from that text
 * with the matching callback. When there is no text, it builds a centred muted line with a Reset
 * filter button instead. titleText and messageText read back whichever variant was built.
 */
#include "Vemra/Views/Research/ResearchEmptyState.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QVBoxLayout>

namespace Vemra {

std::optional<ResearchEmptyStateText> researchEmptyStateText(const ResearchEmptyStateKind &kind,
                                                             const AppStoreClient::Storefront &market) {
    // The country name goes into sentences and the upper-cased code into button titles; code "de"
    // gives "Discover in DE".
    const QString country = AppStoreClient::countryName(market.code());
    const QString code = market.code().toUpper();
    switch (kind.kind) {
    case ResearchEmptyStateKind::Case::nothingAnywhere:
        return ResearchEmptyStateText{
            ResearchEmptyState::tr("No suggestions yet."),
            ResearchEmptyState::tr("Vemra reads your app and asks the App Store what people search for."),
            QStringLiteral("sparkle.magnifyingglass"), ResearchEmptyState::tr("Discover Keywords")};
    case ResearchEmptyStateKind::Case::marketNotResearched:
        return ResearchEmptyStateText{
            ResearchEmptyState::tr("%1 has not been researched yet.").arg(country),
            ResearchEmptyState::tr("Every storefront is indexed on its own, so this market needs its own run."),
            QStringLiteral("globe"), ResearchEmptyState::tr("Discover in %1").arg(code)};
    case ResearchEmptyStateKind::Case::termNotFound:
        return ResearchEmptyStateText{
            ResearchEmptyState::tr("\u201C%1\u201D is not in your suggestions.").arg(kind.term),
            ResearchEmptyState::tr("Check rank, popularity, difficulty, and competitors live in %1.").arg(country),
            QStringLiteral("sparkle.magnifyingglass"),
            ResearchEmptyState::tr("Check \u201C%1\u201D in %2 (\u23CE)").arg(kind.term, code)};
    // Returning nothing for this kind is what sends the constructor down the reset-button branch.
    case ResearchEmptyStateKind::Case::filterHidesEverything: return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators, which then gets the same
    // reset-button view as the filter kind.
    return std::nullopt;
}

ResearchEmptyState::ResearchEmptyState(ResearchEmptyStateKind kind, const AppStoreClient::Storefront &market,
                                       bool isDiscovering, Actions actions, QWidget *parent)
    : QWidget(parent), m_kind(std::move(kind)) {
    setObjectName(QStringLiteral("researchEmptyState"));
    auto *layout = new QVBoxLayout(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    if (const auto text = researchEmptyStateText(m_kind, market)) {
        layout->setContentsMargins(0, 0, 0, 0);
        std::function<void()> action;
        // termNotFound runs checkTerm; nothingAnywhere and marketNotResearched both run discover.
        switch (m_kind.kind) {
        case ResearchEmptyStateKind::Case::termNotFound: action = actions.checkTerm; break;
        default: action = actions.discover; break;
        }
        // A missing callback becomes a no-op, so EmptyStateView is always handed something
        // callable.
        if (!action)
            action = [] {};
        m_view = new EmptyStateView(text->title, text->message, text->systemImage, text->actionTitle, action);
        m_button = m_view->actionButton();
        m_button->setObjectName(QStringLiteral("researchEmptyState.action"));
        layout->addWidget(m_view);
        // Only the market kind waits for a running discovery of the app.
        if (m_kind.kind == ResearchEmptyStateKind::Case::marketNotResearched)
            m_view->setEnabled(!isDiscovering);
        // Returning here keeps the filter variant's margins, stretches and widgets out of this
        // layout.
        return;
    }

    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    m_line = tr("No suggestion matches this filter.");
    layout->addWidget(new TextLabel(m_line, TypeScale::body(), PaletteRole::Muted), 0, Qt::AlignHCenter);
    auto *reset = new StyledButton(tr("Reset filter"), ButtonStyle::secondary);
    reset->setObjectName(QStringLiteral("researchEmptyState.reset"));
    // The reset callback is copied into the lambda and tested at click time, so an empty reset
    // makes the button do nothing.
    connect(reset, &QAbstractButton::clicked, this, [reset = actions.reset] {
        if (reset)
            reset();
    });
    m_button = reset;
    layout->addWidget(reset, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString ResearchEmptyState::titleText() const {
    // m_view is set only for the three EmptyStateView kinds, so a null m_view means the filter
    // line is showing.
    return m_view ? m_view->titleLabel()->text() : m_line;
}

QString ResearchEmptyState::messageText() const {
    // The filter variant shows no message and reads as an empty string.
    return m_view ? m_view->messageLabel()->text() : QString();
}

} // namespace Vemra
