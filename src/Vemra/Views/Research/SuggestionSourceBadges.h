#pragma once
// A row of pill badges, one per candidate source in the order given, each
// with the source's long label and badge tone (SuggestionPresentation);
// vertically centred, 4 px apart. An empty list draws nothing.
#include "KeywordDiscovery/CandidateSource.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace Vemra {

class PillBadge;

class SuggestionSourceBadges : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionSourceBadges(const QList<KeywordDiscovery::CandidateSource> &sources = {},
                                    QWidget *parent = nullptr);

    QList<KeywordDiscovery::CandidateSource> sources() const { return m_sources; }
    void setSources(const QList<KeywordDiscovery::CandidateSource> &sources);
    QList<PillBadge *> badges() const { return m_badges; }

private:
    QList<KeywordDiscovery::CandidateSource> m_sources;
    QList<PillBadge *> m_badges;
    QHBoxLayout *m_layout;
};

} // namespace Vemra
