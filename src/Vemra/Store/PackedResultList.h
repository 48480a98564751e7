#pragma once
// The packed result list: the one byte form in which an ordered list of App
// Store ids is stored (rank snapshots, top-apps rows). Each id is its 8 bytes,
// little-endian two's complement, one after another in list order; no header,
// count or padding, so n ids are exactly 8 × n bytes. The empty list is never
// stored as a zero-length value but as absent. Reading tolerates any length:
// trailing bytes after the last whole id are ignored.
#include <QByteArray>
#include <QList>

#include <optional>

namespace Vemra {

// Absent for the empty list, else exactly 8 × n bytes.
std::optional<QByteArray> packResultIDs(const QList<qint64> &ids);
// length / 8 ids (rounded down); shorter values read as the empty list.
QList<qint64> unpackResultIDs(const QByteArray &packed);

} // namespace Vemra
