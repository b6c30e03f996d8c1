// Real programs of the build run as their own processes, for the tests that cross processes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class TempDevice;

// A program or tool of the build, as a host path.
std::string BinPath(const std::string& name);

// This process's environment with each NAME=value of `entries` set over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);
// The same with the machine's own data folders (XDG_DATA_DIRS, XDG_DATA_HOME, HOME, which a
// TempDevice replaces), for a program of the machine that a test starts: a window manager finds
// its themes there.
std::vector<std::string> MachineEnvironment(const std::vector<std::string>& entries);
// An environment without its entries of these names.
std::vector<std::string> Without(std::vector<std::string> environment, const std::vector<std::string>& names);
// A program of the device's environment: this process's without its own TARVEL_ settings, then
// the device, headless video, no accelerometer and `extra`.
std::vector<std::string> DeviceEnvironment(const TempDevice& device, const std::vector<std::string>& extra = {});

// A started program; one still running when this ends is asked to end, then killed.
class StartedProgram {
public:
    // argv[0] is the program's path. Its output goes to the files named, else to this process's.
    StartedProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& outFile = "", const std::string& errFile = "");
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // The exit code, 128 + the signal that ended it, or -1 when it did not end in time (or never started).
    int WaitForExit(int seconds = 30);

    pid_t pid = -1;
    const std::string outFile, errFile;
};

// Starts a program and waits for it; the same outcomes as WaitForExit.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int seconds = 60);

// A tool of the build (tarvel-reg, tarvel-device, ...) run for the device, its output kept.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};
ToolRun RunTool(const TempDevice& device, const std::string& tool, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment = {});
// The data of a REG_SZ value as tarvel-reg shows it; "<failed>" or "<no REG_SZ>" otherwise.
std::string RegQueryText(const TempDevice& device, const std::string& key, const std::string& value);

// A script step that waits until the test has reached `step` (SetTestStep), so that a program
// holds still while the test acts, for as long as that takes and no longer.
std::string UntilTestStep(const std::string& step);
bool SetTestStep(const TempDevice& device, const std::string& step);

// Host files: the whole of one (empty when missing), and one written with its folders made.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& content, bool executable = false);
// A script for TARVEL_SCRIPT, beside the device; returns its path.
std::string WriteScript(const TempDevice& device, const std::string& name, const std::string& lines);
// Waits until a file exists and is not empty (a program's capture); false after `seconds`.
bool WaitForFile(const std::string& path, int seconds = 20);
