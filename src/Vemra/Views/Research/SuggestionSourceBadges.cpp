/*
 * Keeps a horizontal, zero-margin layout holding one pill badge per candidate source. The
 * constructor sets up the layout before calling setSources, which builds the badges and keeps them
 * in m_badges.
 */
#include "Vemra/Views/Research/SuggestionSourceBadges.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/SuggestionPresentation.h"

#include <QHBoxLayout>

namespace Vemra {

SuggestionSourceBadges::SuggestionSourceBadges(const QList<KeywordDiscovery::CandidateSource> &sources,
                                               QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setSources(sources);
}

void SuggestionSourceBadges::setSources(const QList<KeywordDiscovery::CandidateSource> &sources) {
    // An unchanged list with every badge still present is left alone. Any other list deletes all
    // old badges and recreates them in the list's order.
    if (sources == m_sources && m_badges.size() == sources.size())
        return;
    m_sources = sources;
    qDeleteAll(m_badges);
    m_badges.clear();
    for (auto source : sources) {
        auto *badge = new PillBadge(SuggestionPresentation::sourceLabel(source),
                                    SuggestionPresentation::badgeTone(source), this);
        m_layout->addWidget(badge, 0, Qt::AlignVCenter);
        m_badges.append(badge);
    }
    updateGeometry();
}

} // namespace Vemra
