#pragma once
// The research table's sort: a field and a direction, and the comparators the
// table's sort order is made of.
//
// Stored per app as the JSON object {"field": <raw value>, "isAscending":
// <Boolean>}; both keys are required when decoding. Default: opportunity,
// descending (highest opportunity first).
//
// A comparator names the row property it compares (SuggestionSortKey) and a
// direction; like a key path, the key alone identifies it. Each sort field
// stands for one key:
//
//   field        key               compared as
//   term         term              text, plain scalar order (not localized)
//   market       storefrontCode    text, plain scalar order
//   popularity   popularityOrder   integer
//   difficulty   difficultyOrder   integer
//   opportunity  opportunityOrder  integer
//   rank         rankOrder         integer
//   rivals       rivalsOrder       integer
//   score        scoreOrder        floating point
//
// sourceOrder (the Source column) belongs to no field.
#include <QByteArray>
#include <QList>
#include <QString>
#include <qnamespace.h>

#include <array>
#include <optional>

namespace Vemra {

enum class SuggestionSortField { term, market, popularity, difficulty, opportunity, rank, rivals, score };

inline constexpr std::array<SuggestionSortField, 8> allSuggestionSortFields = {
    SuggestionSortField::term,        SuggestionSortField::market, SuggestionSortField::popularity,
    SuggestionSortField::difficulty,  SuggestionSortField::opportunity, SuggestionSortField::rank,
    SuggestionSortField::rivals,      SuggestionSortField::score};

QString rawValue(SuggestionSortField field);
std::optional<SuggestionSortField> suggestionSortField(const QString &raw);

// The properties of SuggestionRow that comparators may sort on.
enum class SuggestionSortKey {
    term,
    storefrontCode,
    popularityOrder,
    difficultyOrder,
    opportunityOrder,
    rankOrder,
    rivalsOrder,
    scoreOrder,
    sourceOrder,
};

// One comparator of a sort order: Qt::AscendingOrder sorts forward,
// Qt::DescendingOrder in reverse (every comparison inverted).
struct SuggestionComparator {
    SuggestionSortKey key = SuggestionSortKey::opportunityOrder;
    Qt::SortOrder order = Qt::DescendingOrder;
    bool operator==(const SuggestionComparator &) const = default;
};

// The table's sort order: the first comparator decides, the next ones break ties.
using SuggestionSortOrder = QList<SuggestionComparator>;

// The comparator of a field in that direction.
SuggestionComparator comparator(SuggestionSortField field, Qt::SortOrder order);
// The field whose comparator has the same key; the direction takes no part.
std::optional<SuggestionSortField> suggestionSortField(const SuggestionComparator &comparator);

struct SuggestionSortState {
    SuggestionSortField field = SuggestionSortField::opportunity;
    bool isAscending = false;

    // From the table's sort order: the default state for an empty order or a
    // first comparator without a field; else that comparator's field, ascending
    // exactly when it sorts forward.
    static SuggestionSortState fromSortOrder(const SuggestionSortOrder &sortOrder);
    // The one-comparator sort order the table opens with.
    SuggestionSortOrder sortOrder() const;

    QByteArray toJsonData() const;
    // Throws StoredValueError for a missing key, a wrong type or an unknown field.
    static SuggestionSortState fromJsonData(const QByteArray &data);
    bool operator==(const SuggestionSortState &) const = default;
};

} // namespace Vemra
