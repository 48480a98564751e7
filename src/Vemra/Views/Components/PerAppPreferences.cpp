/*
 * Keeps each tracked app's view settings directly in the user defaults, with no copy held in
 * between. Each key is a prefix followed by the app id, as key() builds it. JSON values are
 * written by store() and read back by storedData(). The market is stored as a plain string.
 */
#include "Vemra/Views/Components/PerAppPreferences.h"

#include "Platform/Log.h"

namespace Vemra {

PerAppPreferences::PerAppPreferences(Platform::UserDefaults &defaults) : m_defaults(defaults) {}

// Example: prefix "keywordSort." and app 42 give the key "keywordSort.42".
QString PerAppPreferences::key(const QString &prefix, qint64 appID) {
    return prefix + QString::number(appID);
}

void PerAppPreferences::store(const QByteArray &data, const QString &key) {
    m_defaults.setValue(key, data);
}

std::optional<QByteArray> PerAppPreferences::storedData(const QString &key) {
    if (!m_defaults.contains(key))
        return std::nullopt;
    const QVariant value = m_defaults.value(key);
    // A value of another type reads as nothing and is left in place, so load() treats it as absent
    // rather than resetting it.
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return std::nullopt;
    return value.toByteArray();
}

void PerAppPreferences::reset(const QString &key, const QString &reason) {
    qCInfo(Platform::Log::preferences).noquote()
        << QStringLiteral("Stored %1 could not be read (%2), reset to default.").arg(key, reason);
    // With the key gone, the next load() returns nothing straight away instead of failing to
    // decode again.
    m_defaults.remove(key);
}

std::optional<QString> PerAppPreferences::insightsMarket(qint64 appID) {
    const QString marketKey = key(insightsMarketPrefix, appID);
    if (!m_defaults.contains(marketKey))
        return std::nullopt;
    const QVariant value = m_defaults.value(marketKey);
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

void PerAppPreferences::setInsightsMarket(const QString &storefrontCode, qint64 appID) {
    m_defaults.setValue(key(insightsMarketPrefix, appID), storefrontCode);
}

void PerAppPreferences::removeAll(qint64 appID) {
    // This list must cover every prefix the class writes, or that setting is left behind when the
    // app goes.
    for (const QString &prefix :
         {keywordFilterPrefix, keywordSortPrefix, keywordTabPrefix, suggestionSortPrefix, insightsMarketPrefix})
        m_defaults.remove(key(prefix, appID));
}

} // namespace Vemra
