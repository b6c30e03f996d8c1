// CreateProcessW and the process handles: programs started with posix_spawn, never through a
// shell, never waited for unless asked.
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host/internal/device.h"
#include "platform/host/internal/handles.h"
#include "platform/host/internal/utf.h"
#include "process.h"

extern char** environ;

namespace {

constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;

// Shared by the process and thread handles of one child. When the last handle closes on a child
// still running, a detached thread waits for it, so that no zombie is left behind.
struct ChildState {
    // Names the child only until it is reaped. After that the system may give the number to
    // another process, so nothing may wait on it once ended is true.
    pid_t pid;
    std::mutex lock;
    bool ended = false;
    // STILL_ACTIVE until Poll collects the status, then final.
    DWORD exitCode = STILL_ACTIVE;
    explicit ChildState(pid_t p) : pid(p) {}
    ~ChildState() {
        // The last handle closed on a child nobody has reaped. The thread gets its own copy of the
        // pid because this object is gone by the time waitpid returns.
        if (!ended) {
            pid_t child = pid;
            std::thread([child] { while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
        }
    }
    // Collects the exit status; true once the child has ended.
    bool Poll(bool block) {
        // Process and thread handles share this state, so two callers may poll at once. Without
        // the lock both could call waitpid, and the one that came second would find no child and
        // overwrite the real exit code with 0.
        std::lock_guard<std::mutex> guard(lock);
        if (ended) return true;
        int status = 0;
        pid_t result;
        do {
            result = waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (result < 0 && errno == EINTR);
        // With WNOHANG, 0 means that the child exists and is still running.
        if (result == 0) return false;
        // A child that exits with 3 is reported as 3; one killed by signal 9 is reported as 128 +
        // 9 = 137.
        ended = true;
        if (result < 0) exitCode = 0;  // reaped elsewhere: its status is lost
        else if (WIFEXITED(status)) exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status)) exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
        return true;
    }
};

// One handle on a child. CreateProcessW makes two of these, process and thread, around the same
// ChildState, so waiting on either gives the same result.
struct HostProcess : HostObject {
    std::shared_ptr<ChildState> child;
};

// stat follows links, so a link to a regular file counts and a folder does not. Permission to
// execute is not looked at here; it shows up as an error from the spawn.
bool FileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::string HostHomeFolder() {
    struct stat info;
    const char* home = std::getenv("HOME");
    // HOME counts only when it is absolute and an existing folder: HostSpawn changes to this
    // folder in the child, and a failed change would make the whole start fail.
    if (home != nullptr && home[0] == '/' && stat(home, &info) == 0 && S_ISDIR(info.st_mode)) return home;
    struct passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' && stat(user->pw_dir, &info) == 0 &&
        S_ISDIR(info.st_mode))
        return user->pw_dir;
    return {};
}

HANDLE HostAdoptChild(int pid) {
    auto process = std::make_unique<HostProcess>();
    // From here on the ChildState does the reaping. If other code waits for this pid first, Poll
    // finds no child and reports exit code 0.
    process->child = std::make_shared<ChildState>(static_cast<pid_t>(pid));
    return HostAddHandle(std::move(process));
}

std::string HostFindProgram(const std::u16string& name) {
    if (name.empty()) return {};
    // A host path is taken as it stands: no mapping through the device and no ".exe" added.
    if (name[0] == u'/') {
        std::string host = HostToUtf8(name.c_str());
        return FileExists(host) ? host : std::string();
    }
    std::vector<std::u16string> candidates;
    if (name.find_first_of(u"\\/") == std::u16string::npos) {
        candidates = {u"\\Windows\\" + name, u"\\" + name};
    } else {
        candidates = {name};
    }
    size_t lastSeparator = name.find_last_of(u"\\/");
    std::u16string base = lastSeparator == std::u16string::npos ? name : name.substr(lastSeparator + 1);
    // Only the last part of the path is searched for a dot, so the folder in "\My.App\tool" does
    // not stop "tool.exe" from being tried.
    bool hasExtension = base.find(u'.') != std::u16string::npos;
    // The plain name comes before the one with ".exe", and the first folder before the second.
    // "calc" is tried as \Windows\calc, \Windows\calc.exe, \calc and \calc.exe.
    for (const std::u16string& candidate : candidates) {
        std::string host;
        if (HostMapDevicePath(candidate.c_str(), &host) && FileExists(host)) return host;
        if (!hasExtension && HostMapDevicePath((candidate + u".exe").c_str(), &host) && FileExists(host)) return host;
    }
    return {};
}

std::vector<std::u16string> HostSplitArguments(const std::u16string& line) {
    std::vector<std::u16string> arguments;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i == line.size()) break;
        std::u16string argument;
        // Quotes switch grouping on and off inside a word without ending it: a"b c"d is the single
        // argument ab cd. A quote never closed groups to the end of the line.
        bool quoted = false;
        while (i < line.size() && (quoted || !IsSpace(line[i]))) {
            if (line[i] == u'\\') {
                size_t count = 0;
                while (i < line.size() && line[i] == u'\\') ++count, ++i;
                // Backslashes count as escapes only when a quote follows the run. Three and a
                // quote give one backslash and a literal quote (3 / 2 = 1, odd). Two and a quote
                // give one backslash, and the quote is left for the next turn of the loop, which
                // treats it as grouping.
                if (i < line.size() && line[i] == u'"') {
                    argument.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        argument += u'"';
                        ++i;
                    }
                } else {
                    argument.append(count, u'\\');
                }
            } else if (line[i] == u'"') {
                // Tested before the closing case, or the first quote of the pair would end the
                // group. The group stays open after the pair: "a""b c" is a"b c.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        // Added even when empty, so that "" on the command line arrives as an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

std::u16string HostQuoteArgument(const std::u16string& argument, bool always) {
    // Backslashes alone need no quotes, since they are literal unless a quote follows. An empty
    // argument does need them, or it would vanish when the line is split.
    if (!always && !argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) return argument;
    std::u16string quoted = u"\"";
    // No end condition here: the run of backslashes at the very end must still be counted and
    // doubled before the loop is left.
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == u'\\') ++backslashes, ++i;
        if (i == argument.size()) {
            quoted.append(backslashes * 2, u'\\');  // they precede the closing quote
            break;
        }
        if (argument[i] == u'"') {
            // Doubled for the backslashes themselves, plus one to escape the quote: a\"b is
            // written with 1 * 2 + 1 = 3 backslashes before its quote.
            quoted.append(backslashes * 2 + 1, u'\\');
        } else {
            quoted.append(backslashes, u'\\');
        }
        quoted += argument[i];
    }
    return quoted + u"\"";
}

HANDLE HostSpawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                 bool usePath, DWORD* processId, const std::vector<std::string>* environment) {
    // argv and envp hold borrowed pointers into program, arguments, environment and device, which
    // must stay unchanged until the spawn call returns. The casts only satisfy the signature;
    // posix_spawn does not write to the strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Any TARVEL_DEVICE entry in the source environment is dropped (14 is the length of the name
    // with its "=") and this one added, so the child sees the device root this process uses, even
    // with an environment of the caller's own.
    std::string device = "TARVEL_DEVICE=" + HostDeviceRoot();
    std::vector<char*> envp;
    if (environment != nullptr) {
        for (const std::string& entry : *environment)
            if (entry.compare(0, 14, "TARVEL_DEVICE=") != 0) envp.push_back(const_cast<char*>(entry.c_str()));
    } else {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e)
            if (strncmp(*e, "TARVEL_DEVICE=", 14) != 0) envp.push_back(*e);
    }
    envp.push_back(device.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that names no folder works in the user's home, never in the launcher's folder.
    std::string workFolder = folder.empty() ? HostHomeFolder() : folder;
    // Carried out in the child before the program is executed, so this process's own working
    // folder is untouched. With no home folder either, the child keeps the launcher's.
    if (!workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    // Only the standard streams go to the child: an inherited window socket or hive lock of this
    // program would outlive it in the child and mislead the next launcher.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // The child starts with default signal handling and its own process group, so that it outlives
    // the launcher and a terminal's Ctrl-C on the launcher does not reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of these two signals cannot be changed, so they are left out of the set to be
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // A blocked signal stays blocked across exec, so the mask of the calling thread would
    // otherwise pass to the child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The three settings above take effect only when their flags are set here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    // Both calls return the error number itself and do not report through errno.
    int error = usePath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                        : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND
                     : error == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                     : error == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                                       : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto process = std::make_unique<HostProcess>();
    process->child = std::make_shared<ChildState>(pid);
    // Written only after a successful start; on failure the caller's value is left alone.
    if (processId != nullptr) *processId = static_cast<DWORD>(pid);
    return HostAddHandle(std::move(process));
}

// Settles the program and its arguments, converts the environment, maps the names to host paths
// and leaves the start to HostSpawn. Each failure before that sets its own last error; a failed
// start keeps the one HostSpawn set.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
    // As on the device, a named application's command line holds only its arguments; without a
    // name, the first word of the command line is the program.
    std::u16string program;
    std::u16string rest = commandLine != nullptr ? commandLine : u"";
    if (applicationName != nullptr && applicationName[0] != 0) {
        program = applicationName;
    } else {
        size_t i = 0;
        while (i < rest.size() && IsSpace(rest[i])) ++i;
        // "\Program Files\a.exe" x y gives the program \Program Files\a.exe and leaves x y as the
        // rest. Backslashes are not escapes here, as they separate folders. Without a closing
        // quote the whole remainder is the program.
        if (i < rest.size() && rest[i] == u'"') {
            size_t close = rest.find(u'"', i + 1);
            program = rest.substr(i + 1, close == std::u16string::npos ? std::u16string::npos : close - i - 1);
            i = close == std::u16string::npos ? rest.size() : close + 1;
        } else {
            size_t end = i;
            while (end < rest.size() && !IsSpace(rest[end])) ++end;
            program = rest.substr(i, end - i);
            i = end;
        }
        rest = rest.substr(i);
    }
    // An environment block: "NAME=value" texts one after another, ended by an empty one; wide
    // with CREATE_UNICODE_ENVIRONMENT, else in the ANSI code page.
    std::vector<std::string> block;
    // A null environment means that the child inherits this process's own. A block that is empty
    // from the start is different: the child then gets TARVEL_DEVICE alone.
    if (environment != nullptr) {
        if (creationFlags & CREATE_UNICODE_ENVIRONMENT) {
            for (const WCHAR* e = static_cast<const WCHAR*>(environment); *e != 0; e += wcslen(e) + 1)
                block.push_back(HostToUtf8(e));
        } else {
            for (const char* e = static_cast<const char*>(environment); *e != 0; e += strlen(e) + 1) {
                // The source length of -1 makes the count include the closing NUL, so the buffer
                // has room for it.
                int length = MultiByteToWideChar(CP_ACP, 0, e, -1, nullptr, 0);
                std::u16string wide(static_cast<size_t>(length > 0 ? length : 1), u'\0');
                if (length > 0) MultiByteToWideChar(CP_ACP, 0, e, -1, wide.data(), length);
                block.push_back(HostToUtf8(wide.c_str()));
            }
        }
    }
    std::string hostProgram = HostFindProgram(program);
    if (hostProgram.empty()) {
        SetLastError(program.empty() ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string folder;
    // No folder given leaves this empty, and HostSpawn then chooses the home folder. A folder that
    // cannot be mapped is an error and does not fall back.
    if (currentDirectory != nullptr && currentDirectory[0] != 0 && !HostMapDevicePath(currentDirectory, &folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::vector<std::string> arguments;
    for (const std::u16string& argument : HostSplitArguments(rest)) arguments.push_back(HostToUtf8(argument.c_str()));
    DWORD pid = 0;
    HANDLE process = HostSpawn(hostProgram, arguments, folder, false, &pid, environment != nullptr ? &block : nullptr);
    if (process == nullptr) return FALSE;
    if (processInformation == nullptr) {
        // The child runs on; its ChildState takes care of reaping it.
        CloseHandle(process);
        return TRUE;
    }
    // The caller gets two handles to close separately. Sharing the state keeps the exit code
    // available until both are closed.
    auto thread = std::make_unique<HostProcess>();
    thread->child = HostFindHandleOf<HostProcess>(process)->child;
    processInformation->hProcess = process;
    processInformation->hThread = HostAddHandle(std::move(thread));
    processInformation->dwProcessId = pid;
    // The child has no separate thread id to offer, so its pid serves for both.
    processInformation->dwThreadId = pid;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    HostProcess* process = HostFindHandleOf<HostProcess>(handle);
    if (process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // An own reference keeps the state alive if another thread closes the handle during the wait.
    std::shared_ptr<ChildState> child = process->child;
    if (milliseconds == INFINITE) {
        child->Poll(true);
        return WAIT_OBJECT_0;
    }
    // Real time, also under a virtual clock: the child runs in real time.
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Polled before the time is checked, so a timeout of 0 is a plain test of whether the
        // child has ended.
        if (child->Poll(false)) return WAIT_OBJECT_0;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still comes out right: from 1.9 s to 2.1 s is
        // 1000 - 800 = 200 ms.
        int64_t elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= milliseconds) return WAIT_TIMEOUT;
        // Two milliseconds between polls, so the end of the child may be noticed about that much
        // late.
        struct timespec pause = {0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    HostProcess* process = HostFindHandleOf<HostProcess>(handle);
    if (process == nullptr || exitCode == nullptr) {
        SetLastError(process == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Looks for a fresh status without blocking, so a child that has ended gives its code even if
    // nobody waited for it; a running one gives STILL_ACTIVE.
    process->child->Poll(false);
    // Poll has released the lock by now. It is not recursive, so it must not be held around that
    // call.
    std::lock_guard<std::mutex> guard(process->child->lock);
    *exitCode = process->child->exitCode;
    return TRUE;
}
