#include "wine_session.h"

#include "tests/support/displays.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

const char* const DEVICE_DRIVE = "t:";
const int WINE_CALL_SECONDS = 60;

namespace {
// The first boot fills a whole new prefix, so it gets three times the usual limit.
const int WINE_BOOT_SECONDS = 180;
const int XVFB_START_MS = 30000;
}

WineSession::WineSession(const std::string& folder, int width, int height) : folder_(folder) {
    prefix_ = folder + "/prefix";
    fs::create_directories(prefix_);
    int fds[2];
    if (pipe(fds) != 0) return;
    // Only the write end may pass to Xvfb, which is told its number and reports its display there.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                                             "tcp", "-screen", "0", "1024x1024x24", "-noreset"},
                                    BaseEnvironment(), "", "/dev/null");
    // With our copy closed, the pipe ends if the server exits, instead of being held open from
    // this side.
    close(fds[1]);
    // A server that never accepts clients fails the run.
    display_ = ReadXDisplayName(fds[0], XVFB_START_MS);
    if (display_.empty()) return;
    // A persistent server stays up between calls, when no Wine program is running.
    if (Wine("wineserver -p") != 0) return;
    if (Wine("wineboot --init", WINE_BOOT_SECONDS) != 0) return;
    // Debian's Wine does not find its own Tahoma.
    std::string fonts = prefix_ + "/drive_c/windows/Fonts";
    fs::create_directories(fonts);
    for (const char* font : {"tahoma.ttf", "tahomabd.ttf"}) {
        // With an error code the copy does not throw: a missing font leaves the session usable.
        std::error_code error;
        fs::copy_file("/usr/share/wine/fonts/" + std::string(font), fonts + "/" + font,
                      fs::copy_options::overwrite_existing, error);
    }
    std::string setup = folder + "/setup.reg";
    WriteHostFile(setup,
               "Windows Registry Editor Version 5.00\n\n"
               // Without a window manager, every top-level window's end stalls otherwise.
               "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n\n"
               "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n\"Desktop\"=\"Default\"\n\n"
               "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n\"Default\"=\"" +
                   std::to_string(width) + "x" + std::to_string(height) +
                   "\"\n\n"
                   // A crash ends the program instead of waiting in a debugger.
                   "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\n"
                   "\"Auto\"=\"1\"\n\"Debugger\"=\"false\"\n\n"
                   // Anti-aliased text, as the programs ask with ClearType quality.
                   "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"FontSmoothing\"=\"2\"\n"
                   "\"FontSmoothingType\"=dword:00000001\n\n"
                   // The host's C locale writes the time in 24 hours: the same regional setting here.
                   "[HKEY_CURRENT_USER\\Control Panel\\International]\n\"sTimeFormat\"=\"HH:mm:ss\"\n"
                   "\"sShortTime\"=\"HH:mm\"\n\n");
    if (Wine("wine regedit /S " + Quote(DosPath(setup))) != 0) return;
    // The desktop wineboot opened has the X screen's size: a new server opens one of ours.
    if (Wine("wineserver -k") != 0 || Wine("wineserver -p") != 0) return;
    ready_ = true;
}

WineSession::~WineSession() {
    // The members still exist here, so Wine's server is ended before the X server's handle is
    // destroyed. Without a display no Wine server was started.
    if (!display_.empty()) Wine("wineserver -k");
}

std::string WineSession::error() const {
    return display_.empty() ? "Xvfb did not start" : "the Wine prefix could not be made";
}

std::vector<std::string> WineSession::Environment() const {
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    env.push_back("WINEPREFIX=" + prefix_);
    env.push_back("WINEARCH=win64");
    env.push_back("WINEDEBUG=-all");
    // Turning off mscoree and mshtml keeps the prefix's set-up from offering to install Mono and
    // Gecko, a dialog nobody could answer here.
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d");
    return env;
}

int WineSession::Wine(const std::string& command, int seconds) const {
    // The command is shell text, so callers quote their paths. Each call overwrites the log, which
    // holds the last call's output only.
    std::string line =
        "timeout -k 5 " + std::to_string(seconds) + " " + command + " > " + Quote(folder_ + "/wine.log") + " 2>&1";
    Child child({"sh", "-c", line}, Environment(), folder_);
    // The wait outlasts both of timeout's signals: with 60 seconds, TERM comes at 60, KILL at 65,
    // and the wait runs to 70.
    int code = child.Wait(seconds + 10);
    return code == 124 ? -1 : code;
}

int WineSession::WineRetried(const std::string& command) const {
    int code = -1;
    for (int attempt = 0; attempt < 3 && code != 0; ++attempt) code = Wine(command);
    return code;
}

bool WineSession::LinkDevice(const std::string& root) const {
    std::string link = prefix_ + "/dosdevices/" + DEVICE_DRIVE;
    std::error_code error;
    // An existing link would make the new one fail. Only the link goes, not the folder it names,
    // and the next call sets the error anew.
    fs::remove(link, error);
    fs::create_directory_symlink(root, link, error);
    return !error;
}

// Needs an absolute path, as Z: is the host's root: /tmp/setup.reg becomes Z:\tmp\setup.reg.
std::string WineSession::DosPath(const std::string& hostPath) {
    std::string out = "Z:" + hostPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

namespace {

// A /proc file of one process, its NUL-separated entries as they are; empty for a process that
// ended meanwhile (the C++ library throws when its read then fails).
std::string ProcFile(const std::string& pid, const char* name) {
    try {
        std::ifstream in("/proc/" + pid + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return "";
    }
}

// The processes of our programs running in this prefix.
std::vector<pid_t> ProgramsOf(const std::string& prefix) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    // The closing NUL makes the whole value match: /a/prefix does not find /a/prefix2.
    std::string mark = std::string("WINEPREFIX=") + prefix + '\0';
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        // Names that are not numbers, such as self, give 0.
        if (pid <= 0) continue;
        if (ProcFile(entry->d_name, "cmdline").find("\\Program Files\\Tarvel\\") == std::string::npos) continue;
        if (ProcFile(entry->d_name, "environ").find(mark) == std::string::npos) continue;
        found.push_back(pid);
    }
    closedir(proc);
    return found;
}

}  // namespace

void WineSession::WaitForProgramsToEnd(int seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ProgramsOf(prefix_).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Looked up again, so that only those still running are killed.
    for (pid_t pid : ProgramsOf(prefix_)) kill(pid, SIGKILL);
}
