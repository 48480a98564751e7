#pragma once
// A fresh, empty data home (XDG_DATA_HOME) for one test: XDG_DATA_HOME points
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
    QString dataHome() const;   // == QStandardPaths GenericDataLocation while alive
    QString applicationFolder() const;    // <data home>/com.velquarisoft.Vemra
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDataHome;
    bool m_hadDataHome = false;
};

} // namespace TestSupport
