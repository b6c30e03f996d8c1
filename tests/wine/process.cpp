/*
 * Starts and ends the processes of the comparison and prepares what they are given. A caller takes
 * BaseEnvironment, adds its own variables, hands the list to a Child and calls Wait. The pid field
 * carries the state between these steps: it is above zero only while there is a process still to
 * be reaped, and the destructor relies on that to leave a finished child alone.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool OnPath(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> BaseEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("TARVEL_", 0) == 0 || entry.rfind("WINE", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) continue;
        env.push_back(entry);
    }
    // The machine's own accelerometer tilts no launcher of a comparison.
    env.push_back("TARVEL_IIO_ROOT=/dev/null");
    return env;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
             const std::string& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Each child leads its own group, so that ending it ends what it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args, envp;
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn has
    // returned.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

Child::~Child() {
    if (pid > 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int Child::Wait(int seconds) {
    // Not started, or already reaped by an earlier Wait.
    if (pid <= 0) return -2;
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // What the child started keeps running: with pid at -1 the destructor no longer kills
            // the group.
            pid = -1;
            // A death by signal reads as in a shell: SIGKILL, which is 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
}
