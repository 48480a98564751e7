/*
 * Implements UserDefaults over a QSettings store plus an in-memory map of registered defaults.
 * Reads check the stored value first and then the map. Writes, removals and keys() touch only the
 * store, so registered defaults are never persisted.
 */
#include "Platform/UserDefaults.h"

namespace Platform {

UserDefaults::UserDefaults() : m_settings(std::make_unique<QSettings>()) {}

UserDefaults::UserDefaults(const QString &iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

UserDefaults &UserDefaults::standard() {
    // Function-local static built on the first call with the default QSettings constructor, so the
    // organisation and application names must be set before that call.
    static UserDefaults instance;
    return instance;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults) {
    // Later registrations overwrite earlier ones key by key; registered keys missing from
    // `defaults` keep their values.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_defaults.insert(it.key(), it.value());
}

QVariant UserDefaults::value(const QString &key) const {
    if (m_settings->contains(key))
        return m_settings->value(key);
    // A key that is neither stored nor registered gives an invalid QVariant.
    return m_defaults.value(key);
}

bool UserDefaults::contains(const QString &key) const { return m_settings->contains(key); }

void UserDefaults::setValue(const QString &key, const QVariant &value) { m_settings->setValue(key, value); }

void UserDefaults::remove(const QString &key) { m_settings->remove(key); }

QStringList UserDefaults::keys() const { return m_settings->allKeys(); }

void UserDefaults::sync() { m_settings->sync(); }

std::optional<bool> asBoolean(const QVariant &value) {
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Only the exact, case-sensitive texts count: "True", "1" or a number give nullopt.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<bool> UserDefaults::storedBool(const QString &key) const {
    if (!m_settings->contains(key))
        return std::nullopt;
    return asBoolean(m_settings->value(key));
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const {
    // A stored value that is not Boolean, such as the text "yes", falls through to the registered
    // default as if it were missing.
    if (auto stored = storedBool(key))
        return *stored;
    if (auto registered = asBoolean(m_defaults.value(key)))
        return *registered;
    return fallback;
}

// Goes through value(), so a registered default answers for an unwritten key.
QString UserDefaults::stringValue(const QString &key) const { return value(key).toString(); }

} // namespace Platform
