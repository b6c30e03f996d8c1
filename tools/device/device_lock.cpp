#include "device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/host/internal/device.h"

namespace {

long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void SleepMs(long long ms) {
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int OpenLockFile() {
    std::string folder, path;
    if (!HostMapDevicePath(u"\\Windows", &folder)) return -EINVAL;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return -errno;
    // Mapped again: the folder found without regard to case is the one every run locks in.
    if (!HostMapDevicePath(DEVICE_LOCK_FILE, &path)) return -EINVAL;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    return fd >= 0 ? fd : -errno;
}

}  // namespace

int LockDevice(int waitMs, DeviceLock* lock) {
    UnlockDevice(lock);
    int fd = OpenLockFile();
    if (fd < 0) return -fd;
    // flock has no time limit of its own: tried again ever less often, up to every 20 ms.
    long long deadline = NowMs() + (waitMs > 0 ? waitMs : 0);
    long long pause = 1;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock->fd = fd;
            return 0;
        }
        int error = errno;
        if (error == EINTR) continue;
        long long left = deadline - NowMs();
        if (error != EWOULDBLOCK || left <= 0) {
            close(fd);
            return error;
        }
        SleepMs(pause < left ? pause : left);
        if (pause < 20) pause *= 2;
    }
}

void UnlockDevice(DeviceLock* lock) {
    if (lock->fd < 0) return;
    close(lock->fd);  // releases the flock
    lock->fd = -1;
}
