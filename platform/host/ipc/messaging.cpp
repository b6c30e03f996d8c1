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

namespace {

const uint32_t WIRE_MAGIC = 0x4C565254;  // "TRVL"
// A peer that does not answer within these is taken for dead (or stuck) and given up on.
const int ANSWER_TIMEOUT_MS = 2000;
const int SEND_TIMEOUT_MS = 5000;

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
};

struct Messaging {
    bool started = false;
    bool unusable = false;
    std::string folder;
    int listenFd = -1;
    std::mutex remotesLock;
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

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size) {
        ssize_t wrote = send(fd, bytes, size, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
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
    bool ok = WriteAll(fd, &request, sizeof request) &&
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
    WriteAll(fd, &answer, sizeof answer);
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
        HostUnwatchFd(fd);
        messaging.connections.erase(found);
        close(fd);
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

void OnListenReadable(int fd, void* context) {
    for (;;) {
        int connection = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) return;
        if (!SameUser(connection)) {
            close(connection);
            continue;
        }
        messaging.connections[connection] = Connection{};
        HostWatchFd(connection, OnConnectionReadable, nullptr);
    }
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
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        if (messaging.listenFd >= 0) {
            fds.push_back(pollfd{messaging.listenFd, POLLIN, 0});
            for (auto& [connection, state] : messaging.connections) fds.push_back(pollfd{connection, POLLIN, 0});
        }
        int ready = poll(fds.data(), fds.size(), static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == messaging.listenFd) OnListenReadable(fds[i].fd, nullptr);
            else OnConnectionReadable(fds[i].fd, nullptr);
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

void RemoveOnSignal(int signal) {
    unlink(socketPathForSignal);
    unlink(windowsPathForSignal);
    rmdir(folderForSignal);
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
    // Readers see the old list or the new one, never half of one.
    rename(temporary.c_str(), final.c_str());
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
        WriteAll(fd, &request, sizeof request);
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
    messaging.started = true;
    HostWatchFd(fd, OnListenReadable, nullptr);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(StopAtExit);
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
    Forget(getpid());
    // The last program of a device leaves nothing behind (a folder still in use stays).
    rmdir(messaging.folder.c_str());
}
