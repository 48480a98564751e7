/*
 * Converts an ordered list of App Store ids to and from its packed byte form, 8 little-endian
 * bytes per id, with the empty list packed as absent.
 */
#include "Vemra/Store/PackedResultList.h"

#include <QtEndian>

namespace Vemra {

std::optional<QByteArray> packResultIDs(const QList<qint64> &ids) {
    if (ids.isEmpty())
        return std::nullopt;
    QByteArray packed(ids.size() * 8, Qt::Uninitialized);
    char *out = packed.data();
    for (const qint64 id : ids) {
        qToLittleEndian<qint64>(id, out);
        out += 8;
    }
    return packed;
}

QList<qint64> unpackResultIDs(const QByteArray &packed) {
    // Integer division drops a trailing partial id: 20 bytes give 2 ids, and 7 bytes give none.
    const qsizetype count = packed.size() / 8;
    QList<qint64> ids;
    ids.reserve(count);
    const char *in = packed.constData();
    for (qsizetype i = 0; i < count; ++i, in += 8)
        ids.append(qFromLittleEndian<qint64>(in));
    return ids;
}

} // namespace Vemra
