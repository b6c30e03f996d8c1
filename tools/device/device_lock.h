// One device tool at a time per device: an exclusive flock on the device's
// \Windows\tarvel-device.lock, held until it is released or its process ends (a killed holder
// frees it at once). The tool waits for it, within a bound; upkeep that runs inside a program's
// start or while it runs only tries it, and skips its work while another holds it.
//
// Needs only the device's path mapping and POSIX, so that the host layer can take it over as it is.
#pragma once

constexpr char16_t DEVICE_LOCK_FILE[] = u"\\Windows\\tarvel-device.lock";

struct DeviceLock {
    int fd = -1;
};

// Takes the lock of the current device (TARVEL_DEVICE), waiting at most waitMs for another
// holder to let go; 0 only tries. Returns 0 when taken, EWOULDBLOCK when another still holds it,
// else the errno that kept the lock file from being made or opened (EROFS, ENOSPC, ...).
int LockDevice(int waitMs, DeviceLock* lock);
void UnlockDevice(DeviceLock* lock);
