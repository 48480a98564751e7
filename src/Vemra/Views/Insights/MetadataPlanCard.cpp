/*
 * Builds the metadata plan card once from an Insights::MetadataPlan. A header names the market; a
 * plan equal to MetadataPlan::empty() then gets only an invitation, any other plan gets title,
 * subtitle and keyword-field sections and, when there are leftovers, up to five leftover chips.
 * Each field section shows a count against the limit passed in, coloured by InsightsRules, a copy
 * button sharing the card's clock, and the placements as chips with the first placement's reason.
 * The texts to copy are composed by InsightsRules from the plan and the brand.
 */
#include "Vemra/Views/Insights/MetadataPlanCard.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Components/FlowLayout.h"
#include "Vemra/Views/Components/SelectableText.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/InsightsWidgets.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Platform/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Vemra {

namespace {

// A margin-free vertical layout installed on `widget`, with the given spacing between items.
QVBoxLayout *column(QWidget *widget, int spacing) {
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Muted wrapping caption; plain text format shows reasons and terms literally.
TextLabel *caption(const QString &text) {
    auto *label = InsightsWidgets::wrapping(new TextLabel(text, TypeScale::caption(), PaletteRole::Muted));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Chips for at most `limit` placements, in plan order, showing only their terms: 8 leftovers with
// limit 5 show the first five.
QWidget *chips(const QList<Insights::MetadataPlan::Placement> &placements, PillBadge::Tone tone, qsizetype limit) {
    QList<QWidget *> badges;
    for (qsizetype i = 0; i < placements.size() && i < limit; ++i)
        badges.append(new PillBadge(placements.at(i).term, tone));
    return chipRow(badges);
}

} // namespace

MetadataPlanCard::MetadataPlanCard(Insights::MetadataPlan plan, QString brand,
                                   std::optional<AppStoreClient::Storefront> market, qint64 titleLimit,
                                   qint64 subtitleLimit, qint64 keywordLimit, std::shared_ptr<Platform::Clock> clock,
                                   QWidget *parent)
    : Card(nullptr, 16, parent), m_plan(std::move(plan)), m_brand(std::move(brand)), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("planCard"));
    auto *content = new QWidget;
    auto *layout = column(content, 16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolImage(QStringLiteral("text.badge.checkmark"), 14, SymbolWeight::medium,
                                      PaletteRole::Brass));
    // The header text comes from the optional market; the storefront label is added only when a
    // market is given.
    auto *title = new TextLabel(InsightsRules::planHeader(market), TypeScale::headline(), PaletteRole::Ink);
    title->setObjectName(QStringLiteral("planCard.header"));
    header->addWidget(title);
    header->addStretch(1);
    if (market)
        header->addWidget(new StorefrontLabel(market->flag(), market->code(), AppStoreClient::countryName(market->code())));
    layout->addLayout(header);

    // An empty plan stops here with header and invitation; the limits passed in go unused.
    if (m_plan == Insights::MetadataPlan::empty()) {
        auto *empty = InsightsWidgets::wrapping(
            new TextLabel(tr("Track or analyse a few keywords and Vemra will say which field each one belongs in."),
                          TypeScale::body(), PaletteRole::Muted));
        empty->setObjectName(QStringLiteral("planCard.empty"));
        layout->addWidget(empty);
        setContent(content);
        return;
    }

    // The title text joins the brand and the plan's title placements through InsightsRules; it is
    // both what the copy button copies and what is counted.
    const QString titleText = InsightsRules::titleText(m_brand, m_plan);
    const QString subtitleText = InsightsRules::subtitleText(m_plan);
    // Counts use grapheme clusters, so a character made of a base letter and a combining accent
    // counts as one against the limit.
    layout->addWidget(section(QStringLiteral("title"), tr("Title"), titleText,
                              Platform::Text::graphemeCount(titleText), titleLimit, m_plan.title,
                              tr("The name weighs most. Your brand stays in front, the strongest phrase follows.")));
    layout->addWidget(section(QStringLiteral("subtitle"), tr("Subtitle"), subtitleText,
                              Platform::Text::graphemeCount(subtitleText), subtitleLimit, m_plan.subtitle,
                              tr("The second field Apple indexes, for the phrase the title had no room for.")));
    // The keyword section counts with the plan's keywordFieldLength rather than recounting the
    // displayed text.
    layout->addWidget(keywordSection(keywordLimit));
    // leftoverSection reads the first leftover, so it is only built when there is one.
    if (!m_plan.leftovers.isEmpty())
        layout->addWidget(leftoverSection());
    setContent(content);
}

// One field section: label, count against `limit`, copy button for `copyText`, then the placements
// as chips with a reason, or "Nothing fits here yet.", then the fixed caption.
QWidget *MetadataPlanCard::section(const QString &key, const QString &label, const QString &copyText, qint64 count,
                                   qint64 limit, const QList<Insights::MetadataPlan::Placement> &placements,
                                   const QString &captionText) {
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("planCard.") + key);
    auto *layout = column(widget, 4);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new TextLabel(label, TypeScale::bodyEmphasis(), PaletteRole::Ink));
    auto *counter = new TextLabel(InsightsRules::planCountText(count, limit), TypeScale::numeric(13),
                                  InsightsRules::planCountColor(count, limit));
    counter->setObjectName(QStringLiteral("planCard.") + key + QStringLiteral(".count"));
    row->addWidget(counter);
    row->addStretch(1);
    row->addSpacing(8);
    // The button copies exactly the text that was counted for this section.
    auto *copy = new CopyButton(copyText, tr("Copy"), m_clock);
    copy->setObjectName(QStringLiteral("planCard.") + key + QStringLiteral(".copy"));
    copy->setAccessibleDescription(tr("Copy the %1 text").arg(label));
    row->addWidget(copy);
    layout->addLayout(row);

    if (!placements.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        // Passing the list's own size as the limit shows every placement of the field.
        QWidget *badges = chips(placements, PillBadge::Tone::accent, placements.size());
        badges->setObjectName(QStringLiteral("planCard.") + key + QStringLiteral(".chips"));
        line->addWidget(badges, 0, Qt::AlignVCenter);
        // Only the first placement's reason is shown, however many chips stand beside it.
        auto *reason = caption(placements.constFirst().reason);
        reason->setObjectName(QStringLiteral("planCard.") + key + QStringLiteral(".reason"));
        line->addWidget(reason, 1, Qt::AlignVCenter);
        layout->addLayout(line);
    } else {
        auto *nothing = caption(tr("Nothing fits here yet."));
        nothing->setObjectName(QStringLiteral("planCard.") + key + QStringLiteral(".nothing"));
        layout->addWidget(nothing);
    }
    layout->addWidget(caption(captionText));
    return widget;
}

// Like section(), but the text and its count come from the plan's keyword field and the text
// itself is shown in selectable code type.
QWidget *MetadataPlanCard::keywordSection(qint64 limit) {
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("planCard.keywords"));
    auto *layout = column(widget, 4);
    // Composed once so the copied and the displayed text are the same string.
    const QString text = InsightsRules::keywordFieldText(m_plan);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new TextLabel(tr("Keyword field"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
    auto *counter = new TextLabel(InsightsRules::planCountText(m_plan.keywordFieldLength, limit),
                                  TypeScale::numeric(13), InsightsRules::planCountColor(m_plan.keywordFieldLength, limit));
    counter->setObjectName(QStringLiteral("planCard.keywords.count"));
    row->addWidget(counter);
    row->addStretch(1);
    row->addSpacing(8);
    auto *copy = new CopyButton(text, tr("Copy"), m_clock);
    copy->setObjectName(QStringLiteral("planCard.keywords.copy"));
    copy->setAccessibleDescription(tr("Copy the %1 text").arg(tr("Keyword field")));
    row->addWidget(copy);
    layout->addLayout(row);

    // Whether to show the text depends on the plan's keywordField, not on the composed string.
    if (!m_plan.keywordField.isEmpty()) {
        auto *field = new SelectableText(text, TypeScale::code(), PaletteRole::Ink);
        field->setObjectName(QStringLiteral("planCard.keywords.text"));
        layout->addWidget(field);
    } else {
        auto *nothing = caption(tr("Nothing fits here yet."));
        nothing->setObjectName(QStringLiteral("planCard.keywords.nothing"));
        layout->addWidget(nothing);
    }
    layout->addWidget(caption(tr("Comma separated, no spaces, no word the title or subtitle already carries.")));
    return widget;
}

// The leftover chips, capped at five, with the first leftover's reason; the caller guarantees at
// least one leftover.
QWidget *MetadataPlanCard::leftoverSection() {
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("planCard.leftovers"));
    auto *layout = column(widget, 4);
    layout->addWidget(new TextLabel(tr("Leftovers worth a second look"), TypeScale::bodyEmphasis(), PaletteRole::Ink));
    QWidget *badges = chips(m_plan.leftovers, PillBadge::Tone::neutral, 5);
    badges->setObjectName(QStringLiteral("planCard.leftovers.chips"));
    layout->addWidget(badges);
    // constFirst needs a non-empty list, which the check before this section is added ensures.
    auto *reason = caption(m_plan.leftovers.constFirst().reason);
    reason->setObjectName(QStringLiteral("planCard.leftovers.reason"));
    layout->addWidget(reason);
    return widget;
}

} // namespace Vemra
