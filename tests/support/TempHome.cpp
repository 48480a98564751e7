/*
 * Saves XDG_DATA_HOME, points it at a "share" folder inside a fresh temporary directory, and on
 * destruction restores the saved value or unsets the variable.
 */
#include "support/TempHome.h"

#include "Platform/AppPaths.h"

#include <QDir>

namespace TestSupport {

TempHome::TempHome() {
    // Presence is kept apart from the value, so a variable set to empty comes back empty instead
    // of being removed.
    m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previousDataHome = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(dataHome());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
}

TempHome::~TempHome() {
    if (m_hadDataHome)
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString TempHome::dataHome() const { return m_dir.filePath(QStringLiteral("share")); }

QString TempHome::applicationFolder() const {
    return QDir(dataHome()).filePath(QString::fromLatin1(Platform::AppPaths::bundleIdentifier));
}

} // namespace TestSupport
