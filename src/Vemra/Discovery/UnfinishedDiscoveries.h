#pragma once
// The storefronts of an app whose last app discovery stored part of what it
// found and then ended before retiring what it no longer finds (every request
// failed, the lookup failed, it was cancelled or the process stopped), or
// retired although one of its saves or reads failed. Such a storefront looks
// freshly discovered by the dates of its suggestions, yet still needs a
// discovery: DiscoveryService::needsDiscovery asks here first.
//
// Kept in memory and, when given user defaults, under "discoveriesUnfinished"
// (a list of "<App Store id>/<storefront code>"), so a restart still retries.
// Main thread only.
#include "Platform/UserDefaults.h"

#include <QSet>
#include <QString>

namespace Vemra {

class UnfinishedDiscoveries {
public:
    static constexpr const char *key = "discoveriesUnfinished";

    // Reads the stored list when `defaults` is given.
    explicit UnfinishedDiscoveries(Platform::UserDefaults *defaults = nullptr);

    // A discovery of the app's storefront stored its first rows.
    void begin(qint64 adamID, const QString &storefrontCode);
    // A discovery of the app's storefront stored its whole list, retired the
    // rest, and no save or read of it failed.
    void finish(qint64 adamID, const QString &storefrontCode);
    bool contains(qint64 adamID, const QString &storefrontCode) const;

private:
    static QString entry(qint64 adamID, const QString &storefrontCode);
    void store();

    Platform::UserDefaults *m_defaults;
    QSet<QString> m_entries;
};

} // namespace Vemra
