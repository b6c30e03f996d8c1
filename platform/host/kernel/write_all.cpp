/*
 * Writes a whole buffer, resuming after short writes and EINTR; it tries send first, because
 * MSG_NOSIGNAL turns a closed peer's SIGPIPE into an error, and switches to write once ENOTSOCK
 * shows a non-socket.
 */
#include "platform/host/internal/write_all.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

bool HostWriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    bool socket = true;
    while (size) {
        ssize_t wrote = socket ? send(fd, bytes, size, MSG_NOSIGNAL) : write(fd, bytes, size);
        if (wrote < 0 && errno == ENOTSOCK && socket) {
            socket = false;
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}
