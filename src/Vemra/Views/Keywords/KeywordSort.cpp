/*
 * Implements the tracking table's ordering. Each comparator names a key path and a direction; text
 * key paths compare through one cached collator of the user's locale, and the others compare as
 * integers. sortedKeywordRows computes every comparator's keys once per row, splits off the rows
 * lacking the first comparator's field, sorts both index lists stably and joins them.
 * KeywordRowPlacement applies the same rules to keys computed for single rows. The remaining
 * functions map between comparators, sort fields and the stored sort state.
 */
#include "Vemra/Views/Keywords/KeywordSort.h"

#include "Platform/Text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <variant>
#include <vector>

namespace Vemra {

namespace {

// The collator of the user's locale for localized text order; rebuilt when the
// locale changes. The C locale collates by code point alone (no case folding,
// no digit runs), so it gets the root order of US English instead.
const QCollator &textCollator() {
    // Function-local statics keep the collator and the locale name it was built for, so it is
    // rebuilt only when the default locale's name changes.
    static QString localeName;
    static std::optional<QCollator> collator;
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    if (!collator || localeName != locale.name()) {
        collator.emplace(locale);
        // Numeric mode compares digit runs by value, so "v9" comes before "v10".
        collator->setNumericMode(true);
        // Case-insensitive collation makes "Photo" and "photo" tie here; the tie goes to the next
        // comparator, or to the incoming order through the stable sort.
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        localeName = locale.name();
    }
    return *collator;
}

// The returned reference points into `row` and lives only as long as it; term and every non-text
// key path fall to the default case.
const QString &text(KeywordRowKeyPath keyPath, const KeywordRow &row) {
    switch (keyPath) {
    case KeywordRowKeyPath::storefrontCode: return row.storefrontCode;
    case KeywordRowKeyPath::storefrontName: return row.storefrontName;
    case KeywordRowKeyPath::positionLabel: return row.positionLabel;
    default: return row.term;
    }
}

// Text key paths return 0 here; callers reach this only when comparesText() is false, which covers
// exactly the key paths listed.
qint64 integer(KeywordRowKeyPath keyPath, const KeywordRow &row) {
    switch (keyPath) {
    case KeywordRowKeyPath::wordCount: return row.wordCount;
    case KeywordRowKeyPath::rankSortKey: return row.rankSortKey();
    case KeywordRowKeyPath::dailySortKey: return row.dailySortKey();
    case KeywordRowKeyPath::weeklySortKey: return row.weeklySortKey();
    case KeywordRowKeyPath::popularitySortKey: return row.popularitySortKey();
    case KeywordRowKeyPath::difficultySortKey: return row.difficultySortKey();
    case KeywordRowKeyPath::opportunitySortKey: return row.opportunitySortKey();
    default: return 0;
    }
}

// Whether the row has the value its field sorts by (text fields always do).
bool hasValue(KeywordSortField field, const KeywordRow &row) {
    switch (field) {
    case KeywordSortField::term:
    case KeywordSortField::market: return true;
    // A row without a position lacks the rank value even though rankSortKey() would give it the
    // maximum, so such rows trail instead of sorting last in one direction only.
    case KeywordSortField::rank: return row.position.has_value();
    case KeywordSortField::daily: return row.dailyDelta.has_value();
    case KeywordSortField::weekly: return row.weeklyDelta.has_value();
    case KeywordSortField::popularity: return row.popularity.has_value();
    case KeywordSortField::difficulty: return row.difficulty.has_value();
    case KeywordSortField::opportunity: return row.opportunity.has_value();
    }
    // Reached only for a value outside the enumeration.
    return true;
}

// Compares instead of subtracting: a missing daily change sorts as the qint64 minimum, and minimum
// minus a positive value would overflow.
int sign(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// One comparator's keys, computed once per row before sorting.
class ComparatorKeys {
public:
    // Holds one key per row, indexed by the row's position in `rows`; text keys are
    // QCollatorSortKey values, so the sort never collates the same strings twice.
    ComparatorKeys(const KeywordRowComparator &comparator, const QList<KeywordRow> &rows)
        : m_reverse(comparator.order == SortOrder::reverse) {
        if (comparator.comparesText()) {
            const QCollator &collator = textCollator();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(rows.size());
            for (const KeywordRow &row : rows)
                keys.push_back(collator.sortKey(text(comparator.keyPath, row)));
            m_keys = std::move(keys);
        } else {
            std::vector<qint64> keys;
            keys.reserve(rows.size());
            for (const KeywordRow &row : rows)
                keys.push_back(integer(comparator.keyPath, row));
            m_keys = std::move(keys);
        }
    }

    int compare(qsizetype a, qsizetype b) const {
        int result;
        if (const auto *texts = std::get_if<std::vector<QCollatorSortKey>>(&m_keys))
            result = (*texts)[a].compare((*texts)[b]);
        else {
            const auto &integers = std::get<std::vector<qint64>>(m_keys);
            result = sign(integers[a], integers[b]);
        }
        return m_reverse ? -result : result;
    }

private:
    bool m_reverse;
    std::variant<std::vector<qint64>, std::vector<QCollatorSortKey>> m_keys;
};

} // namespace

bool KeywordRowComparator::comparesText() const {
    switch (keyPath) {
    case KeywordRowKeyPath::term:
    case KeywordRowKeyPath::storefrontCode:
    case KeywordRowKeyPath::storefrontName:
    case KeywordRowKeyPath::positionLabel: return true;
    default: return false;
    }
}

int KeywordRowComparator::compare(const KeywordRow &a, const KeywordRow &b) const {
    // Collates the two strings directly; it builds no sort keys for a single comparison.
    const int result = comparesText() ? textCollator().compare(text(keyPath, a), text(keyPath, b))
                                      : sign(integer(keyPath, a), integer(keyPath, b));
    return order == SortOrder::reverse ? -result : result;
}

KeywordRowKeyPath keyPath(KeywordSortField field) {
    switch (field) {
    case KeywordSortField::term: return KeywordRowKeyPath::term;
    // The market field sorts by storefront code, not by country name.
    case KeywordSortField::market: return KeywordRowKeyPath::storefrontCode;
    case KeywordSortField::rank: return KeywordRowKeyPath::rankSortKey;
    case KeywordSortField::daily: return KeywordRowKeyPath::dailySortKey;
    case KeywordSortField::weekly: return KeywordRowKeyPath::weeklySortKey;
    case KeywordSortField::popularity: return KeywordRowKeyPath::popularitySortKey;
    case KeywordSortField::difficulty: return KeywordRowKeyPath::difficultySortKey;
    case KeywordSortField::opportunity: return KeywordRowKeyPath::opportunitySortKey;
    }
    return KeywordRowKeyPath::rankSortKey;
}

KeywordRowComparator comparator(KeywordSortField field, SortOrder order) {
    return {keyPath(field), order};
}

std::optional<KeywordSortField> keywordSortField(const KeywordRowComparator &comparator) {
    // Fields are tried in enumeration order and the first match wins; storefrontName,
    // positionLabel and wordCount belong to no field and give nullopt.
    for (KeywordSortField field : allKeywordSortFields)
        if (keyPath(field) == comparator.keyPath)
            return field;
    return std::nullopt;
}

KeywordRowComparator SortFields<KeywordSortField>::comparator(KeywordSortField field, bool ascending) {
    return Vemra::comparator(field, ascending ? SortOrder::forward : SortOrder::reverse);
}

std::optional<KeywordSortField> SortFields<KeywordSortField>::field(const KeywordRowComparator &comparator) {
    return keywordSortField(comparator);
}

bool SortFields<KeywordSortField>::isAscending(const KeywordRowComparator &comparator) {
    return comparator.order == SortOrder::forward;
}

KeywordSortState keywordSortState(const KeywordSortOrder &comparators) {
    return KeywordSortState::fromSortOrder(comparators);
}

KeywordSortOrder keywordSortOrder(const KeywordSortState &state) {
    return state.sortOrder();
}

QList<KeywordRow> sortedKeywordRows(QList<KeywordRow> rows, const KeywordSortOrder &comparators) {
    // No comparators or fewer than two rows return the rows unchanged, with no collator built.
    if (comparators.isEmpty() || rows.size() < 2)
        return rows;

    // Only the first comparator decides which rows trail; when its key path belongs to no field,
    // every row goes to withValue.
    const auto field = keywordSortField(comparators.first());
    std::vector<qsizetype> withValue;
    std::vector<qsizetype> withoutValue;
    withValue.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        (!field || hasValue(*field, rows[i]) ? withValue : withoutValue).push_back(i);

    std::vector<ComparatorKeys> keys;
    keys.reserve(comparators.size());
    for (const KeywordRowComparator &comparator : comparators)
        keys.emplace_back(comparator, rows);
    // Comparators are tried in order and the first non-zero result decides; rows that tie on all
    // of them keep their incoming order.
    std::stable_sort(withValue.begin(), withValue.end(), [&keys](qsizetype a, qsizetype b) {
        for (const ComparatorKeys &key : keys)
            if (const int result = key.compare(a, b))
                return result < 0;
        return false;
    });
    // Trailing rows ignore every comparator and its direction and sort by term in scalar order
    // alone.
    std::stable_sort(withoutValue.begin(), withoutValue.end(), [&rows](qsizetype a, qsizetype b) {
        return Platform::Text::scalarOrderLess(rows[a].term, rows[b].term);
    });

    QList<KeywordRow> sorted;
    sorted.reserve(rows.size());
    // Rows are moved out of the by-value parameter; each index appears in exactly one list, so no
    // row is moved twice.
    for (qsizetype index : withValue)
        sorted.append(std::move(rows[index]));
    for (qsizetype index : withoutValue)
        sorted.append(std::move(rows[index]));
    return sorted;
}

// m_field reads m_comparators, which works because m_comparators is declared first and so
// initialised first.
KeywordRowPlacement::KeywordRowPlacement(KeywordSortOrder comparators)
    : m_comparators(std::move(comparators)),
      m_field(m_comparators.isEmpty() ? std::nullopt : keywordSortField(m_comparators.first())) {}

KeywordRowPlacement::Key KeywordRowPlacement::key(const KeywordRow &row) const {
    Key key;
    key.term = row.term;
    // A row trails only when the first comparator maps to a field and the row lacks that field's
    // value.
    key.trailing = m_field && !hasValue(*m_field, row);
    if (key.trailing)
        return key;   // ordered by term alone
    // One value per comparator, in comparator order, so compare() can index both keys with the
    // same i; both keys must come from this placement.
    key.values.reserve(size_t(m_comparators.size()));
    for (const KeywordRowComparator &comparator : m_comparators) {
        if (comparator.comparesText())
            key.values.emplace_back(textCollator().sortKey(text(comparator.keyPath, row)));
        else
            key.values.emplace_back(integer(comparator.keyPath, row));
    }
    return key;
}

int KeywordRowPlacement::compare(const Key &a, const Key &b) const {
    // Trailing keys come after all others whatever the direction, matching sortedKeywordRows.
    if (a.trailing != b.trailing)
        return a.trailing ? 1 : -1;
    if (a.trailing) {
        // Reduces the scalar comparison to -1, 0 or 1.
        const int order = Platform::Text::compareScalarOrder(a.term, b.term);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    for (qsizetype i = 0; i < m_comparators.size(); ++i) {
        const auto &x = a.values[size_t(i)];
        const auto &y = b.values[size_t(i)];
        int result;
        // The i-th values of both keys hold the same alternative, because comparesText() of the
        // same comparator chose it in key().
        if (const auto *text = std::get_if<QCollatorSortKey>(&x))
            result = text->compare(std::get<QCollatorSortKey>(y));
        else
            result = sign(std::get<qint64>(x), std::get<qint64>(y));
        if (result)
            return m_comparators[i].order == SortOrder::reverse ? -result : result;
    }
    // A full tie returns 0, and the caller keeps the incoming order for such rows.
    return 0;
}

} // namespace Vemra
