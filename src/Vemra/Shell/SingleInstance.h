#pragma once
// One running application per user. The first process to take the lock file
// "instance.lock" in the application folder is the primary instance and
// listens on the local socket "instance.sock" beside it (owner only). A later
// start finds the lock taken, connects and says either
//   "show"  (a start by the user: the primary brings its main window up), or
//   "hello" (a start by the assistant bridge: nothing is raised),
// gets "ok" back and exits. A start counts as the bridge's when the variable
// VEMRA_BRIDGE_START is "1" in its environment (the entry reads no argument
// but "--mcp", so the mark travels in the environment; the bridge sets it).
// A lock left by a process that died is taken over. When the folder cannot be
// used the process runs unguarded (and says so in the log).
#include "VemraMCP/MCPBridge.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace Vemra {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char *bridgeStartVariable = VemraMCP::MCPBridge::bridgeStartVariable;
    static constexpr int connectTimeoutMs = 5'000;

    enum class Role { primary, secondary, unguarded };

    // `folder`: where the lock and the socket live (the application folder).
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (primary, then listening), or finds another instance
    // (secondary), or cannot tell (unguarded).
    Role acquire();
    // Secondary only: tells the primary about this start; true when it answered.
    bool notifyPrimary(bool raiseWindow);

    // Whether this process was started by the assistant bridge; the mark is
    // removed from the environment, so processes started later do not inherit it.
    static bool takeBridgeStartMark();

    QString socketPath() const;
    QString lockPath() const;

signals:
    // A later start asked to see the main window.
    void showRequested();

private:
    void onConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace Vemra
