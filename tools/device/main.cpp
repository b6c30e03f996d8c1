// tarvel-device DIR [--import-desktop]: lays out the device folder DIR, creating what is missing
// and never overwriting a user's files.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_lock.h"
#include "device_tool.h"
#include "platform/host/internal/device.h"

namespace {

const char USAGE[] =
    "usage: tarvel-device DIR [--import-desktop]\n"
    "       tarvel-device --help | --version\n"
    "  Lays out a device in DIR: the Start menu's five category folders, links to the installed\n"
    "  programs in \\Program Files\\Tarvel, skins, language files and sample shortcuts. Only what\n"
    "  is missing is created; a user's files are never overwritten.\n"
    "  --import-desktop  also adds a shortcut for every application of this machine.\n"
    "  TARVEL_ASSETS     the folder of the skins and language files to add (default: found\n"
    "                    beside this tool).\n"
    "  TARVEL_DEVICE_LOCK_WAIT_MS  how long to wait for another tarvel-device working on the same\n"
    "                    device (default 30000).\n";

constexpr int DEFAULT_LOCK_WAIT_MS = 30000;

int Usage() {
    fputs(USAGE, stderr);
    return 2;
}

std::string ToolFolder() {
    char exe[PATH_MAX];
    if (realpath("/proc/self/exe", exe) == nullptr) return ".";
    std::string path = exe;
    return path.substr(0, path.rfind('/'));
}

// Every missing folder of a host path, as mkdir -p; 0 or the errno of the one that failed.
int MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// -1 when the value is not a number of milliseconds.
int LockWaitMs() {
    const char* value = getenv("TARVEL_DEVICE_LOCK_WAIT_MS");
    if (value == nullptr || value[0] == 0) return DEFAULT_LOCK_WAIT_MS;
    char* end = nullptr;
    errno = 0;
    long ms = strtol(value, &end, 10);
    return *end != 0 || errno != 0 || ms < 0 || ms > 24L * 3600 * 1000 ? -1 : static_cast<int>(ms);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool importDesktop = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--import-desktop") {
            importDesktop = true;
        } else if (argument == "-h" || argument == "--help") {
            fputs(USAGE, stdout);
            return 0;
        } else if (argument == "--version") {
            printf("tarvel-device %s\n", TARVEL_VERSION);
            return 0;
        } else if (argument.size() > 1 && argument[0] == '-') {
            fprintf(stderr, "tarvel-device: unknown option %s\n", argument.c_str());
            return Usage();
        } else if (folder.empty()) {
            folder = argument;
        } else {
            fprintf(stderr, "tarvel-device: more than one folder given\n");
            return Usage();
        }
    }
    if (folder.empty()) return Usage();

    int lockWaitMs = LockWaitMs();
    if (lockWaitMs < 0) {
        fprintf(stderr, "tarvel-device: TARVEL_DEVICE_LOCK_WAIT_MS is not a number of milliseconds\n");
        return 2;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "tarvel-device: %s is not a folder\n", folder.c_str());
        return 1;
    }
    // Made here rather than by the device's root, so that what keeps it from being made is told.
    if (int error = MakeFolders(folder); error != 0) {
        fprintf(stderr, "tarvel-device: cannot create %s: %s\n", folder.c_str(), strerror(error));
        return 1;
    }
    setenv("TARVEL_DEVICE", folder.c_str(), 1);
    HostResetDeviceRoot();
    const std::string& root = HostDeviceRoot();
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(root.c_str(), W_OK) != 0) {
        fprintf(stderr, "tarvel-device: cannot write %s: %s\n", folder.c_str(), strerror(errno));
        return 1;
    }
    // One tool at a time on a device, for the whole run: another waits, and never works beside it.
    DeviceLock lock;
    if (int error = LockDevice(lockWaitMs, &lock); error != 0) {
        std::string lockPath;
        HostMapDevicePath(DEVICE_LOCK_FILE, &lockPath);
        if (error == EWOULDBLOCK)
            fprintf(stderr, "tarvel-device: %s: another tarvel-device has held %s for %d ms; gave up waiting\n",
                    root.c_str(), lockPath.c_str(), lockWaitMs);
        else
            fprintf(stderr, "tarvel-device: cannot lock %s: %s\n", lockPath.c_str(), strerror(error));
        return 1;
    }

    LayoutCounts counts;
    CategoryTitles titles;
    bool foldersPlaced = LayOutDevice(ToolFolder(), &titles, &counts);
    if (importDesktop && foldersPlaced) ImportDesktopApps(titles, &counts);
    printf("tarvel-device: %s: %d created, %d updated, %d kept%s\n", root.c_str(), counts.created, counts.updated,
           counts.kept, counts.failed > 0 ? " (with errors)" : "");
    return counts.failed > 0 ? 1 : 0;
}
