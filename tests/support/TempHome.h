#pragma once
// A fresh, empty Application Support folder for one test: XDG_DATA_HOME points
// into a temporary folder while the fixture lives and is restored afterwards.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString applicationSupport() const;   // == QStandardPaths GenericDataLocation while alive
    QString applicationFolder() const;    // <Application Support>/com.velquarisoft.Vemra
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDataHome;
    bool m_hadDataHome = false;
};

} // namespace TestSupport
