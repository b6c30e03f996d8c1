// The device's homes. Each brings the device up to date where something changed (upkeep.h) and
// keeps a launcher on the screen: it starts the launcher again after the settings program's window
// has ended (that program closes the launcher) or after the launcher crashed. A launcher that ends
// with exit 0 by its own choice ends the home. SIGTERM (or SIGINT, SIGHUP) ends the launcher it
// started and then the home. So does the loss for good of the display it ran on: its server's
// socket gone, or nobody answering there for 10 s; a display that was never up is waited for.
// Every home holds a shared lock on home.lock in the device's runtime folder while it runs, so
// that the settings command can tell a launcher with a home from one without.
#include "tools/home/home.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/api/user.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/ipc.h"
#include "tools/home/display_watch.h"
#include "tools/home/upkeep.h"

extern char** environ;

namespace {

struct HomeKind {
    const char* command;  // its name, in its messages
    const char* usage;
    // The settings program first; the home keeps a launcher only when Settings closed one that
    // had no home of its own.
    bool settingsFirst;
    // An argument of two dashes that is not --help or --version is refused (exit 2) rather than
    // handed to the program.
    bool refusesOtherOptions;
    // A launcher that finds another copy of the device on the screen hands its command line over
    // and exits with 16. A session then waits to take over when that copy has gone; a command
    // ends at once, with 16.
    bool waitsForOtherCopy;
    // A first launcher that exits with a code before its window ever came up (no display, a
    // broken installation) ends the home with that code; otherwise it is started again, ever more
    // slowly.
    bool endsWhenFirstStartFails;
};

const char TARVEL_USAGE[] =
    "usage: tarvel [ARGUMENT...]\n"
    "       tarvel --help | --version\n"
    "Starts the launcher on your device and stays as its home: the launcher comes back\n"
    "after the settings program has closed it and after a crash. Where something of\n"
    "the device changed, it is laid out first (tarvel-device): the Start-menu folders,\n"
    "and \\Program Files\\Tarvel with links to the installed programs, the skins and the\n"
    "language files. Your own files there are never overwritten.\n"
    "Every argument not starting with -- goes to the launcher unchanged: -office,\n"
    "-multimedia, -applications, -connections or -system opens that category, -add\n"
    "the add action. With a launcher of the device already running they go to that\n"
    "one, and tarvel ends at once with 16.\n"
    "Options:\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "Variables:\n"
    "  TARVEL_DEVICE    the device folder (default $XDG_DATA_HOME/tarvel/device)\n"
    "  TARVEL_SCREEN    auto (the default: fits the display) or a screen size WxH\n"
    "  TARVEL_VIDEO     auto (the default), wayland, x11, sdl or headless\n"
    "  TARVEL_SCRIPT    file of scripted input; the clock is then virtual\n";

const char SESSION_USAGE[] =
    "usage: tarvel-session [ARGUMENT...]\n"
    "  Keeps the launcher of the device named by TARVEL_DEVICE on the screen: lays the device\n"
    "  out with tarvel-device before a start where something of it changed, starts the launcher\n"
    "  (with the arguments given), and starts it again when the settings program's window has\n"
    "  ended or when the launcher crashed. A launcher that exits with 0 by itself ends the\n"
    "  session; one that finds another copy running is started again when that copy has gone.\n"
    "       tarvel-session --help | --version\n";

const char SETTINGS_USAGE[] =
    "usage: tarvel-settings [ARGUMENT...]\n"
    "       tarvel-settings --help | --version\n"
    "Starts the launcher's settings program on your device, laying the device out first\n"
    "as tarvel does. The settings program closes a running launcher: one started by\n"
    "tarvel or tarvel-session comes back through them when the settings program ends;\n"
    "one that had no home comes back through tarvel-settings, which then stays as its\n"
    "home.\n"
    "Options:\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "Variables: as for tarvel.\n";

const HomeKind HOME_KINDS[] = {
    {.command = "tarvel", .usage = TARVEL_USAGE, .settingsFirst = false, .refusesOtherOptions = true,
     .waitsForOtherCopy = false, .endsWhenFirstStartFails = true},
    {.command = "tarvel-session", .usage = SESSION_USAGE, .settingsFirst = false, .refusesOtherOptions = false,
     .waitsForOtherCopy = true, .endsWhenFirstStartFails = false},
    {.command = "tarvel-settings", .usage = SETTINGS_USAGE, .settingsFirst = true, .refusesOtherOptions = true,
     .waitsForOtherCopy = false, .endsWhenFirstStartFails = true},
};

const int EXIT_ALREADY_RUNNING = 16;
// How often a wait looks at its child and at the settings program's window.
const long POLL_MS = 100;
// A launcher that fails sooner than this after its start is started again ever more slowly, so
// that one that cannot start (no display, a broken install) does not spin.
const long QUICK_FAILURE_MS = 5000;
const long LONGEST_BACKOFF_MS = 10000;
// A display that was up and has not answered for this long is taken for gone: a compositor that
// crashed leaves its socket, and a later one could take its name.
const long DISPLAY_LOST_MS = 10000;
const char HOME_LOCK_NAME[] = "home.lock";

const char16_t LAUNCHER_CLASS[] = u"Tarvel";
const char16_t SETTINGS_CLASS[] = u"Tarvel Settings";

sigset_t endingSignals;
// The ending signals and SIGCHLD, which wakes a wait for a child as soon as it has ended.
sigset_t wakingSignals;
bool ending = false;

struct Home {
    const HomeKind* kind = nullptr;
    std::string device;
    std::string toolFolder;
    bool messaging = false;
    int lockFd = -1;
};

std::string ToolFolder() {
    char exe[PATH_MAX];
    if (realpath("/proc/self/exe", exe) == nullptr) return ".";
    std::string path = exe;
    return path.substr(0, path.rfind('/'));
}

long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits up to `ms` for an ending signal, or less when a child ends; true once one came.
bool WaitForEnding(long ms) {
    if (ending) return true;
    timespec timeout{ms / 1000, (ms % 1000) * 1000000L};
    int got = sigtimedwait(&wakingSignals, nullptr, &timeout);
    if (got > 0 && sigismember(&endingSignals, got)) ending = true;
    return ending;
}

pid_t Start(const Home& home, const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", home.kind->command, args[0], std::strerror(error));
        return -1;
    }
    return pid;
}

bool LauncherShown();

// Waits for a child; on an ending signal it is asked to end, then killed after 5 s. Returns the
// wait status. With `shown`, it also notes whether a launcher's window came up meanwhile.
int WaitForChild(pid_t pid, bool* shown = nullptr) {
    int status = 0;
    long killAt = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return status;
        if (shown != nullptr && !*shown) *shown = LauncherShown();
        if (ending && killAt == 0) {
            kill(pid, SIGTERM);
            killAt = NowMs() + 5000;
        }
        if (killAt && NowMs() >= killAt) kill(pid, SIGKILL);
        WaitForEnding(POLL_MS);
    }
}

// A wait status as an exit code: 128 + the signal for one that was killed.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The device tool runs only when something it looks at changed since its last whole run. Its
// stamps are recorded only once a run changed nothing: what a run changed (or a change made while
// it ran) is looked at again at the next start.
void KeepDeviceUp(const Home& home) {
    DeviceStamps before = TakeDeviceStamps(home.toolFolder);
    if (StampsRecorded(before)) return;
    pid_t tool = Start(home, {home.toolFolder + "/tarvel-device", home.device}, true);
    int status = tool > 0 ? WaitForChild(tool) : (1 << 8);
    if (ending) return;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the device %s was not wholly laid out\n", home.kind->command, home.device.c_str());
        return;
    }
    DeviceStamps after = TakeDeviceStamps(home.toolFolder);
    if (after.text == before.text) RecordStamps(after);
}

void StartMessaging(Home* home) {
    if (home->messaging) return;
    home->messaging = true;
    HostStartMessaging();
}

std::string HomeLockPath() {
    std::string folder = HostDeviceRuntimeFolder("/tmp");
    return folder.empty() ? std::string() : folder + "/" + HOME_LOCK_NAME;
}

void TakeHomeLock(Home* home) {
    if (home->lockFd >= 0) return;
    std::string path = HomeLockPath();
    if (path.empty()) return;
    home->lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (home->lockFd >= 0) {
        while (flock(home->lockFd, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
}

// Whether another home of the device runs (holds its lock).
bool HomeRuns() {
    std::string path = HomeLockPath();
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool SettingsShown() { return FindWindowW(SETTINGS_CLASS, nullptr) != nullptr; }
bool LauncherShown() { return FindWindowW(LAUNCHER_CLASS, nullptr) != nullptr; }

void WaitWhile(bool (*shown)()) {
    while (!ending && shown()) WaitForEnding(POLL_MS);
}

// The display the launchers show on, as the home last found it.
struct DisplayWatch {
    bool wasUp = false;
    DisplaySocket socket;  // that answered when it was up
    long downSince = -1;   // when it was first found not answering after it was up
};

// True when the display the home ran on is gone for good; it says so. A server that took its
// name later is another display: launchers would meet whatever it shows.
bool DisplayLost(const Home& home, DisplayWatch* watch) {
    DisplaySocket socket;
    DisplayState state = ProbeDisplay(&socket);
    if (state == DisplayState::Unknown) return false;
    bool replaced = watch->wasUp && socket.inode != 0 && watch->socket.inode != 0 && !(socket == watch->socket);
    if (state == DisplayState::Up && !replaced) {
        if (!watch->wasUp || watch->socket.inode == 0) watch->socket = socket;
        watch->wasUp = true;
        watch->downSince = -1;
        return false;
    }
    if (!watch->wasUp) return false;
    if (state == DisplayState::Gone || replaced) {
        std::fprintf(stderr, "%s: the display (%s) has gone; ending\n", home.kind->command,
                     WatchedDisplayName().c_str());
        return true;
    }
    long now = NowMs();
    if (watch->downSince < 0) watch->downSince = now;
    if (now - watch->downSince < DISPLAY_LOST_MS) return false;
    std::fprintf(stderr, "%s: the display (%s) has not answered for %ld s; ending\n", home.kind->command,
                 WatchedDisplayName().c_str(), DISPLAY_LOST_MS / 1000);
    return true;
}

// Keeps a launcher on the screen until it ends by itself, the home is told to end, or the display
// has gone; the home's exit code.
int KeepLauncher(Home* home, const std::vector<std::string>& arguments, bool deviceUpToDate) {
    const HomeKind& kind = *home->kind;
    std::vector<std::string> command{home->device + "/Program Files/Tarvel/Tarvel.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    long backoff = 0;
    bool first = true;
    DisplayWatch display;
    while (!ending) {
        if (!deviceUpToDate) KeepDeviceUp(*home);
        deviceUpToDate = false;
        if (ending) break;

        long started = NowMs();
        pid_t pid = Start(*home, command, false);
        // Off the launcher's way to its window: what the waits below need.
        StartMessaging(home);
        TakeHomeLock(home);
        // The display as the first launcher meets it: one that never answered is waited for.
        if (first) DisplayLost(*home, &display);
        // Whether the first launcher came up at all, where one that never did ends the home.
        bool shown = !(first && kind.endsWhenFirstStartFails);
        int status = pid > 0 ? WaitForChild(pid, &shown) : (1 << 8);
        if (ending) break;

        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // Closed by the settings program, whose window is up by then: back when it has gone.
            if (!SettingsShown()) return 0;
            WaitWhile(SettingsShown);
            backoff = 0;
            first = false;
            continue;
        }
        if (DisplayLost(*home, &display)) break;
        bool quick = NowMs() - started < QUICK_FAILURE_MS;
        if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_ALREADY_RUNNING) {
            if (!kind.waitsForOtherCopy) return EXIT_ALREADY_RUNNING;
            // Another launcher of this device is on the screen: this home takes over when it has
            // gone, and not while the settings program that closed it is up.
            WaitWhile(LauncherShown);
            WaitWhile(SettingsShown);
        } else if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "%s: the launcher ended by signal %d; starting it again\n", kind.command,
                         WTERMSIG(status));
        } else if (!shown) {
            return ExitCode(status);  // the launcher said why
        } else {
            std::fprintf(stderr, "%s: the launcher exited with %d; starting it again\n", kind.command,
                         ExitCode(status));
        }
        first = false;
        if (quick) backoff = backoff ? std::min(backoff * 2, LONGEST_BACKOFF_MS) : 200;
        else backoff = 0;
        for (long until = NowMs() + backoff; !ending && NowMs() < until;) WaitForEnding(until - NowMs());
    }
    return 0;
}

// The settings program. A launcher that it closes comes back through its home; one that had no
// home comes back through this one, which stays as its home.
int RunSettings(Home* home, const std::vector<std::string>& arguments) {
    KeepDeviceUp(*home);
    if (ending) return 0;
    StartMessaging(home);
    bool homeless = LauncherShown() && !HomeRuns();
    std::vector<std::string> command{home->device + "/Program Files/Tarvel/Settings.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid_t pid = Start(*home, command, false);
    if (pid < 0) return 1;
    int status = WaitForChild(pid);
    if (ending) return 0;
    if (!homeless || HomeRuns() || LauncherShown()) return ExitCode(status);
    WaitWhile(SettingsShown);  // a copy that handed over to another settings window
    return KeepLauncher(home, {}, false);
}

int Usage(const HomeKind& kind, FILE* out) {
    std::fputs(kind.usage, out);
    return out == stdout ? 0 : 2;
}

}  // namespace

int RunHome(const char* name, int argc, char** argv) {
    const HomeKind* kind = nullptr;
    for (const HomeKind& row : HOME_KINDS)
        if (std::strcmp(row.command, name) == 0) kind = &row;
    if (kind == nullptr) return 2;

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return Usage(*kind, stdout);
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", kind->command, TARVEL_VERSION);
            return 0;
        }
        if (kind->refusesOtherOptions && std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "%s: unknown option %s\n", kind->command, argv[i]);
            return Usage(*kind, stderr);
        }
        arguments.push_back(argv[i]);
    }

    // The signals are taken in the waits, never by a handler; the children get them back.
    sigemptyset(&endingSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endingSignals, signal);
    wakingSignals = endingSignals;
    sigaddset(&wakingSignals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &wakingSignals, nullptr);

    // The programs find the same device by themselves; the device tool is told it.
    Home home;
    home.kind = kind;
    home.device = HostDeviceRoot();
    home.toolFolder = ToolFolder();
    setenv("TARVEL_DEVICE", home.device.c_str(), 1);
    int code = kind->settingsFirst ? RunSettings(&home, arguments) : KeepLauncher(&home, arguments, false);
    if (home.messaging) HostStopMessaging();
    return code;
}
