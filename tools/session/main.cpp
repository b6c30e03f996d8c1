// tarvel-session [ARGUMENT...]: the device's home. It keeps a launcher on the screen: before each
// start it brings the device up to date with the device tool, and it starts the launcher again
// after the settings program's window has ended (that program closes the launcher) or after the
// launcher crashed. A launcher that ends with exit 0 by its own choice ends the session. SIGTERM
// (or SIGINT, SIGHUP) ends the launcher it started and then the session. So does the loss for good
// of the display it ran on: its server's socket gone, or nobody answering there for 10 s; a display
// that was never up is waited for.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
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
#include "tools/session/display_watch.h"

extern char** environ;

namespace {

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

const char16_t LAUNCHER_CLASS[] = u"Tarvel";
const char16_t SETTINGS_CLASS[] = u"Tarvel Settings";

sigset_t endingSignals;
bool ending = false;

int Usage(FILE* out) {
    std::fprintf(out,
                 "usage: tarvel-session [ARGUMENT...]\n"
                 "  Keeps the launcher of the device named by TARVEL_DEVICE on the screen: lays the device\n"
                 "  out with tarvel-device before each start, starts the launcher (with the arguments\n"
                 "  given), and starts it again when the settings program's window has ended or when\n"
                 "  the launcher crashed. A launcher that exits with 0 by itself ends the session.\n"
                 "       tarvel-session --help | --version\n");
    return out == stdout ? 0 : 2;
}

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

// Waits up to `ms` for an ending signal; true once one came.
bool WaitForEnding(long ms) {
    if (ending) return true;
    timespec timeout{ms / 1000, (ms % 1000) * 1000000L};
    int got = sigtimedwait(&endingSignals, nullptr, &timeout);
    if (got > 0) ending = true;
    return ending;
}

pid_t Start(const std::vector<std::string>& argv, bool quiet) {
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
        std::fprintf(stderr, "tarvel-session: cannot start %s: %s\n", args[0], std::strerror(error));
        return -1;
    }
    return pid;
}

// Waits for a child; on an ending signal it is asked to end, then killed after 5 s. Returns the
// wait status.
int WaitForChild(pid_t pid) {
    int status = 0;
    long killAt = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return status;
        if (ending && killAt == 0) {
            kill(pid, SIGTERM);
            killAt = NowMs() + 5000;
        }
        if (killAt && NowMs() >= killAt) kill(pid, SIGKILL);
        WaitForEnding(POLL_MS);
    }
}

bool SettingsShown() { return FindWindowW(SETTINGS_CLASS, nullptr) != nullptr; }
bool LauncherShown() { return FindWindowW(LAUNCHER_CLASS, nullptr) != nullptr; }

void WaitWhile(bool (*shown)()) {
    while (!ending && shown()) WaitForEnding(POLL_MS);
}

// The display the launchers show on, as the session last found it.
struct DisplayWatch {
    bool wasUp = false;
    DisplaySocket socket;  // that answered when it was up
    long downSince = -1;   // when it was first found not answering after it was up
};

// True when the display the session ran on is gone for good; it says so. A server that took its
// name later is another display: launchers would meet whatever it shows.
bool DisplayLost(DisplayWatch* watch) {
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
        std::fprintf(stderr, "tarvel-session: the display (%s) has gone; ending\n", WatchedDisplayName().c_str());
        return true;
    }
    long now = NowMs();
    if (watch->downSince < 0) watch->downSince = now;
    if (now - watch->downSince < DISPLAY_LOST_MS) return false;
    std::fprintf(stderr, "tarvel-session: the display (%s) has not answered for %ld s; ending\n",
                 WatchedDisplayName().c_str(), DISPLAY_LOST_MS / 1000);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> launcherArguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return Usage(stdout);
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tarvel-session %s\n", TARVEL_VERSION);
            return 0;
        }
        launcherArguments.push_back(argv[i]);
    }

    // The signals are taken in the waits, never by a handler; the children get them back.
    sigemptyset(&endingSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endingSignals, signal);
    sigprocmask(SIG_BLOCK, &endingSignals, nullptr);

    // The programs find the same device by themselves; the device tool is told it.
    std::string device = HostDeviceRoot();
    setenv("TARVEL_DEVICE", device.c_str(), 1);
    HostStartMessaging();
    std::string deviceTool = ToolFolder() + "/tarvel-device";
    std::string launcher = device + "/Program Files/Tarvel/Tarvel.exe";

    long backoff = 0;
    DisplayWatch display;
    while (!ending && !DisplayLost(&display)) {
        pid_t tool = Start({deviceTool, device}, true);
        if (tool > 0) {
            int status = WaitForChild(tool);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::fprintf(stderr, "tarvel-session: the device %s was not wholly laid out\n", device.c_str());
        }
        if (ending) break;

        std::vector<std::string> command{launcher};
        command.insert(command.end(), launcherArguments.begin(), launcherArguments.end());
        long started = NowMs();
        pid_t pid = Start(command, false);
        int status = pid > 0 ? WaitForChild(pid) : (1 << 8);
        if (ending) break;

        bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (cleanExit) {
            // Closed by the settings program, whose window is up by then: back when it has gone.
            if (!SettingsShown()) break;
            WaitWhile(SettingsShown);
            backoff = 0;
            continue;
        }
        if (DisplayLost(&display)) break;
        if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_ALREADY_RUNNING) {
            // Another launcher of this device is on the screen: this home takes over when it ends.
            WaitWhile(LauncherShown);
        } else if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "tarvel-session: the launcher ended by signal %d; starting it again\n",
                         WTERMSIG(status));
        } else {
            std::fprintf(stderr, "tarvel-session: the launcher exited with %d; starting it again\n",
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        if (NowMs() - started < QUICK_FAILURE_MS) backoff = backoff ? std::min(backoff * 2, LONGEST_BACKOFF_MS) : 200;
        else backoff = 0;
        if (backoff) WaitForEnding(backoff);
    }
    HostStopMessaging();
    return 0;
}
