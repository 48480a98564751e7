/*
 * Builds a fixed-width explanation panel. entries() supplies translated title and explanation
 * pairs. The constructor stacks each pair as an emphasised title over a wrapping muted caption.
 * paintEvent fills the background only when the widget is its own window.
 */
#include "Vemra/Views/Research/MetricExplanations.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Vemra {

// A fresh list is built on each call, so every string goes through tr() in the language current at
// that moment.
QList<MetricExplanations::Entry> MetricExplanations::entries() {
    return {
        {tr("Popularity"), tr("Popularity is an estimate from App Store search suggestions; no search volume is published.")},
        {tr("Difficulty"), tr("Difficulty comes from the ratings, age and titles of the current top 10.")},
        {tr("Opportunity"), tr("Opportunity = popularity \u00D7 headroom, boosted when you already rank 11\u201330.")},
        {tr("Your rank"), tr("Your rank comes from one search per keyword; a dash means nothing was requested yet.")},
    };
}

MetricExplanations::MetricExplanations(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("metricExplanations"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (const auto &entry : entries()) {
        auto *group = new QVBoxLayout;
        group->setSpacing(4);
        group->addWidget(new TextLabel(entry.title, TypeScale::bodyEmphasis(), PaletteRole::Ink));
        auto *explanation = new TextLabel(entry.explanation, TypeScale::caption(), PaletteRole::Muted);
        // Word wrap lets the long captions grow in height within the 300 px fixed width set below,
        // instead of pushing the panel wider.
        explanation->setWordWrap(true);
        group->addWidget(explanation);
        layout->addLayout(group);
    }
    setFixedWidth(300);
    // A scheme change repaints, so the Base fill follows the new palette.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void MetricExplanations::paintEvent(QPaintEvent *) {
    // In a popover the frame draws the Base under it.
    if (isWindow())
        QPainter(this).fillRect(rect(), Palette::color(PaletteRole::Base));
}

} // namespace Vemra
