#pragma once
// The user defaults: the application's only configuration, kept by QSettings.
//
// Registered defaults answer for keys that were never written. Boolean keys are
// read with boolValue(): a stored value counts as Boolean when it is a bool or the
// text "true"/"false" (QSettings' INI files give bools back as text); a missing
// or non-Boolean value reads as the registered Boolean default.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace Platform {

class UserDefaults {
public:
    // The application's own settings (organisation and application name of the process).
    UserDefaults();
    // A settings file of its own, for tests and tools.
    explicit UserDefaults(const QString &iniFilePath);

    // The shared instance of the process (application settings).
    static UserDefaults &standard();

    void registerDefaults(const QVariantMap &defaults);

    QVariant value(const QString &key) const;           // stored value, else registered default
    bool contains(const QString &key) const;             // stored (not the registered default)
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    void sync();

    // The stored value as a Boolean, or nullopt when it is missing or not Boolean.
    std::optional<bool> storedBool(const QString &key) const;
    // Boolean read: the stored Boolean, else the registered Boolean default, else `fallback`.
    bool boolValue(const QString &key, bool fallback = false) const;
    QString stringValue(const QString &key) const;

    QSettings &settings() { return *m_settings; }

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
};

// Reads a QVariant as a Boolean: a bool, or the text "true"/"false".
std::optional<bool> asBoolean(const QVariant &value);

} // namespace Platform
