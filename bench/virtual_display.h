// An X server for the benchmarks that open windows when the machine has no display, ended with
// them. Xvfb picks a free display and names it on a pipe once it accepts clients.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;  // DISPLAY's value, empty when there is none
    VirtualDisplay() {
        if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != 0) {
            name = display;
            return;
        }
        int ready[2];
        if (pipe(ready) != 0) return;
        std::string fd = std::to_string(ready[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x800x24", "-nolisten", "tcp",
                              nullptr};
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        close(ready[1]);
        char number[16] = {};
        ssize_t got = pid > 0 ? read(ready[0], number, sizeof(number) - 1) : -1;
        close(ready[0]);
        if (got > 0) {
            // Formatted whole: gcc 12 warns wrongly (-Wrestrict) of ":" + a temporary string.
            char display[24];
            std::snprintf(display, sizeof display, ":%d", std::atoi(number));
            name = display;
        }
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
