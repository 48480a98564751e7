/*
 * Builds a banner row asking to share anonymous usage counts: a symbol, a question over a wrapping
 * detail, and Share and No thanks buttons that call the callbacks given to the constructor. The
 * banner takes the width it is offered but keeps a fixed height. It paints its own background and
 * repaints when the colour scheme changes.
 */
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Vemra {

AnalyticsPromptBanner::AnalyticsPromptBanner(std::function<void()> share, std::function<void()> decline,
                                             QWidget *parent)
    : QWidget(parent), m_transition(Transition::banner()) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(new SymbolImage(QStringLiteral("chart.bar.doc.horizontal"), 13, SymbolWeight::regular,
                                   PaletteRole::Ink),
                   0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *question = new TextLabel(tr("Help improve Vemra?"), TypeScale::bodyEmphasis(), PaletteRole::Ink);
    question->setObjectName(QStringLiteral("question"));
    auto *detail = new TextLabel(tr("Share anonymous usage counts. No keywords, no app names."), TypeScale::caption(),
                                 PaletteRole::Ink);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setWordWrap(true);
    texts->addWidget(question);
    texts->addWidget(detail);
    // The texts take the width the row offers; the buttons keep at least 32 px
    // from them (a flexible space of 8 with the row's 12 on both sides).
    QSizePolicy detailPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height for width lets the layout ask the wrapping detail how tall it is at the width it
    // gets.
    detailPolicy.setHeightForWidth(true);
    detail->setSizePolicy(detailPolicy);
    row->addLayout(texts, 1);
    row->addSpacing(20);

    auto *shareButton = new StyledButton(tr("Share"), ButtonStyle::primary);
    // Each callback is moved into its button's lambda and called only when set, so an empty
    // function makes its button do nothing.
    connect(shareButton, &QAbstractButton::clicked, this, [share = std::move(share)] {
        if (share)
            share();
    });
    auto *declineButton = new StyledButton(tr("No thanks"), ButtonStyle::secondary);
    connect(declineButton, &QAbstractButton::clicked, this, [decline = std::move(decline)] {
        if (decline)
            decline();
    });
    m_share = shareButton;
    m_decline = declineButton;
    row->addWidget(shareButton, 0, Qt::AlignVCenter);
    row->addWidget(declineButton, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent() reads the fill from the palette, so a repaint follows a new scheme.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void AnalyticsPromptBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The fill covers the whole banner, under the row's 12 × 8 margins as well.
    painter.fillRect(rect(), withOpacity(Palette::color(PaletteRole::AccentSoft), 0.5));
}

} // namespace Vemra
