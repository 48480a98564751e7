/*
 * Builds Unix-domain socket addresses from UTF-8 paths, connects blocking stream sockets to them,
 * writes whole buffers and closes descriptors without changing errno. connect relies on address
 * for the length check and on closeDescriptor to release a socket whose connect failed. The caller
 * therefore gets either a connected descriptor or -1.
 */
#include "VemraMCP/UnixSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace VemraMCP::UnixSocket {

std::optional<Address> address(const QString &path) {
    const QByteArray bytes = path.toUtf8();
    // A zero byte would end the path early, so such paths are refused instead of being silently
    // shortened.
    if (bytes.size() > maxPathBytes || bytes.contains('\0'))
        return std::nullopt;
    // This guarantees room for the path plus the terminating zero that the value-initialised
    // sun_path already holds.
    static_assert(sizeof(sockaddr_un::sun_path) > maxPathBytes);
    Address result;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, bytes.constData(), size_t(bytes.size()));
    // For example, "/tmp/s" (6 bytes) gives offsetof plus 7, which counts the terminating zero.
    result.length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(bytes.size()) + 1);
    return result;
}

int connect(const QString &path) {
    const auto target = address(path);
    if (!target)
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    int result;
    // An interrupted connect is retried. Any other failure closes the socket so no descriptor
    // leaks.
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&target->address), target->length);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        closeDescriptor(descriptor);
        return -1;
    }
    return descriptor;
}

bool writeAll(QByteArrayView bytes, int descriptor) {
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    bool useSend = true;
    while (left > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Non-sockets fail with
        // ENOTSOCK, after which plain write is used for the rest.
        ssize_t written = useSend ? ::send(descriptor, data, size_t(left), MSG_NOSIGNAL)
                                  : ::write(descriptor, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (useSend && errno == ENOTSOCK) {
                useSend = false;   // a pipe or a file
                continue;
            }
            return false;
        }
        // Partial writes move the pointer forward until nothing is left.
        data += written;
        left -= written;
    }
    return true;
}

void closeDescriptor(int descriptor) {
    if (descriptor < 0)
        return;
    // close may set errno, and restoring it keeps the caller's error, such as the failed
    // connect's, readable.
    const int saved = errno;
    ::close(descriptor);
    errno = saved;
}

} // namespace VemraMCP::UnixSocket
