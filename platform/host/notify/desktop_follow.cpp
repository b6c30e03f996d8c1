// The device's imported shortcuts follow the host's applications while the launcher runs. A
// thread of its own watches the XDG applications folders; when a change has settled (a package
// that installs a thousand files costs one run) it runs the device tool's --follow-desktop, which
// takes the device's lock only if it is free, brings the shortcuts up to date, drops the changed
// categories' caches and writes the change value the launcher watches. A run that found the lock
// held is tried again shortly. The window thread never waits for any of it.
#include "platform/host/internal/desktop_follow.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/internal/application_folders.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/start_menu.h"

extern char** environ;

namespace {

constexpr int SETTLE_MS = 300;        // quiet this long after the last change
constexpr int LONGEST_WAIT_MS = 1000; // but no longer than this after the first
constexpr int BUSY_RETRY_MS = 500;    // another tarvel-device held the device
constexpr int MAX_FOLDER_DEPTH = 8;   // as deep as the tool looks for entries
constexpr uint32_t FOLDER_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF;

long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void WatchTree(int fd, const std::string& folder, int depth, std::vector<int>* watches) {
    int watch = inotify_add_watch(fd, folder.c_str(), FOLDER_EVENTS | IN_ONLYDIR);
    if (watch < 0) return;
    watches->push_back(watch);
    if (depth >= MAX_FOLDER_DEPTH) return;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> children;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN))
            children.push_back(folder + "/" + name);
    }
    closedir(dir);
    for (const std::string& child : children)
        if (IsFolder(child)) WatchTree(fd, child, depth + 1, watches);
}

// Every applications folder and its subfolders; for one that is not there yet, the nearest
// folder above it that is, so that its making is seen.
void Arm(int fd, const std::vector<std::string>& folders, std::vector<int>* watches) {
    for (int watch : *watches) inotify_rm_watch(fd, watch);
    watches->clear();
    for (const std::string& folder : folders) {
        if (IsFolder(folder)) {
            WatchTree(fd, folder, 0, watches);
            continue;
        }
        for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/', slash - 1)) {
            std::string above(folder, 0, slash);
            if (!IsFolder(above)) continue;
            int watch = inotify_add_watch(fd, above.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
            if (watch >= 0) watches->push_back(watch);
            break;
        }
    }
}

// The tool beside the programs in a build, in the tools' folder of an installation.
std::string DeviceTool() {
    char exe[PATH_MAX];
    if (realpath("/proc/self/exe", exe) == nullptr) return {};
    std::string folder(exe);
    folder.resize(folder.rfind('/'));
    for (std::string candidate : {folder + "/" TARVEL_TOOL_FROM_PROGRAMS "/tarvel-device", folder + "/tarvel-device"})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

// The tool's exit code; -1 when it could not be run.
int RunFollowRun(const std::string& tool, const std::string& device) {
    std::vector<std::string> args{tool, device, "--follow-desktop"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int error = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Follow(std::string tool, std::string device) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> folders = HostApplicationFolders();
    std::vector<int> watches;
    Arm(fd, folders, &watches);
    // Once at the start, for what changed before the watches were set.
    long long first = NowMs(), due = first + SETTLE_MS;
    for (;;) {
        long long now = NowMs();
        if (due >= 0 && now >= due) {
            due = RunFollowRun(tool, device) == DEVICE_TOOL_BUSY ? NowMs() + BUSY_RETRY_MS : -1;
            first = NowMs();
            continue;
        }
        pollfd wait{fd, POLLIN, 0};
        int ready = poll(&wait, 1, due < 0 ? -1 : static_cast<int>(due - now));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        alignas(inotify_event) char buffer[8192];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        // A folder made or removed changes what is watched.
        Arm(fd, folders, &watches);
        now = NowMs();
        if (due < 0) first = now;
        due = std::min(now + SETTLE_MS, first + LONGEST_WAIT_MS);
    }
    close(fd);
}

}  // namespace

void HostFollowDesktopApps() {
    static std::once_flag started;
    std::call_once(started, [] {
        std::string device = HostDeviceRoot();
        std::string record;
        if (device.empty() || !HostMapDevicePath(IMPORTED_RECORD, &record) || access(record.c_str(), F_OK) != 0) return;
        std::string tool = DeviceTool();
        if (tool.empty()) return;
        std::thread(Follow, tool, device).detach();
    });
}
