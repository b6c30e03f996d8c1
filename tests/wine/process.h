// Shell quoting and child processes for the comparison of the two builds.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/process_run.h"

// One word for sh, whatever it holds.
std::string Quote(const std::string& text);
bool OnPath(const char* program);
// The environment of this process without the variables the runs set themselves.
std::vector<std::string> BaseEnvironment();

// A child process, started in a folder with an environment; killed with all it started if still
// running at the end. Its standard error goes to errorFile when one is named.
struct Child {
    pid_t pid = -1;

    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
          const std::string& errorFile = "");
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();
    // The exit code, or -1 when it did not end in time (it is then killed).
    int Wait(int seconds);
};
