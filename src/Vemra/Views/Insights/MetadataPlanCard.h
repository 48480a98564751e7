#pragma once
// The metadata plan of one app in one market as a card: which scored terms go
// into the name ("Title"), the subtitle and the keyword field, with each
// field's ready text offered by a copy button and counted against its limit,
// and what is left over.
//
// Header: "text.badge.checkmark" (Brass), "Metadata plan for <country>" (or
// "Metadata plan" without a market) and the market's label. The empty plan
// shows only "Track or analyse a few keywords and Vemra will say which field
// each one belongs in.". Otherwise three sections (label, "count / limit" in
// Muted, Warning beyond the limit, a "Copy" button; the placements as accent
// chips with the first one's reason, or "Nothing fits here yet."; a caption;
// the keyword field shows its text instead of chips) and, when there are
// leftovers, up to five of them as neutral chips with the first one's reason.
// Counts are characters as shown (grapheme clusters); the keyword field shows
// the plan's own length. A copy button with nothing to copy is disabled.
//
// Object names: "planCard", "planCard.header", "planCard.empty",
// "planCard.<title|subtitle|keywords>.count", ".copy", ".chips", ".nothing",
// "planCard.keywords.text", "planCard.leftovers", "planCard.leftovers.chips",
// "planCard.leftovers.reason".
#include "Vemra/Views/Components/Card.h"

#include "AppStoreClient/Storefront.h"
#include "Insights/MetadataPlanner.h"
#include "Platform/Clock.h"

#include <memory>
#include <optional>

namespace Vemra {

class MetadataPlanCard : public Card {
    Q_OBJECT
public:
    MetadataPlanCard(Insights::MetadataPlan plan, QString brand, std::optional<AppStoreClient::Storefront> market,
                     qint64 titleLimit, qint64 subtitleLimit, qint64 keywordLimit,
                     std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    const Insights::MetadataPlan &plan() const { return m_plan; }

private:
    QWidget *section(const QString &key, const QString &label, const QString &copyText, qint64 count, qint64 limit,
                     const QList<Insights::MetadataPlan::Placement> &placements, const QString &caption);
    QWidget *keywordSection(qint64 limit);
    QWidget *leftoverSection();

    Insights::MetadataPlan m_plan;
    QString m_brand;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
