/*
 * Keeps the set of "<id>/<storefront>" entries in memory and mirrors it to user defaults after
 * each change that alters it. The constructor loads the stored list once, and begin, finish and
 * contains all build the same key through entry.
 */
#include "Vemra/Discovery/UnfinishedDiscoveries.h"

#include "Platform/Text.h"

#include <QStringList>

#include <algorithm>

namespace Vemra {

UnfinishedDiscoveries::UnfinishedDiscoveries(Platform::UserDefaults *defaults) : m_defaults(defaults) {
    if (!m_defaults)
        return;
    const QStringList stored = m_defaults->value(QString::fromLatin1(key)).toStringList();
    m_entries = QSet<QString>(stored.begin(), stored.end());
}

// Lower-cases the storefront, so 123 with "US" and 123 with "us" both give "123/us".
QString UnfinishedDiscoveries::entry(qint64 adamID, const QString &storefrontCode) {
    return QStringLiteral("%1/%2").arg(adamID).arg(Platform::Text::lowercasedFull(storefrontCode));
}

void UnfinishedDiscoveries::begin(qint64 adamID, const QString &storefrontCode) {
    const QString added = entry(adamID, storefrontCode);
    if (m_entries.contains(added))
        return;
    m_entries.insert(added);
    store();
}

void UnfinishedDiscoveries::finish(qint64 adamID, const QString &storefrontCode) {
    if (m_entries.remove(entry(adamID, storefrontCode)))
        store();
}

bool UnfinishedDiscoveries::contains(qint64 adamID, const QString &storefrontCode) const {
    return m_entries.contains(entry(adamID, storefrontCode));
}

void UnfinishedDiscoveries::store() {
    if (!m_defaults)
        return;
    const QString name = QString::fromLatin1(key);
    // An empty set removes the key instead of storing an empty list. The list is sorted so the
    // stored order does not follow the set's hash order.
    if (m_entries.isEmpty()) {
        m_defaults->remove(name);
        return;
    }
    QStringList list(m_entries.begin(), m_entries.end());
    std::sort(list.begin(), list.end());
    m_defaults->setValue(name, list);
}

} // namespace Vemra
