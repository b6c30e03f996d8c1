// tarvel-device DIR [--samples] [--import-desktop] [--follow-desktop]: lays out the device folder
// DIR, creating what is missing and never overwriting a user's files, and brings the shortcuts of
// the host's applications up to date.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_lock.h"
#include "device_tool.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/device.h"

namespace {

const char USAGE[] =
    "usage: tarvel-device DIR [--samples] [--import-desktop | --follow-desktop]\n"
    "       tarvel-device --help | --version\n"
    "  Lays out a device in DIR: the Start menu's five category folders, links to the installed\n"
    "  programs in \\Program Files\\Tarvel, skins and language files. Only what is missing is\n"
    "  created; a user's files are never overwritten. A new device gets a shortcut for every\n"
    "  application of this machine's desktop entries, and each run brings them up to date\n"
    "  (added, renamed, removed with their application); a shortcut the user made or changed\n"
    "  is never touched. A machine without desktop entries gets sample shortcuts instead.\n"
    "  --samples         a new device gets the sample shortcuts, and no applications.\n"
    "  --import-desktop  brings the applications' shortcuts up to date now, and from then on at\n"
    "                    every run (for a device laid out with --samples or by an older tool).\n"
    "  --follow-desktop  only that, when the device follows the desktop; gives up at once (exit\n"
    "                    75) while another tarvel-device works on the device. The launcher runs\n"
    "                    it when the applications change.\n"
    "  TARVEL_ASSETS     the folder of the skins and language files to add (default: found\n"
    "                    beside this tool).\n"
    "  TARVEL_DEVICE_LOCK_WAIT_MS  how long to wait for another tarvel-device working on the same\n"
    "                    device (default 30000).\n";

constexpr int DEFAULT_LOCK_WAIT_MS = 30000;

int Usage() {
    fputs(USAGE, stderr);
    return 2;
}

// Resolves the running program's own link, so the result does not depend on the current folder:
// /opt/t/tarvel-device gives /opt/t. If that fails, the current folder stands in.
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
    bool importDesktop = false, followDesktop = false, samples = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--import-desktop") {
            importDesktop = true;
        } else if (argument == "--follow-desktop") {
            followDesktop = true;
        } else if (argument == "--samples") {
            samples = true;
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
    if (folder.empty() || (importDesktop && followDesktop)) return Usage();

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
    if (int error = LockDevice(followDesktop ? 0 : lockWaitMs, &lock); error != 0) {
        if (followDesktop && error == EWOULDBLOCK) return DEVICE_TOOL_BUSY;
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
    if (followDesktop) {
        // The folders as they are: moving them is the work of a full run.
        if (DeviceFollowsDesktop() && ReadLaidOutTitles(&titles))
            SyncDesktopApps(titles, ImportableDesktopApps(), &counts);
        return counts.failed > 0 ? 1 : 0;
    }
    // A new device holds the user's applications; the samples are for one asked for, or a
    // machine without applications.
    bool follows = DeviceFollowsDesktop() || importDesktop;
    std::vector<DesktopApp> apps;
    bool firstLayout = false;
    if (!follows && !samples && !ReadLaidOutTitles(&titles)) apps = ImportableDesktopApps();
    bool foldersPlaced = LayOutDevice(ToolFolder(), samples || (!follows && apps.empty()), &titles, &firstLayout,
                                      &counts);
    if (foldersPlaced) {
        follows = follows || (firstLayout && !samples);
        if (follows) SyncDesktopApps(titles, apps.empty() ? ImportableDesktopApps() : apps, &counts);
        DropStaleCaches(titles);
    }
    printf("tarvel-device: %s: %d created, %d updated, %d kept%s\n", root.c_str(), counts.created, counts.updated,
           counts.kept, counts.failed > 0 ? " (with errors)" : "");
    return counts.failed > 0 ? 1 : 0;
}
