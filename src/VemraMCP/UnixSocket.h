#pragma once
// Small pieces of Unix-domain stream sockets shared by the socket server and the
// "--mcp" bridge. Every descriptor made here is close-on-exec, so a process the
// application starts never inherits one.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>

namespace VemraMCP::UnixSocket {

// The longest socket path in UTF-8 bytes. It is the smallest limit among the
// platforms the application runs on, so one path works everywhere.
inline constexpr qsizetype maxPathBytes = 103;

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};

// The address of `path`, or nothing when the path is longer than maxPathBytes
// (or holds a zero byte).
std::optional<Address> address(const QString &path);

// A blocking descriptor connected to the socket at `path`, or -1.
int connect(const QString &path);

// Writes every byte to `descriptor` (a socket, a pipe or a file), retrying
// interrupted writes; false as soon as a write fails. Writes to a socket never
// raise SIGPIPE. An empty range gives true.
bool writeAll(QByteArrayView bytes, int descriptor);

// Closes `descriptor` when it is not -1, keeping errno.
void closeDescriptor(int descriptor);

} // namespace VemraMCP::UnixSocket
