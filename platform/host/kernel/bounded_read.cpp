/*
 * Opens and reads regular files no larger than the caller's cap, and reports the outcome as a
 * HostFileCheck. The open step judges the descriptor it already holds, not the path, so the file
 * checked is the file read. The read step builds on it and enforces the cap again, since the size
 * can change after the check.
 */
#include "platform/host/internal/bounded_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

HostFileCheck HostOpenRegularFile(const std::string& path, size_t cap, int* fd, struct stat* info) {
    *fd = -1;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return HostFileCheck::MISSING;
        if (errno == ENXIO || errno == EISDIR) return HostFileCheck::NOT_REGULAR;
        return HostFileCheck::FAILED;
    }
    struct stat st;
    HostFileCheck check = HostFileCheck::OPENED;
    if (fstat(opened, &st) != 0) {
        check = HostFileCheck::FAILED;
    } else if (!S_ISREG(st.st_mode)) {
        check = HostFileCheck::NOT_REGULAR;
    } else if (static_cast<unsigned long long>(st.st_size) > cap) {
        check = HostFileCheck::TOO_LARGE;
    } else {
        // The flag was only needed for the open; the caller gets a blocking descriptor.
        int flags = fcntl(opened, F_GETFL);
        if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) check = HostFileCheck::FAILED;
    }
    if (check != HostFileCheck::OPENED) {
        close(opened);
        return check;
    }
    // From here the caller owns the descriptor and must close it; on every other result *fd stays
    // -1.
    if (info != nullptr) *info = st;
    *fd = opened;
    return check;
}

HostFileCheck HostReadRegularFile(const std::string& path, size_t cap, std::string* bytes, struct stat* info) {
    bytes->clear();
    int fd;
    struct stat st;
    HostFileCheck check = HostOpenRegularFile(path, cap, &fd, &st);
    if (check != HostFileCheck::OPENED) return check;
    // One byte past what fstat said shows a file that grew meanwhile; it is read on to the cap.
    bytes->resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    while (true) {
        if (done == bytes->size()) {
            if (bytes->size() > cap) {
                check = HostFileCheck::TOO_LARGE;
                break;
            }
            // The buffer never exceeds cap + 1 bytes, and filling that last byte proves the file
            // too large. With cap 10 and 4 bytes at opening, it starts at 5 and grows to 5 + 1 + 5
            // = 11.
            bytes->resize(bytes->size() + 1 + (cap - bytes->size() < 65536 ? cap - bytes->size() : 65536));
        }
        ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            check = HostFileCheck::FAILED;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (check != HostFileCheck::OPENED) {
        bytes->clear();
        return check;
    }
    bytes->resize(done);
    // This is the state at opening, so st_size can differ from bytes->size().
    if (info != nullptr) *info = st;
    return check;
}
