#pragma once

#include "Insights/Insight.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace Insights {

// A proposed name, subtitle and keyword field, with what did not fit.
struct MetadataPlan {
    struct Placement {
        QString term;        // normalised
        std::int64_t score = 0;  // 0 to 100
        QString reason;

        friend bool operator==(const Placement&, const Placement&) = default;
    };

    QList<Placement> title;      // after the brand, in placement order
    QList<Placement> subtitle;   // in placement order
    QStringList keywordField;    // single words, in placement order
    std::int64_t keywordFieldLength = 0;  // the words' lengths plus one comma between neighbours
    QList<Placement> leftovers;  // score descending, then term

    // The keyword field words joined by ",".
    QString keywordFieldText() const;

    // No placements, no leftovers.
    static const MetadataPlan& empty();

    friend bool operator==(const MetadataPlan&, const MetadataPlan&) = default;
};

// Fills the three indexed listing fields from what the app knows about its terms.
class MetadataPlanner {
public:
    MetadataPlanner() = delete;

    struct Entry {
        QString term;        // normalised
        std::int64_t score = 0;  // 0 to 100

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static MetadataPlan plan(const AppFacts& facts, const QString& brand,
                             std::int64_t titleLimit, std::int64_t subtitleLimit,
                             std::int64_t keywordLimit);

    // One scored entry per distinct term, best first, ties by term.
    static QList<Entry> entries(const AppFacts& facts);
};

} // namespace Insights
