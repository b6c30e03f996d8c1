/*
 * Builds environments for child processes, starts them with posix_spawn and polls for their end;
 * output, scripts and captures pass through host files. The environment functions return
 * NAME=value lists, which StartedProgram turns into the null-terminated arrays posix_spawn needs.
 * RunProgram and RunTool rest on StartedProgram, and the registry helpers on RunTool, so a program
 * that overruns its limit is ended by the destructor. The machine's data folders are recorded
 * during static initialization, before a fixture can change them.
 */
#include "process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_device.h"

extern char** environ;

namespace {

// An entry without '=' counts as a name as a whole, since find then gives npos.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The pointers lead into texts, which must outlive them and stay unchanged meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The tools the tests run find our assets by their path, so that a build outside the source tree
// finds them too (one set by hand is kept).
const bool ASSETS_NAMED = setenv("TARVEL_ASSETS", TARVEL_SOURCE_DIR "/assets", 0) == 0;

const char* const MACHINE_VARIABLES[] = {"XDG_DATA_DIRS", "XDG_DATA_HOME", "HOME"};

// Read before any test runs, so before any TempDevice.
std::vector<std::string> MachineValues() {
    std::vector<std::string> values;
    for (const char* name : MACHINE_VARIABLES) {
        const char* value = getenv(name);
        // An unset variable leaves an empty text, which MachineEnvironment skips; one set to
        // nothing is kept as "HOME=".
        values.push_back(value != nullptr ? std::string(name) + "=" + value : std::string());
    }
    return values;
}
const std::vector<std::string> MACHINE_VALUES = MachineValues();

}  // namespace

std::string BinPath(const std::string& name) { return std::string(TARVEL_BIN_DIR) + "/" + name; }

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string name = NameOf(*e);
        bool replaced = false;
        // Names are compared whole: an entry HOME=/b drops HOME=/a but leaves a HOMEPAGE alone.
        for (const std::string& entry : entries) replaced |= NameOf(entry) == name;
        if (!replaced) environment.push_back(*e);
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

std::vector<std::string> Without(std::vector<std::string> environment, const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (std::string& entry : environment) {
        bool dropped = false;
        for (const std::string& drop : names) dropped = dropped || NameOf(entry) == drop;
        // environment is this function's own copy, so moving out of it does not touch the caller's
        // list.
        if (!dropped) kept.push_back(std::move(entry));
    }
    return kept;
}

// The recorded values win even over entries: a HOME given there is removed too. A variable that
// was unset at the start ends up absent.
std::vector<std::string> MachineEnvironment(const std::vector<std::string>& entries) {
    std::vector<std::string> environment;
    for (const std::string& entry : EnvironmentWith(entries)) {
        bool machines = false;
        for (const char* name : MACHINE_VARIABLES) machines |= NameOf(entry) == name;
        if (!machines) environment.push_back(entry);
    }
    for (const std::string& value : MACHINE_VALUES)
        if (!value.empty()) environment.push_back(value);
    return environment;
}

std::vector<std::string> DeviceEnvironment(const TempDevice& device, const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        // What extra sets replaces this process's own: the first of a name is the one read.
        bool replaced = false;
        for (const std::string& entry : extra) replaced |= NameOf(entry) == NameOf(*e);
        // The prefix test also drops the TARVEL_ASSETS set above, so a program gets it only
        // through extra.
        if (std::string(*e).rfind("TARVEL_", 0) != 0 && !replaced) environment.push_back(*e);
    }
    environment.push_back("TARVEL_DEVICE=" + device.root());
    environment.push_back("TARVEL_VIDEO=headless");
    // The machine's own accelerometer tilts no test's launcher.
    bool iio = false;
    for (const std::string& entry : extra) iio |= NameOf(entry) == "TARVEL_IIO_ROOT";
    // Left out when extra names one, since this earlier entry would be the one read.
    if (!iio) environment.push_back("TARVEL_IIO_ROOT=/dev/null");
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                               const std::string& outFile, const std::string& errFile)
    : outFile(outFile), errFile(errFile) {
    // posix_spawn takes pointers to non-const text, hence the copies; they need to last only until
    // it returns.
    std::vector<std::string> args = argv, env = environment;
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so args[0] must be a path, and argv must not be empty. It
    // returns an error number on failure, when pid may hold anything; -1 marks that nothing runs.
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

// Asked first, so that a program of the device can remove its socket.
StartedProgram::~StartedProgram() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // WaitForExit sets pid to -1 once the program has ended and leaves it when the time is up, so
    // a pid still above 0 means that it ignored SIGTERM for 2 seconds. SIGKILL cannot be caught,
    // so the wait after it needs no limit.
    if (WaitForExit(2) == -1 && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int StartedProgram::WaitForExit(int seconds) {
    if (pid <= 0) return -1;
    // Looked at once more than the limit allows for, so that 0 asks whether it has ended.
    for (int i = 0; i <= seconds * 100; ++i) {
        int status = 0;
        // WNOHANG gives 0 while the program still runs, which sends the loop on to its 10 ms
        // sleep; a limit of 2 seconds makes 201 looks and 200 sleeps.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The system may reuse the number once the program is reaped, so it is forgotten lest
            // the destructor signal a stranger. A second call therefore returns -1, not the code
            // again.
            pid = -1;
            // An exit code of 3 gives 3; an end by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (i < seconds * 100) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int seconds) {
    StartedProgram program(argv, environment);
    // The result is taken first; the destructor then ends a program that ran out of time.
    return program.WaitForExit(seconds);
}

ToolRun RunTool(const TempDevice& device, const std::string& tool, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> argv{BinPath(tool)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries{"TARVEL_DEVICE=" + device.root()};
    entries.insert(entries.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Named after the tool alone, so running the same tool again for this device overwrites the
    // earlier output.
    std::string out = device.parent() + "/" + tool + ".out", err = device.parent() + "/" + tool + ".err";
    // The temporary is destroyed at the end of this statement, so a tool that overran its 60
    // seconds has been ended before its files are read.
    int code = StartedProgram(argv, EnvironmentWith(entries), out, err).WaitForExit(60);
    return ToolRun{code, ReadHostFile(out), ReadHostFile(err)};
}

std::string RegQueryText(const TempDevice& device, const std::string& key, const std::string& value) {
    ToolRun run = RunTool(device, "tarvel-reg", {"query", key, "/v", value});
    if (run.code != 0) return "<failed>";
    size_t at = run.out.find("REG_SZ");
    if (at == std::string::npos) return "<no REG_SZ>";
    // Skips the six characters of "REG_SZ"; from "REG_SZ    3\r\n" the two trims below leave "3".
    std::string data = run.out.substr(at + 6);
    data.erase(0, data.find_first_not_of(" \t"));
    // For data of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the text
    // becomes empty.
    data.erase(data.find_last_not_of(" \t\r\n") + 1);
    return data;
}

namespace {
// Shared by the two functions below, so that the value a script waits for is the one the test
// writes.
const char TEST_STEP_KEY[] = "HKCU\\Software\\Tests";
}

std::string UntilTestStep(const std::string& step) {
    // Step "2" gives "until 20000 value HKCU\Software\Tests Step 2".
    return std::string("until 20000 value ") + TEST_STEP_KEY + " Step " + step;
}

bool SetTestStep(const TempDevice& device, const std::string& step) {
    // RunTool waits for the tool to end, so true means that it finished and reported success.
    return RunTool(device, "tarvel-reg", {"add", TEST_STEP_KEY, "/v", "Step", "/t", "REG_SZ", "/d", step, "/f"}).code == 0;
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteHostFile(const std::string& path, const std::string& content, bool executable) {
    std::filesystem::path file = path;
    // A bare file name has no folder to make.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes here, so a program started next finds the whole content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    if (executable) chmod(path.c_str(), 0755);
}

std::string WriteScript(const TempDevice& device, const std::string& name, const std::string& lines) {
    std::string path = device.parent() + "/" + name;
    WriteHostFile(path, lines);
    return path;
}

bool WaitForFile(const std::string& path, int seconds) {
    // 20 seconds make 2000 looks; with 0 the result is false without a look, unlike WaitForExit.
    for (int i = 0; i < seconds * 100; ++i) {
        std::error_code missing;
        // On an error file_size returns the largest value of its type, which is above 0, so the
        // error code has to be checked as well.
        if (std::filesystem::file_size(path, missing) > 0 && !missing) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
