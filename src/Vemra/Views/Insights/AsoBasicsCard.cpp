/*
 * Builds the collapsible basics card: a clickable header row holding a chevron and the "Basics"
 * title, above a column with one bulleted row per tip from InsightsRules::basics(), which starts
 * hidden. Clicking the header calls setExpanded with the opposite of m_expanded. setExpanded shows
 * or hides the tips at once and turns the chevron between 0 and 90 degrees. m_expanded, false at
 * construction, is the only state the card keeps, and nothing saves it between builds.
 */
#include "Vemra/Views/Insights/AsoBasicsCard.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/InsightsWidgets.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

// m_items is filled in the initialiser list, before the loop below builds one row for each of its
// entries.
AsoBasicsCard::AsoBasicsCard(QWidget *parent) : Card(nullptr, 16, parent), m_items(InsightsRules::basics()) {
    setObjectName(QStringLiteral("asoBasics"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new PlainButton;
    header->setObjectName(QStringLiteral("asoBasics.header"));
    header->setAccessibleName(tr("Basics"));
    header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_chevron = new SymbolImage(QStringLiteral("chevron.right"), 10, SymbolWeight::semibold, PaletteRole::Muted);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    headerRow->addWidget(new TextLabel(tr("Basics"), TypeScale::headline(), PaletteRole::Ink), 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_header = header;
    column->addWidget(header);

    m_tips = new QWidget;
    m_tips->setObjectName(QStringLiteral("asoBasics.tips"));
    auto *tips = new QVBoxLayout(m_tips);
    tips->setContentsMargins(0, 8, 0, 0);
    tips->setSpacing(12);
    for (const QString &item : m_items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *bullet = new QWidget;
        auto *bulletLayout = new QVBoxLayout(bullet);
        // The 7-px top margin lowers the 5-px bullet in its row. The stretch under it keeps the
        // bullet at the top when the tip wraps over several lines.
        bulletLayout->setContentsMargins(0, 7, 0, 0);
        bulletLayout->addWidget(new SymbolImage(QStringLiteral("circle.fill"), 5, SymbolWeight::regular,
                                                PaletteRole::Muted));
        bulletLayout->addStretch(1);
        row->addWidget(bullet, 0, Qt::AlignTop);
        // Stretch 1 gives the tip's text all the width the bullet leaves.
        row->addWidget(InsightsWidgets::wrapping(new TextLabel(item, TypeScale::body(), PaletteRole::Ink)), 1);
        tips->addLayout(row);
    }
    // Hidden to match m_expanded's initial false, so the first click opens the card.
    m_tips->setVisible(false);
    column->addWidget(m_tips);
    setContent(content);

    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void AsoBasicsCard::setExpanded(bool expanded) {
    // A call that changes nothing returns here, so it neither restarts the animation nor toggles
    // visibility again.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_tips->setVisible(expanded);
    // The animation starts from the chevron's current angle, not from a fixed 0 or 90. A click
    // during a running turn therefore reverses from where the chevron stands, for example from 45
    // back to 0.
    const qreal from = m_chevron->rotation();
    animate(m_chevron, from, expanded ? 90 : 0, emphasizedMotion(), [chevron = m_chevron](qreal value) {
        chevron->setRotation(value);
    });
}

} // namespace Vemra
