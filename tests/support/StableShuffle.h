#pragma once
// A shuffle of test data that is the same for the same key in every run and
// on every machine (qHash is seeded per process): an FNV-1a hash of the key
// seeds a linear congruential generator for a Fisher-Yates pass. Gives the
// generator's last state, for draws of the same kind after it.
#include <QList>
#include <QString>

namespace TestSupport {

template <class T>
quint32 stableShuffle(QList<T> &items, const QString &key) {
    quint32 seed = 2166136261u;
    for (const QChar c : key)
        seed = (seed ^ c.unicode()) * 16777619u;
    for (qsizetype i = items.size() - 1; i > 0; --i) {
        seed = seed * 1664525u + 1013904223u;
        items.swapItemsAt(i, qsizetype(seed % quint32(i + 1)));
    }
    return seed;
}

} // namespace TestSupport
