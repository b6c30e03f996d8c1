// Messages between the processes of one user on one device: a Unix socket per process in a
// private folder, and beside it a file per process naming its windows (class, title, handle).
//
// Every connection carries one request and its answer. The peer's user is checked on both ends
// (SO_PEERCRED); anything from another user is dropped. Only integer messages cross.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/host/api/kernel.h"
#include "platform/host/api/user.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/ipc.h"
#include "platform/host/internal/loop.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/windowing.h"
#include "platform/host/internal/write_all.h"

namespace {

const uint32_t WIRE_MAGIC = 0x4C565254;  // "TRVL"
// A peer that does not answer within these is taken for dead (or stuck) and given up on.
const int ANSWER_TIMEOUT_MS = 2000;
const int SEND_TIMEOUT_MS = 5000;
// A request is 40 bytes written at once: a connection that has not sent it by then never will.
const int REQUEST_TIMEOUT_MS = 1000;
// Connections waiting for their request; a newer one pushes out the oldest.
const size_t MAX_PENDING = 64;
// Out of descriptors with none to give back: the listening socket rests this long.
const int LISTEN_PAUSE_MS = 100;

enum class Kind : uint32_t { Post = 1, Send = 2, IsWindow = 3, Foreground = 4, ForegroundTaken = 5 };

struct Request {
    uint32_t magic;
    uint32_t kind;
    uint64_t window;  // the receiver's own handle
    uint32_t message;
    uint32_t reserved;
    uint64_t wParam;
    int64_t lParam;
};

struct Answer {
    uint32_t magic;
    uint32_t ok;
    int64_t result;
};

struct RemoteWindow {
    pid_t pid;
    uint64_t window;
};

struct Connection {
    Request request;
    size_t got = 0;
    std::chrono::steady_clock::time_point opened;
};

struct Messaging {
    bool started = false;
    bool unusable = false;
    std::string folder;
    int listenFd = -1;
    std::mutex remotesLock;
    bool listenPaused = false;
    std::chrono::steady_clock::time_point resumeAt;
    int spareFd = -1;  // given up to accept (and at once close) a connection when out of descriptors
    int timerFd = -1;  // wakes the loop for the next request deadline or the end of a pause
    std::map<uintptr_t, RemoteWindow> remotes;  // stand-in handle -> peer window
    std::map<int, Connection> connections;
};

Messaging messaging;

std::string SocketPath(pid_t pid) { return messaging.folder + "/" + std::to_string(pid) + ".sock"; }
std::string WindowsPath(pid_t pid) { return messaging.folder + "/" + std::to_string(pid) + ".win"; }

bool SameUser(int fd) {
    struct ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

bool ReadAnswer(int fd, Answer* answer, int timeoutMs, bool serveMeanwhile);
bool MessageMayCross(UINT message);

int ConnectTo(pid_t pid) {
    std::string path = SocketPath(pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !SameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request to a peer and its answer. False when the peer is gone or silent.
bool Ask(pid_t pid, const Request& request, Answer* answer, int timeoutMs) {
    int fd = ConnectTo(pid);
    if (fd < 0) return false;
    bool ok = HostWriteAll(fd, &request, sizeof request) &&
              ReadAnswer(fd, answer, timeoutMs, static_cast<Kind>(request.kind) == Kind::Send);
    close(fd);
    return ok;
}

void Forget(pid_t pid) {
    unlink(WindowsPath(pid).c_str());
    unlink(SocketPath(pid).c_str());
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// ---- the listening side -----------------------------------------------------------------------

void Reply(int fd, bool ok, LRESULT result) {
    Answer answer{WIRE_MAGIC, ok ? 1u : 0u, static_cast<int64_t>(result)};
    HostWriteAll(fd, &answer, sizeof answer);
    close(fd);
}

void Serve(int fd, const Request& request) {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    bool exists = HostIsLocalWindow(window);
    switch (static_cast<Kind>(request.kind)) {
    case Kind::IsWindow:
        Reply(fd, exists, 0);
        return;
    case Kind::Post:
        Reply(fd, exists && MessageMayCross(request.message) &&
                      PostMessageW(window, request.message, static_cast<WPARAM>(request.wParam),
                                   static_cast<LPARAM>(request.lParam)),
              0);
        return;
    case Kind::Send:
        // Handled on the window's thread in queue order, before anything posted.
        if (!exists || !MessageMayCross(request.message) ||
            !HostQueueSentMessage(window, request.message, static_cast<WPARAM>(request.wParam),
                                  static_cast<LPARAM>(request.lParam), [fd](LRESULT result) { Reply(fd, true, result); })) {
            Reply(fd, false, 0);
        }
        return;
    case Kind::Foreground:
        Reply(fd, exists, 0);
        if (exists) HostBringForward(window);
        return;
    case Kind::ForegroundTaken:
        Reply(fd, true, 0);
        HostDeactivateForOtherProgram();
        return;
    }
    Reply(fd, false, 0);
}

void DropConnection(int fd) {
    HostUnwatchFd(fd);
    messaging.connections.erase(fd);
    close(fd);
}

int Milliseconds(std::chrono::steady_clock::duration duration) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return ms < 1 ? 1 : static_cast<int>(ms);
}

void OnListenReadable(int fd, void* context);

// Closes the connections past their deadline, ends a pause that is over, and arms the timer for
// whichever of the two comes next.
void Sweep() {
    auto now = std::chrono::steady_clock::now();
    for (auto it = messaging.connections.begin(); it != messaging.connections.end();) {
        auto next = std::next(it);
        if (now - it->second.opened >= std::chrono::milliseconds(REQUEST_TIMEOUT_MS)) DropConnection(it->first);
        it = next;
    }
    if (messaging.listenPaused && now >= messaging.resumeAt && messaging.listenFd >= 0) {
        messaging.listenPaused = false;
        HostWatchFd(messaging.listenFd, OnListenReadable, nullptr);
    }
    if (messaging.timerFd < 0) return;
    int next = -1;
    for (auto& [fd, connection] : messaging.connections) {
        int left = Milliseconds(connection.opened + std::chrono::milliseconds(REQUEST_TIMEOUT_MS) - now);
        if (next < 0 || left < next) next = left;
    }
    if (messaging.listenPaused) {
        int left = Milliseconds(messaging.resumeAt - now);
        if (next < 0 || left < next) next = left;
    }
    itimerspec at = {};
    if (next > 0) {
        at.it_value.tv_sec = next / 1000;
        at.it_value.tv_nsec = static_cast<long>(next % 1000) * 1000000L;
    }
    timerfd_settime(messaging.timerFd, 0, &at, nullptr);
}

void OnTimer(int fd, void*) {
    uint64_t expirations = 0;
    while (read(fd, &expirations, sizeof expirations) > 0) {
    }
    Sweep();
}

void OnConnectionReadable(int fd, void* context) {
    auto found = messaging.connections.find(fd);
    if (found == messaging.connections.end()) {
        HostUnwatchFd(fd);
        close(fd);
        return;
    }
    Connection& connection = found->second;
    char* into = reinterpret_cast<char*>(&connection.request) + connection.got;
    ssize_t got = recv(fd, into, sizeof(Request) - connection.got, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
        DropConnection(fd);
        return;
    }
    connection.got += static_cast<size_t>(got);
    if (connection.got < sizeof(Request)) return;
    Request request = connection.request;
    HostUnwatchFd(fd);
    messaging.connections.erase(found);
    if (request.magic != WIRE_MAGIC) {
        close(fd);
        return;
    }
    Serve(fd, request);
}

// Out of descriptors, the waiting connection would keep the listening socket readable for ever:
// it is taken with the spare descriptor and closed, or the oldest pending one gives its
// descriptor back; with neither, listening rests a moment. False when nothing could be done.
bool DropOldestConnection() {
    if (messaging.connections.empty()) return false;
    auto oldest = messaging.connections.begin();
    for (auto it = messaging.connections.begin(); it != messaging.connections.end(); ++it)
        if (it->second.opened < oldest->second.opened) oldest = it;
    DropConnection(oldest->first);
    return true;
}

bool ShedConnection(int listenFd) {
    if (messaging.spareFd >= 0) {
        close(messaging.spareFd);
        int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) close(connection);
        messaging.spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (connection >= 0) return true;
    }
    return DropOldestConnection();
}

void PauseListening() {
    messaging.listenPaused = true;
    messaging.resumeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(LISTEN_PAUSE_MS);
    HostUnwatchFd(messaging.listenFd);
}

void OnListenReadable(int fd, void* context) {
    for (;;) {
        int connection = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && ShedConnection(fd)) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) PauseListening();
            break;
        }
        if (!SameUser(connection)) {
            close(connection);
            continue;
        }
        if (messaging.connections.size() >= MAX_PENDING) DropOldestConnection();
        Connection& added = messaging.connections[connection];
        added.opened = std::chrono::steady_clock::now();
        HostWatchFd(connection, OnConnectionReadable, nullptr);
    }
    Sweep();
}

// While we wait for a peer's answer, requests to us are still taken (and, while we wait for a
// sent message, messages sent to us are answered), so that two programs asking each other at the
// same time do not wait for ever.
bool ReadAnswer(int fd, Answer* answer, int timeoutMs, bool serveMeanwhile) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < sizeof *answer) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        Sweep();
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        if (messaging.listenFd >= 0) {
            if (!messaging.listenPaused) fds.push_back(pollfd{messaging.listenFd, POLLIN, 0});
            for (auto& [connection, state] : messaging.connections) fds.push_back(pollfd{connection, POLLIN, 0});
            // A deadline or the end of a pause while the answer is awaited.
            if (!messaging.connections.empty() || messaging.listenPaused) left = std::min(left, 100L);
        }
        int ready = poll(fds.data(), fds.size(), static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == messaging.listenFd) OnListenReadable(fds[i].fd, nullptr);
            // One dropped earlier in this round is no longer ours to read (or close).
            else if (messaging.connections.count(fds[i].fd) != 0) OnConnectionReadable(fds[i].fd, nullptr);
        }
        if (serveMeanwhile) {
            while (HostDispatchSentMessage()) {
            }
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = recv(fd, reinterpret_cast<char*>(answer) + got, sizeof *answer - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return answer->magic == WIRE_MAGIC;
}

// ---- what the peers advertise -----------------------------------------------------------------

struct Advertised {
    pid_t pid;
    uint64_t window;
    std::u16string className;
    std::u16string title;
};

std::string Clean(const std::u16string& text) {
    std::string utf8 = HostToUtf8(text.c_str());
    for (char& c : utf8) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return utf8;
}

std::vector<Advertised> ReadPeers() {
    std::vector<Advertised> found;
    DIR* dir = opendir(messaging.folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".win") != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        if (pid <= 0 || std::string(end) != ".win" || pid == getpid()) continue;
        if (!Alive(static_cast<pid_t>(pid))) {
            Forget(static_cast<pid_t>(pid));
            continue;
        }
        std::ifstream in(messaging.folder + "/" + name);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string handle, className, title;
            if (!std::getline(fields, handle, '\t') || !std::getline(fields, className, '\t')) continue;
            std::getline(fields, title);
            uint64_t window = std::strtoull(handle.c_str(), nullptr, 16);
            if (!window) continue;
            found.push_back(Advertised{static_cast<pid_t>(pid), window, HostFromUtf8(className.c_str()),
                                       HostFromUtf8(title.c_str())});
        }
    }
    closedir(dir);
    return found;
}

HWND StandIn(pid_t pid, uint64_t window) {
    std::lock_guard<std::mutex> guard(messaging.remotesLock);
    for (auto& [handle, remote] : messaging.remotes) {
        if (remote.pid == pid && remote.window == window) return reinterpret_cast<HWND>(handle);
    }
    uintptr_t handle = reinterpret_cast<uintptr_t>(HostNewHandle());
    messaging.remotes[handle] = RemoteWindow{pid, window};
    return reinterpret_cast<HWND>(handle);
}

bool Remote(HWND window, RemoteWindow* remote) {
    std::lock_guard<std::mutex> guard(messaging.remotesLock);
    auto found = messaging.remotes.find(reinterpret_cast<uintptr_t>(window));
    if (found == messaging.remotes.end()) return false;
    *remote = found->second;
    return true;
}

bool AskAbout(HWND window, Kind kind, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, int timeoutMs) {
    RemoteWindow remote;
    if (!messaging.started || !Remote(window, &remote)) return false;
    Request request{WIRE_MAGIC, static_cast<uint32_t>(kind), remote.window, message, 0, static_cast<uint64_t>(wParam),
                    static_cast<int64_t>(lParam)};
    Answer answer{};
    if (!Ask(remote.pid, request, &answer, timeoutMs) || !answer.ok) return false;
    if (result) *result = static_cast<LRESULT>(answer.result);
    return true;
}

void StopAtExit() { HostStopMessaging(); }

// A program ended by a signal leaves no socket or window list behind.
char socketPathForSignal[PATH_MAX];
char windowsPathForSignal[PATH_MAX];
char folderForSignal[PATH_MAX];

void RemoveOwnFiles() {
    unlink(socketPathForSignal);
    unlink(windowsPathForSignal);
    rmdir(folderForSignal);
}

void RemoveOnSignal(int signal) {
    RemoveOwnFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void CleanUpOnSignals() {
    std::snprintf(socketPathForSignal, sizeof socketPathForSignal, "%s", SocketPath(getpid()).c_str());
    std::snprintf(windowsPathForSignal, sizeof windowsPathForSignal, "%s", WindowsPath(getpid()).c_str());
    std::snprintf(folderForSignal, sizeof folderForSignal, "%s", messaging.folder.c_str());
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current;
        // A handler the program set stays; only the default ending is taken over.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(signal, RemoveOnSignal);
    }
}

// Messages that may cross: integers only, no pointers.
bool MessageMayCross(UINT message) {
    switch (message) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_KEYDOWN:
    case WM_KEYUP:
        return true;
    default:
        // The programs' own messages carry numbers, never pointers.
        return message >= WM_USER && message <= 0xBFFF;
    }
}

// Tells other processes which windows this one has (after each creation and destruction).
void AdvertiseWindows() {
    if (!messaging.started) return;
    std::ostringstream list;
    for (const HostWindowName& window : HostListWindows()) {
        char handle[32];
        std::snprintf(handle, sizeof handle, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window.handle)));
        list << handle << '\t' << Clean(window.className) << '\t' << Clean(window.title) << '\n';
    }
    std::string final = WindowsPath(getpid()), temporary = final + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << list.str();
        if (!out.flush()) return;
    }
    // Readers see the old list or the new one, never half of one; a list that cannot take the
    // old one's place leaves no file behind.
    if (rename(temporary.c_str(), final.c_str()) != 0) unlink(temporary.c_str());
}

HWND FindRemoteWindow(LPCWSTR className, LPCWSTR windowName) {
    if (!messaging.started) return nullptr;
    for (const Advertised& peer : ReadPeers()) {
        if (className && _wcsicmp(peer.className.c_str(), className) != 0) continue;
        if (windowName && peer.title != windowName) continue;
        HWND standIn = StandIn(peer.pid, peer.window);
        // The list may be older than the window: ask the peer itself.
        if (AskAbout(standIn, Kind::IsWindow, 0, 0, 0, nullptr, ANSWER_TIMEOUT_MS)) return standIn;
    }
    return nullptr;
}

bool IsRemoteWindow(HWND window) { return AskAbout(window, Kind::IsWindow, 0, 0, 0, nullptr, ANSWER_TIMEOUT_MS); }

bool PostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!MessageMayCross(message)) return false;
    return AskAbout(window, Kind::Post, message, wParam, lParam, nullptr, ANSWER_TIMEOUT_MS);
}

bool SendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!MessageMayCross(message)) return false;
    return AskAbout(window, Kind::Send, message, wParam, lParam, result, SEND_TIMEOUT_MS);
}

bool ForegroundRemote(HWND window) { return AskAbout(window, Kind::Foreground, 0, 0, 0, nullptr, ANSWER_TIMEOUT_MS); }

// Tells the other processes that one of our windows came to the foreground.
void AnnounceForeground() {
    if (!messaging.started) return;
    std::vector<pid_t> told;
    for (const Advertised& peer : ReadPeers()) {
        if (std::find(told.begin(), told.end(), peer.pid) != told.end()) continue;
        told.push_back(peer.pid);
        // Told without waiting for an answer: the peer may itself be busy asking us something.
        Request request{WIRE_MAGIC, static_cast<uint32_t>(Kind::ForegroundTaken), 0, 0, 0, 0, 0};
        int fd = ConnectTo(peer.pid);
        if (fd < 0) continue;
        HostWriteAll(fd, &request, sizeof request);
        close(fd);
    }
}

const HostRemoteHooks REMOTE_HOOKS = {IsRemoteWindow,   PostRemote,        SendRemote,        ForegroundRemote,
                                      FindRemoteWindow, AdvertiseWindows, AnnounceForeground};

}  // namespace

void HostStartMessaging() {
    if (messaging.started || messaging.unusable) return;
    messaging.folder = HostDeviceRuntimeFolder("/tmp");
    if (messaging.folder.empty()) {
        std::fprintf(stderr, "tarvel: no private folder for messages between programs; they stay apart\n");
        messaging.unusable = true;
        return;
    }
    std::string path = SocketPath(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        messaging.unusable = true;
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        messaging.unusable = true;
        return;
    }
    chmod(path.c_str(), 0600);
    messaging.listenFd = fd;
    messaging.listenPaused = false;
    messaging.started = true;
    messaging.spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    messaging.timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    HostWatchFd(fd, OnListenReadable, nullptr);
    HostWatchFd(messaging.timerFd, OnTimer, nullptr);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(StopAtExit);
        // A program that ends from another thread than its first (HostEndProgram) runs only these.
        std::at_quick_exit(RemoveOwnFiles);
        CleanUpOnSignals();
    }
    HostSetRemoteHooks(&REMOTE_HOOKS);
    AdvertiseWindows();
}

void HostStopMessaging() {
    if (!messaging.started) return;
    messaging.started = false;
    HostSetRemoteHooks(nullptr);
    HostUnwatchFd(messaging.listenFd);
    close(messaging.listenFd);
    messaging.listenFd = -1;
    for (auto& [fd, state] : messaging.connections) {
        HostUnwatchFd(fd);
        close(fd);
    }
    messaging.connections.clear();
    for (int* own : {&messaging.spareFd, &messaging.timerFd}) {
        if (*own < 0) continue;
        HostUnwatchFd(*own);
        close(*own);
        *own = -1;
    }
    Forget(getpid());
    // The last program of a device leaves nothing behind (a folder still in use stays).
    rmdir(messaging.folder.c_str());
}
