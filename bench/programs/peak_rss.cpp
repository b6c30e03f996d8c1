// Runs a program and writes its peak resident size in KiB and the nanoseconds from its start to
// its end on descriptor 3. A child spawned straight from the benchmark would count the
// benchmark's own pages, held until its exec, as its peak; from here it counts only this small
// program's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 127;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid) return 127;
    long long elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    dprintf(3, "%ld %lld\n", usage.ru_maxrss, elapsed);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
