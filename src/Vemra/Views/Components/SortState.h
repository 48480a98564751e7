#pragma once
// A table's remembered sort: one of the table's sort fields and a direction.
// Stored per app as the JSON object {"field": <raw value>, "isAscending":
// <Boolean>}; both keys are required when decoding.
//
// A table names its fields with an enum, gives each field its stored name as
// rawValue(field) beside the enum, and describes the rest in a
// specialisation of SortFields<Field>:
//
//   all                        every field (the names a stored value may use)
//   defaultField, defaultAscending   the state while nothing is stored
//   Comparator                 one comparator of the table's sort order
//   comparator(field, ascending), field(comparator), isAscending(comparator)
//                              between a field and its comparator
#include "Vemra/Views/Components/StoredJson.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Vemra {

template <class Field>
struct SortFields;

template <class Field>
struct SortState {
    using Fields = SortFields<Field>;
    using Comparator = typename Fields::Comparator;

    Field field = Fields::defaultField;
    bool isAscending = Fields::defaultAscending;

    // The field stored as `raw`, if any.
    static std::optional<Field> fieldNamed(const QString &raw) {
        return StoredJson::caseNamed(Fields::all, [](Field f) { return rawValue(f); }, raw);
    }

    // From a table's sort order: the default state for an empty order or a
    // first comparator without a field; else that comparator's field,
    // ascending exactly when it sorts forward.
    static SortState fromSortOrder(const QList<Comparator> &sortOrder) {
        if (sortOrder.isEmpty())
            return {};
        const std::optional<Field> first = Fields::field(sortOrder.first());
        if (!first)
            return {};
        return {*first, Fields::isAscending(sortOrder.first())};
    }
    // The one-comparator sort order the state stands for.
    QList<Comparator> sortOrder() const { return {Fields::comparator(field, isAscending)}; }

    QByteArray toJsonData() const { return StoredJson::writeSort(rawValue(field), isAscending); }
    // Throws StoredValueError for a missing key, a wrong type or an unknown field.
    static SortState fromJsonData(const QByteArray &data) {
        const auto [raw, ascending] = StoredJson::readSort(data);
        const std::optional<Field> named = fieldNamed(raw);
        if (!named)
            throw StoredValueError::malformed(QStringLiteral("\"%1\" is no sort field.").arg(raw));
        return {*named, ascending};
    }

    bool operator==(const SortState &) const = default;
};

} // namespace Vemra
