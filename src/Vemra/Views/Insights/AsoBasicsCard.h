#pragma once
// The collapsible card of six fixed tips on how the App Store reads a
// listing. Its header, a plain button over the whole width, holds the turning
// chevron and "Basics" (headline, Ink); opened, the tips follow 8 px below,
// one row each (a 5-px Muted bullet, the tip in body Ink), 12 px apart. It
// starts closed each time it is built; nothing remembers the state.
//
// Object names: "asoBasics", "asoBasics.header", "asoBasics.tips".
#include "Vemra/Views/Components/Card.h"

#include <QStringList>

class QAbstractButton;

namespace Vemra {

class SymbolImage;

class AsoBasicsCard : public Card {
    Q_OBJECT
public:
    explicit AsoBasicsCard(QWidget *parent = nullptr);

    const QStringList &items() const { return m_items; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton *header() const { return m_header; }
    QWidget *tips() const { return m_tips; }

private:
    QStringList m_items;
    bool m_expanded = false;
    QAbstractButton *m_header;
    SymbolImage *m_chevron;
    QWidget *m_tips;
};

} // namespace Vemra
