/*
 * Runs one scenario on a device folder with either build and gathers what it left, in a form the
 * caller can compare. RunScenario lays out the device, brings the registry to a known state,
 * starts the runs in order, waits for them, and only then reads error text, logs, program files
 * and registry values. The host build finds its device and registry through TARVEL_DEVICE; the
 * Windows build shares one Wine session between scenarios, so old values have to be cleared first.
 * Paths, line ends and letter case that differ only by platform are evened out on the way.
 */
#include "run_scenario.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/internal/utf.h"
#include "process.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace {

const std::string BIN = TARVEL_BIN_DIR;
const std::string DEVICE_TOOL = BIN + "/tarvel-device";
const std::string REG = BIN + "/tarvel-reg";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel";
// Bounds each wait for a child or a file separately, so a scenario with several runs may take a
// multiple of it.
const int PROGRAM_SECONDS = 60;
// The keys whose values the programs leave; each scenario starts without them.
const char* const PROGRAM_KEYS[] = {"HKCU\\Software\\Morvane", "HKCU\\Software\\Orbelin"};
// Values a scenario sets for the programs to read.
const char* const INPUT_KEYS[] = {"HKLM\\System\\State", "HKCU\\ControlPanel\\Notifications"};

// The device's live files on the host (its status values, its sockets) do not outlive its run.
void RemoveRuntimeFolder(const std::string& root) {
    const char* before = std::getenv("TARVEL_DEVICE");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = before == nullptr ? "" : before;
    setenv("TARVEL_DEVICE", root.c_str(), 1);
    // The reset has to follow each change of TARVEL_DEVICE, so that the path asked for next
    // belongs to this root and not to the one used before.
    HostResetDeviceRoot();
    std::string live = HostVolatileHivePath();
    std::error_code ignored;
    if (!live.empty()) fs::remove_all(fs::path(live).parent_path(), ignored);
    if (before != nullptr) {
        setenv("TARVEL_DEVICE", saved.c_str(), 1);
    } else {
        unsetenv("TARVEL_DEVICE");
    }
    HostResetDeviceRoot();
}

// Reads a decimal number and moves the caller's pointer past it. Without digits it returns 0 and
// leaves the pointer where it was.
long Number(const char** at) {
    char* end = nullptr;
    long value = std::strtol(*at, &end, 10);
    *at = end;
    return value;
}

// Turns a script template into a file for this screen and returns its path, or an empty string
// when the run has no script. Plain @N is a length times the scale, @bN is measured up from the
// bottom edge, and @tabN is the middle of the Nth of five equal columns, counted from 0. At width
// 240, @tab1 gives 240 * 3 / 10 = 72; at height 640 and scale 2, @b20 gives 600.
std::string Script(const std::string& folder, size_t index, const Run& run, const Screen& screen,
                   const std::string& out) {
    if (run.script[0] == 0) return "";
    const int scale = screen.Scale();
    std::string text;
    for (const char* c = run.script; *c;) {
        // The longer marks are tested before the bare @, which would otherwise take the @ of
        // "@tab1", read no digits and write 0.
        std::string rest = c;
        if (rest.rfind("{OUT}", 0) == 0) {
            text += out;
            c += 5;
        } else if (rest.rfind("@tab", 0) == 0) {
            c += 4;
            long tab = Number(&c);
            text += std::to_string(screen.width * (2 * tab + 1) / 10);
        } else if (rest.rfind("@b", 0) == 0) {
            c += 2;
            text += std::to_string(screen.height - Number(&c) * scale);
        } else if (*c == '@') {
            ++c;
            text += std::to_string(Number(&c) * scale);
        } else {
            text += *c++;
        }
    }
    std::string path = folder + "/script" + std::to_string(index) + ".txt";
    WriteHostFile(path, text);
    return path;
}

// Entries of over set over those of base with the same name.
std::vector<std::string> Overlaid(std::vector<std::string> base, const std::vector<std::string>& over) {
    for (const std::string& entry : over) {
        // The name keeps its "=", so that PATH= does not also remove an entry such as PATH_INFO=.
        std::string name = entry.substr(0, entry.find('=') + 1);
        base.erase(std::remove_if(base.begin(), base.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                   base.end());
        base.push_back(entry);
    }
    return base;
}

// The arguments the host tool and Wine's reg both take, quoted for sh. Only "add" names a value;
// another verb acts on the whole key. The closing /f keeps reg from asking for confirmation, which
// nobody would answer.
std::string RegArguments(const char* verb, const Value& value) {
    std::string arguments = std::string(" ") + verb + " " + Quote(value.key);
    if (std::string(verb) == "add")
        arguments += std::string(" /v ") + Quote(value.name) + " /t " + value.type + " /d " + Quote(value.data);
    return arguments + " /f";
}

// Sets one value through a separate process, and a failure is recorded without ending the
// scenario. The session may be null for the host build only.
void SetValue(Build build, const std::string& root, const Value& value, const WineSession* wine) {
    if (build == Build::Host) {
        std::string line = "TARVEL_DEVICE=" + Quote(root) + " " + Quote(REG) + RegArguments("add", value) + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << value.key << " " << value.name;
    } else {
        EXPECT_EQ(wine->WineRetried("wine reg" + RegArguments("add", value)), 0) << value.key << " " << value.name;
    }
}

// A key the scenario never wrote is not exported (exit 1); the tool itself must have run.
bool ToolRan(int code) { return code != -1 && WIFEXITED(code) && WEXITSTATUS(code) != 127; }

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    // The map orders the files by name, so the order in which the folder lists them does not
    // matter. Subfolders are not entered, and a folder that cannot be read gives an empty map.
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        // The programs and libraries are each build's own.
        bool built = entry.path().extension() == ".exe" || entry.path().extension() == ".dll";
        if (entry.is_regular_file() && !built) files[name] = ReadHostFile(entry.path());
    }
    return files;
}

// What the device's programs noted: every log and text file in the device.
std::string Logs(const std::string& root) {
    // Collected in a map first, because the order of a directory walk is not fixed and the joined
    // text is compared as a whole.
    std::map<std::string, std::string> logs;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file() && (it->path().extension() == ".log" || it->path().extension() == ".txt"))
            logs[fs::relative(it->path(), root).string()] = ReadHostFile(it->path());
    }
    std::string all;
    for (const auto& [name, text] : logs) all += name + ": " + text;
    return all;
}

// Wine's own messages are not the program's; the scenario's folder, which the builds name
// differently, reads as {FOLDER}.
std::string ProgramErrors(const std::string& path, const std::string& folder) {
    std::istringstream in(ReadHostFile(path));
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // Text written on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Judged on the line as written, before the folder's name is replaced in it.
        bool wine = line.rfind("wine:", 0) == 0 || line.find(":fixme:") != std::string::npos ||
                    line.find(":err:") != std::string::npos || line.find(":warn:") != std::string::npos;
        // A program may name the folder in host form or in DOS form, and both are replaced along
        // with the separator that follows.
        for (const std::string& name : {folder + "/", WineSession::DosPath(folder) + "\\"}) {
            for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), "{FOLDER}/");
        }
        if (!wine) kept += line + "\n";
    }
    return kept;
}

}  // namespace

// Reads a .reg export into a map from key and value name to the data as written. Keys and names
// are lowercased because the registry ignores their case, while data keeps its own. Names keep
// their quotes, so the default value @ stays apart from a value named "@". Lines before the first
// key are skipped.
std::map<std::string, std::string> ParseExport(const std::string& bytes) {
    std::string text = bytes;
    // FF FE marks UTF-16 little endian; anything else is taken as UTF-8 already. The units are
    // copied byte for byte, which relies on a little-endian host, and an odd last byte is dropped.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        text = HostToUtf8(units.c_str(), units.size());
    }
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string key;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            key = line.substr(1, line.size() - 2);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        } else if (!key.empty() && !line.empty() && (line[0] == '"' || line[0] == '@')) {
            // The index of the "=" after the name. For "Volume"=dword:00000005 the closing quote
            // is at 7, so this is 8. When nothing is found, npos + 1 wraps to 0, which the next
            // line skips.
            size_t equals = line[0] == '@' ? 1 : line.find("\"=", 1) + 1;
            if (equals == 0 || equals >= line.size()) continue;
            std::string name = line.substr(0, equals);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            values[key + "\\" + name] = line.substr(equals + 1);
        }
    }
    return values;
}

// Under Wine the session must not be null. Failed steps are recorded as test failures and the
// scenario goes on, so the outcome is filled as far as possible.
Outcome RunScenario(Build build, const Scenario& scenario, const Screen& screen, const std::string& folder,
                    const WineSession* wine) {
    Outcome outcome;
    std::string root = folder + "/device";
    outcome.outFolder = folder + "/out";
    fs::create_directories(outcome.outFolder);
    fs::create_directories(root);
    // The samples, whatever this machine has installed: the scenarios tap them.
    EXPECT_EQ(std::system((Quote(DEVICE_TOOL) + " " + Quote(root) + " --samples > /dev/null 2>&1").c_str()), 0);
    // TARVEL_WINDOWS_BIN_DIR must be set for a Wine run; the comparison test skips before it gets
    // here otherwise.
    const std::string bin = build == Build::Host ? BIN : std::getenv("TARVEL_WINDOWS_BIN_DIR");
    std::string programs = root + "/" + PROGRAM_FOLDER;
    if (build == Build::Wine) {
        // The Windows build's own wheel library, and no sensor library (it reads Linux sysfs). The
        // entries are links to the host build's files: replaced, never written through.
        fs::remove(programs + "/HTCAPI.dll");
        fs::copy_file(bin + "/HTCAPI.dll", programs + "/HTCAPI.dll");
        fs::remove(programs + "/HTCSensorSDK.dll");
    }
    std::vector<std::string> extra;
    // The entries returned here are environment variables for every program of the scenario. The
    // hook sees the laid out device before the Windows programs are copied in and before registry
    // values are set.
    if (scenario.prepare != nullptr) extra = scenario.prepare(root, bin);
    if (build == Build::Wine) {
        wine->WaitForProgramsToEnd(10);
        for (const char* program : {"Tarvel.exe", "Settings.exe"}) {
            // Removed first because copy_file fails on a target that exists.
            fs::remove(programs + "/" + program);
            fs::copy_file(bin + "/" + program, programs + "/" + program);
        }
        // The programs below are started from T:\, so the drive has to lead to this root before
        // the first of them.
        EXPECT_TRUE(wine->LinkDevice(root));
        // One prefix serves every scenario: each starts without the values of the one before.
        for (const char* key : PROGRAM_KEYS) wine->Wine("wine reg delete " + Quote(key) + " /f");
        // What the device tool wrote for the new device, as the host build finds it in its hive.
        for (size_t k = 0; k < std::size(PROGRAM_KEYS); ++k) {
            std::string laidOut = folder + "/laid-out" + std::to_string(k) + ".reg";
            int code = std::system(("TARVEL_DEVICE=" + Quote(root) + " " + Quote(REG) + " export " +
                                    Quote(PROGRAM_KEYS[k]) + " " + Quote(laidOut) + " > /dev/null 2>&1")
                                       .c_str());
            EXPECT_TRUE(ToolRan(code)) << PROGRAM_KEYS[k] << ": " << code;
            // A key absent from the hive leaves no file, and then there is nothing to import.
            if (fs::exists(laidOut)) wine->WineRetried("wine reg import " + Quote(WineSession::DosPath(laidOut)));
        }
        for (const char* key : INPUT_KEYS) {
            bool set = false;
            // A value in a subkey counts too, as the test is on the start of the key. Keys the
            // scenario does not touch are deleted so that values of an earlier one are not read.
            for (const Value& value : scenario.values) set = set || std::string(value.key).rfind(key, 0) == 0;
            if (!set) wine->Wine("wine reg delete " + Quote(key) + " /f");
        }
    }
    for (const Value& value : scenario.values) SetValue(build, root, value, wine);

    std::vector<std::unique_ptr<Child>> running;
    // Maps a child's place in running to its place in scenario.runs. Registry changes start no
    // child, so the two drift apart: for a program, a change and a program, order is {0, 2} and
    // the second child's code goes to exits[2].
    std::vector<size_t> order;
    auto finish = [&](size_t at) { outcome.exits[order[at]] = running[at]->Wait(PROGRAM_SECONDS); };
    // The -3 stays for a run whose end was never waited for, distinct from the -1 that Wait gives
    // on a timeout.
    outcome.exits.assign(scenario.runs.size(), -3);
    for (size_t i = 0; i < scenario.runs.size(); ++i) {
        const Run& run = scenario.runs[i];
        if (run.after[0] != 0) {
            // A file that does not appear is a recorded failure, but the run is still carried out.
            EXPECT_TRUE(WaitForFile(outcome.outFolder + "/" + run.after, PROGRAM_SECONDS)) << run.after;
        }
        // A run with a change sets a registry value between programs instead of starting one. Its
        // exit is 0 in any case, as SetValue reports its own failure.
        if (run.change.key != nullptr) {
            SetValue(build, root, run.change, wine);
            outcome.exits[i] = 0;
            continue;
        }
        std::string script = Script(folder, i, run, screen, outcome.outFolder);
        std::vector<std::string> argv, env;
        if (build == Build::Host) {
            argv = {programs + "/" + run.program};
            env = BaseEnvironment();
            env.push_back("TARVEL_DEVICE=" + root);
            env.push_back("TARVEL_VIDEO=headless");
            env.push_back("TARVEL_SCREEN=" + screen.Name());
        } else {
            // timeout ends the program after PROGRAM_SECONDS and kills it 5 seconds later if
            // needed. Its clock starts at launch, so it also bounds background runs that are not
            // being waited for yet.
            argv = {"timeout", "-k", "5", std::to_string(PROGRAM_SECONDS), "wine",
                    "T:\\Program Files\\Tarvel\\" + std::string(run.program)};
            env = wine->Environment();
            env.push_back("TARVEL_DEVICE=T:\\");
        }
        argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
        if (!script.empty()) env.push_back("TARVEL_SCRIPT=" + script);
        std::string errors = folder + "/errors" + std::to_string(i) + ".txt";
        // The scenario's own entries are laid over last, so they win even over the variables set
        // above. The working folder is the output folder, where relative file names end up.
        running.push_back(std::make_unique<Child>(argv, Overlaid(env, extra), outcome.outFolder, errors));
        order.push_back(i);
        // A background run goes on beside the later ones and is collected after the loop.
        if (!run.background) finish(running.size() - 1);
    }
    for (size_t at = 0; at < running.size(); ++at) {
        if (running[at]->pid > 0) finish(at);
    }
    // Read only after the waits, when background programs have had their time to write. There is
    // one entry per started program, none for a registry change.
    for (size_t at = 0; at < order.size(); ++at)
        outcome.errors.push_back(ProgramErrors(folder + "/errors" + std::to_string(order[at]) + ".txt", folder));

    // A program the runs started may still be on its way to a capture.
    for (const char* capture : scenario.captures) WaitForFile(outcome.outFolder + "/" + capture, PROGRAM_SECONDS);

    // The logs are read once nothing is still writing them.
    outcome.started = Logs(root);
    // Ends after four readings in a row equal to the one before, about 0.4 seconds of quiet, and
    // any change starts the count again. After 100 rounds, some ten seconds, the last reading is
    // kept as it is.
    for (int quiet = 0, waited = 0; quiet < 4 && waited < 100; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string now = Logs(root);
        quiet = now == outcome.started ? quiet + 1 : 0;
        outcome.started = now;
    }
    outcome.programFiles = FolderFiles(programs);

    for (size_t k = 0; k < std::size(PROGRAM_KEYS); ++k) {
        const char* key = PROGRAM_KEYS[k];
        std::string exported = folder + "/registry" + std::to_string(k) + ".reg";
        if (build == Build::Host) {
            int code = std::system(("TARVEL_DEVICE=" + Quote(root) + " " + Quote(REG) + " export " + Quote(key) +
                                    " " + Quote(exported) + " > /dev/null 2>&1")
                                       .c_str());
            EXPECT_TRUE(ToolRan(code)) << key << ": " << code;
        } else {
            wine->WineRetried("wine reg export " + Quote(key) + " " + Quote(WineSession::DosPath(exported)) + " /y");
        }
        // A key that was not exported gives an empty text and so adds no values.
        std::map<std::string, std::string> values = ParseExport(ReadHostFile(exported));
        outcome.registry.insert(values.begin(), values.end());
    }
    // Comes last, once the exports have been read. It is done for Wine runs too, as the host's
    // device and registry tools have worked on this root there as well.
    RemoveRuntimeFolder(root);
    return outcome;
}
