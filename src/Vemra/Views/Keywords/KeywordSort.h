#pragma once
// The order of the tracking table and how it is remembered.
//
// The table sorts with a list of comparators, each naming one property of the
// row (its key path) and a direction; header clicks produce them, and only the
// first one is remembered per app (KeywordSortState). Text properties compare
// in the standard localized order of file names (QCollator of the user's
// locale: case-insensitive, digit runs by value, so "app 2" < "app 10"); the
// others as integers.
//
// sortedKeywordRows: when the first comparator is one of the sort fields, rows
// lacking that field's value (no position, no change, not measured) are taken
// out, sorted by term in plain text order (scalar values, case-sensitive),
// and appended after the others whichever the direction. Everything is stable.
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Keywords/KeywordSortState.h"

#include <QCollatorSortKey>
#include <QList>

#include <optional>
#include <variant>
#include <vector>

namespace Vemra {

enum class SortOrder { forward, reverse };

// The properties of KeywordRow a comparator can name.
enum class KeywordRowKeyPath {
    term,
    storefrontCode,
    storefrontName,
    positionLabel,
    wordCount,
    rankSortKey,
    dailySortKey,
    weeklySortKey,
    popularitySortKey,
    difficultySortKey,
    opportunitySortKey,
};

struct KeywordRowComparator {
    KeywordRowKeyPath keyPath = KeywordRowKeyPath::rankSortKey;
    SortOrder order = SortOrder::forward;

    bool comparesText() const;
    // <0, 0, >0 with the direction applied.
    int compare(const KeywordRow &a, const KeywordRow &b) const;
    bool operator==(const KeywordRowComparator &) const = default;
};

using KeywordSortOrder = QList<KeywordRowComparator>;

// The key path a sort field sorts by.
KeywordRowKeyPath keyPath(KeywordSortField field);
// The comparator of a field in a direction.
KeywordRowComparator comparator(KeywordSortField field, SortOrder order);
// The first field (in case order) with the comparator's key path; the direction plays no part.
std::optional<KeywordSortField> keywordSortField(const KeywordRowComparator &comparator);
// From the first comparator: its field and direction; the default (rank,
// ascending) for an empty list or a key path no field uses.
KeywordSortState keywordSortState(const KeywordSortOrder &comparators);
// The one comparator a stored state stands for.
KeywordSortOrder keywordSortOrder(const KeywordSortState &state);

QList<KeywordRow> sortedKeywordRows(QList<KeywordRow> rows, const KeywordSortOrder &comparators);

// The order of sortedKeywordRows as a comparison of two rows' keys, to keep
// rows sorted while single rows change: a changed row's keys are computed
// once (the collator's sort key for text) and it is placed among the others
// by binary search. Rows equal under the order keep their incoming order,
// which the caller breaks ties by.
class KeywordRowPlacement {
public:
    struct Key {
        bool trailing = false;   // lacks the first field's value: after the others, by term
        QString term;
        std::vector<std::variant<qint64, QCollatorSortKey>> values;   // one per comparator
    };

    explicit KeywordRowPlacement(KeywordSortOrder comparators = {});
    const KeywordSortOrder &comparators() const { return m_comparators; }

    Key key(const KeywordRow &row) const;
    // <0 when a row with key `a` comes first, >0 when `b` does, 0 for a tie.
    int compare(const Key &a, const Key &b) const;

private:
    KeywordSortOrder m_comparators;
    std::optional<KeywordSortField> m_field;
};

} // namespace Vemra
