/*
 * Decides this process's role with a lock file and a local socket kept in one folder. acquire()
 * takes the role. A primary keeps the lock in m_lock for as long as this object lives and answers
 * every connection line by line in onConnection. A secondary calls notifyPrimary, which writes one
 * line and waits for "ok" under a single deadline.
 */
#include "Vemra/Shell/SingleInstance.h"
#include "VemraMCP/MCPBridge.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

namespace Vemra {

namespace {

Q_LOGGING_CATEGORY(instance, "com.velquarisoft.Vemra.instance")

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const { return QDir(m_folder).filePath(QStringLiteral("instance.sock")); }

QString SingleInstance::lockPath() const { return QDir(m_folder).filePath(QStringLiteral("instance.lock")); }

bool SingleInstance::takeBridgeStartMark() { return VemraMCP::MCPBridge::takeBridgeStartMark(); }

SingleInstance::Role SingleInstance::acquire() {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder)) {
        qCCritical(instance).noquote() << QStringLiteral("Running without the one-instance guard: %1 cannot be created.")
                                              .arg(m_folder);
        return Role::unguarded;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0);   // only a lock whose process is gone is stale
    // tryLock(0) never waits. LockFailedError means another live process holds the lock. Any other
    // error, such as permission, gives up the guard and drops the half-made lock.
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return Role::secondary;
        qCCritical(instance).noquote() << QStringLiteral("Running without the one-instance guard: %1 cannot be written.")
                                              .arg(lockPath());
        m_lock.reset();
        return Role::unguarded;
    }
    // A socket file left by a process that died goes first.
    QLocalServer::removeServer(socketPath());
    // The server is a child of this object and closes with it.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // A failed listen still returns primary because the lock is held. Later starts then become
    // secondary, and their notifyPrimary runs out of time.
    if (!m_server->listen(socketPath()))
        qCCritical(instance).noquote() << QStringLiteral("Later starts cannot reach this one: %1")
                                              .arg(m_server->errorString());
    return Role::primary;
}

void SingleInstance::onConnection() {
    // Takes every connection queued since the last signal, not just one.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Every complete line gets "ok", whatever it says. Only "show" also emits
            // showRequested, so "hello" is simply acknowledged.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line == "show")
                    emit showRequested();
                socket->write("ok\n");
                socket->flush();
            }
            // Nobody says more than one line; a peer that sends junk without end is dropped.
            if (socket->bytesAvailable() > 256)
                socket->abort();
        });
    }
}

// One deadline of connectTimeoutMs covers connecting, writing and reading the reply together.
// Connection attempts repeat every 50 ms, blocking the calling thread, until the primary listens
// or time runs out.
bool SingleInstance::notifyPrimary(bool raiseWindow) {
    // The primary may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(connectTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        // Each wait is at least 1 ms, so even a spent deadline gives the socket one short bounded
        // try.
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(raiseWindow ? "show\n" : "hello\n");
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    // Loops until a whole line has arrived, since the reply may come in pieces.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    // Anything but "ok", or a connection that closes, counts as no answer.
    return socket.readLine().trimmed() == "ok";
}

} // namespace Vemra
