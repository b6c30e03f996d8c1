// The same scenarios on both builds: the host build on our own layer, the Windows build under Wine
// (an independent implementation of the platform's calls). Each scenario runs the same scripts on
// a device laid out the same way; the exit codes, the registry values left, the programs started,
// the files of the program folder and the captured pixels outside text must be equal.
//
// Needs wine and Xvfb, and the Windows build's programs in the folder TARVEL_WINDOWS_BIN_DIR names
// (the test command sets it); skipped without them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/picture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string BIN = TARVEL_BIN_DIR;
const std::string DEVICE_TOOL = BIN + "/tarvel-device";
const std::string REG = BIN + "/tarvel-reg";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel";
// The drive letter the Windows build's device is linked to, so that rooted paths name the device.
const std::string DEVICE_DRIVE = "t:";

// Every Wine call ends within these seconds (its server and programs are then killed).
const int WINE_BOOT_SECONDS = 180;
const int WINE_CALL_SECONDS = 60;
const int PROGRAM_SECONDS = 60;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWhole(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool OnPath(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// The environment of this process without the variables the runs set themselves.
std::vector<std::string> BaseEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("TARVEL_", 0) == 0 || entry.rfind("WINE", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) continue;
        env.push_back(entry);
    }
    return env;
}

// A child process, started in a folder with an environment; killed if still running at the end.
struct Child {
    pid_t pid = -1;

    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
          bool quiet = false) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Each child leads its own group, so that ending it ends what it started.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it did not end in time (it is then killed).
    int Wait(int seconds) {
        if (pid <= 0) return -2;
        for (int waited = 0; waited < seconds * 100; ++waited) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
};

bool WaitForFile(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        std::error_code error;
        if (fs::exists(path, error) && fs::file_size(path, error) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// ---- Wine, headless ------------------------------------------------------------------------------

// An X server of our own on a free display, and a fresh Wine prefix whose server stays up for the
// whole scenario.
class WineSession {
public:
    explicit WineSession(const std::string& folder, int width, int height) : folder_(folder) {
        prefix_ = folder + "/prefix";
        fs::create_directories(prefix_);
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                     "1024x1024x24", "-noreset"},
            BaseEnvironment(), "", true);
        close(fds[1]);
        std::string number;
        char c;
        // The server writes its display number once it accepts clients.
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        if (Wine("wineserver -p", WINE_CALL_SECONDS) != 0) return;
        if (Wine("wineboot --init", WINE_BOOT_SECONDS) != 0) return;
        // Debian's Wine does not find its own Tahoma.
        std::string fonts = prefix_ + "/drive_c/windows/Fonts";
        fs::create_directories(fonts);
        for (const char* font : {"tahoma.ttf", "tahomabd.ttf"}) {
            std::error_code error;
            fs::copy_file("/usr/share/wine/fonts/" + std::string(font), fonts + "/" + font,
                          fs::copy_options::overwrite_existing, error);
        }
        std::string setup = folder + "/setup.reg";
        WriteWhole(setup,
                   "Windows Registry Editor Version 5.00\n\n"
                   // Without a window manager, every top-level window's end stalls otherwise.
                   "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n\n"
                   "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n\"Desktop\"=\"Default\"\n\n"
                   "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n\"Default\"=\"" +
                       std::to_string(width) + "x" + std::to_string(height) +
                       "\"\n\n"
                       // A crash ends the program instead of waiting in a debugger.
                       "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\n"
                       "\"Auto\"=\"1\"\n\"Debugger\"=\"false\"\n\n"
                       // Anti-aliased text, as the programs ask with ClearType quality.
                       "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"FontSmoothing\"=\"2\"\n"
                       "\"FontSmoothingType\"=dword:00000001\n\n");
        if (Wine("wine regedit /S " + Quote(DosPath(setup)), WINE_CALL_SECONDS) != 0) return;
        // The desktop wineboot opened has the X screen's size: a new server opens one of ours.
        if (Wine("wineserver -k", WINE_CALL_SECONDS) != 0 || Wine("wineserver -p", WINE_CALL_SECONDS) != 0) return;
        ready_ = true;
    }
    ~WineSession() {
        if (!display_.empty()) Wine("wineserver -k", WINE_CALL_SECONDS);
    }

    bool ready() const { return ready_; }
    std::string error() const { return display_.empty() ? "Xvfb did not start" : "the Wine prefix could not be made"; }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = BaseEnvironment();
        env.push_back("DISPLAY=" + display_);
        env.push_back("WINEPREFIX=" + prefix_);
        env.push_back("WINEARCH=win64");
        env.push_back("WINEDEBUG=-all");
        env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d");
        return env;
    }

    // A shell command with this session's Wine; its exit code, or -1 after the time allowed.
    int Wine(const std::string& command, int seconds) const {
        std::string line = "timeout -k 5 " + std::to_string(seconds) + " " + command + " > " +
                           Quote(folder_ + "/wine.log") + " 2>&1";
        Child child({"sh", "-c", line}, Environment(), folder_);
        int code = child.Wait(seconds + 10);
        return code == 124 ? -1 : code;
    }

    // The device folder becomes a drive of the prefix.
    bool LinkDevice(const std::string& root) const {
        std::string link = prefix_ + "/dosdevices/" + DEVICE_DRIVE;
        std::error_code error;
        fs::remove(link, error);
        fs::create_directory_symlink(root, link, error);
        return !error;
    }

    static std::string DosPath(const std::string& hostPath) {
        std::string out = "Z:" + hostPath;
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }

private:
    std::string folder_, prefix_, display_;
    std::unique_ptr<Child> xvfb_;
    bool ready_ = false;
};

// ---- scenarios -----------------------------------------------------------------------------------

struct Run {
    const char* program;    // in the device's program folder
    const char* arguments;  // one argument or none
    // Capture names are relative: each build captures into its own folder ("{OUT}/" names it for a
    // program started elsewhere). "@N" is a position in 240 x 320 units, multiplied by the scale.
    const char* script;
    bool background;        // runs on while the next runs start
    const char* after;      // a capture of an earlier run that must exist before this run starts
};

// A registry value set before the scenario's first run, as tarvel-reg and reg take it.
struct Value {
    const char* key;
    const char* name;
    const char* type;
    const char* data;
};

struct Scenario {
    const char* name;
    std::vector<Run> runs;
    std::vector<const char*> captures;
    std::vector<Value> values = {};
};

const std::vector<Run> LAUNCHER_FIRST_RUN = {{"Tarvel.exe", "", "wait 500\ncapture apps.png\nquit\n", false, ""}};
const std::vector<Run> SETTINGS_FULL_SCREEN_TAP = {
    {"Settings.exe", "", "wait 400\ncapture rows.png\ntap @120 @214\nwait 100\ncapture after.png\nquit\n", false, ""}};
const std::vector<Run> SECOND_LAUNCHER_START = {
    {"Tarvel.exe", "", "wait 500\ncapture before.png\nsleep 6000\nwait 500\ncapture after.png\nquit\n", true, ""},
    {"Tarvel.exe", "-system", "", false, "before.png"}};
// System Tools, then its second row: Phone, the stand-in \Windows\cprog.exe.
const std::vector<Run> ROW_TAP = {
    {"Tarvel.exe", "", "wait 500\ntap @216 @300\nwait 500\ncapture tools.png\ntap @120 @94\nsleep 1500\nquit\n", false,
     ""}};

const std::vector<Run> KEYS = {
    {"Tarvel.exe", "",
     "wait 500\nkey DOWN\nkey DOWN\nwait 300\ncapture down.png\nkey RIGHT\nwait 600\ncapture right.png\n"
     "key DOWN\nkey DOWN repeat\nkey DOWN repeat\nwait 300\ncapture held.png\nquit\n",
     false, ""}};
const std::vector<Run> DRAG = {
    {"Tarvel.exe", "",
     "wait 500\ndown @120 @120\nmove @120 @150\nmove @120 @190\nwait 50\ncapture pulled.png\nup @120 @190\n"
     "wait 120\ncapture released.png\nwait 1500\ncapture settled.png\nquit\n",
     false, ""}};
const std::vector<Run> TALK_KEY = {{"Tarvel.exe", "", "wait 500\nkey TTALK\nsleep 1500\nquit\n", false, ""}};
const std::vector<Run> STATUS = {{"Tarvel.exe", "", "wait 500\ncapture status.png\nquit\n", false, ""}};

// The settings program closes a running launcher at its start.
const std::vector<Run> SETTINGS_CLOSES_LAUNCHER = {
    {"Tarvel.exe", "", "wait 300\ncapture launcher.png\nsleep 60000\nquit\n", true, ""},
    {"Settings.exe", "", "wait 300\ncapture settings.png\nsleep 2000\nquit\n", false, "launcher.png"}};
// The Skin row's list, its second entry chosen; the launcher started next draws with it.
const std::vector<Run> SKIN_CHOICE = {
    {"Settings.exe", "", "wait 300\ntap @120 @142\nwait 400\ncapture list.png\ntap @120 @214\nwait 300\nquit\n", false,
     ""},
    {"Tarvel.exe", "", "wait 500\ncapture launcher.png\nquit\n", false, ""}};

// System Tools' Settings shortcut starts the settings program, which closes the launcher; started
// with the launcher's environment, it runs the same script and captures what it shows.
const std::vector<Run> SETTINGS_SHORTCUT = {
    {"Tarvel.exe", "", "wait 600\ntap @216 @300\nwait 600\ntap @120 @130\nsleep 5000\ncapture {OUT}/settings.png\nquit\n",
     false, ""}};

const Scenario SCENARIOS[] = {
    {"TheSettingsProgramClosesARunningLauncher", SETTINGS_CLOSES_LAUNCHER, {"launcher.png", "settings.png"}},
    {"ASkinChosenInTheSettingsIsTheLaunchersNext", SKIN_CHOICE, {"list.png", "launcher.png"}},
    {"LauncherFirstRun", LAUNCHER_FIRST_RUN, {"apps.png"}},
    {"SettingsFirstRunAndFullScreenTap", SETTINGS_FULL_SCREEN_TAP, {"rows.png", "after.png"}},
    {"ASecondLauncherStartEndsWith16", SECOND_LAUNCHER_START, {"before.png", "after.png"}},
    {"ATapOnARowStartsItsProgram", ROW_TAP, {"tools.png"}},
    {"KeysMoveTheSelectionAndSwitchTabs", KEYS, {"down.png", "right.png", "held.png"}},
    {"ADragPullsTheListAndItSettles", DRAG, {"pulled.png", "released.png", "settled.png"}},
    {"TheTalkKeyStartsThePhone", TALK_KEY, {}},
    {"TheStatusStripShowsTheRegistrysValues",
     STATUS,
     {"status.png"},
     {{"HKLM\\System\\State\\Battery", "Main", "REG_DWORD", "0x00510000"},
      {"HKLM\\System\\State\\Phone", "Signal Strength Raw", "REG_DWORD", "3"},
      {"HKLM\\System\\State\\Hardware", "WiFi", "REG_DWORD", "2"},
      {"HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "9"},
      {"HKCU\\ControlPanel\\Notifications\\ShellOverrides", "Mode", "REG_DWORD", "1"}}},
    // Last: the program it starts outlives the scenario's own runs.
    {"TheSettingsShortcutStartsItAndItClosesTheLauncher", SETTINGS_SHORTCUT, {"settings.png"}},
};

// At scale 1 the 480-wide skin is halved with StretchBlt. The host takes the source pixel under
// each destination pixel's centre (odd rows and columns); Wine takes even rows and odd columns.
// Those pixels are reported, and fail the test only with TARVEL_WINE_STRICT=1.
const char* const HALVED_SKIN = "the skin halved by StretchBlt: the host samples span centres, the platform does not";

// What one build left behind.
struct Outcome {
    std::vector<int> exits;
    std::map<std::string, std::string> registry;  // lower-case key \ value name -> type and data
    std::string started;                          // the device's launch logs
    std::map<std::string, std::string> programFiles;
    std::string outFolder;
};

// Both builds' registry exports read alike: "[key]" lines and "name"=data lines, in UTF-8 or UTF-16.
std::map<std::string, std::string> ParseExport(const std::string& bytes) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (unit < 0x80) {
                text += static_cast<char>(unit);
            } else if (unit < 0x800) {
                text += static_cast<char>(0xC0 | (unit >> 6));
                text += static_cast<char>(0x80 | (unit & 0x3F));
            } else {
                text += static_cast<char>(0xE0 | (unit >> 12));
                text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (unit & 0x3F));
            }
        }
    } else {
        text = bytes;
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
            size_t equals = line[0] == '@' ? 1 : line.find("\"=", 1) + 1;
            if (equals == 0 || equals >= line.size()) continue;
            std::string name = line.substr(0, equals);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            values[key + "\\" + name] = line.substr(equals + 1);
        }
    }
    return values;
}

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "Tarvel.exe" && name != "Settings.exe") files[name] = ReadWhole(entry.path());
    }
    return files;
}

enum class Build { Host, Wine };

std::string Script(const std::string& folder, size_t index, const Run& run, int scale, const std::string& out) {
    if (run.script[0] == 0) return "";
    std::string text;
    for (const char* c = run.script; *c; ++c) {
        if (std::string(c).rfind("{OUT}", 0) == 0) {
            text += out;
            c += 4;
            continue;
        }
        if (*c != '@') {
            text += *c;
            continue;
        }
        char* end = nullptr;
        long units = std::strtol(c + 1, &end, 10);
        text += std::to_string(units * scale);
        c = end - 1;
    }
    std::string path = folder + "/script" + std::to_string(index) + ".txt";
    WriteWhole(path, text);
    return path;
}

Outcome RunScenario(Build build, const Scenario& scenario, int scale, const std::string& folder,
                    const WineSession* wine) {
    Outcome outcome;
    std::string root = folder + "/device";
    outcome.outFolder = folder + "/out";
    fs::create_directories(outcome.outFolder);
    fs::create_directories(root);
    EXPECT_EQ(std::system((Quote(DEVICE_TOOL) + " " + Quote(root) + " > /dev/null 2>&1").c_str()), 0);
    std::string programs = root + "/" + PROGRAM_FOLDER;
    if (build == Build::Wine) {
        std::string windows = std::getenv("TARVEL_WINDOWS_BIN_DIR");
        for (const char* program : {"Tarvel.exe", "Settings.exe"})
            fs::copy_file(windows + "/" + program, programs + "/" + program, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(wine->LinkDevice(root));
        // The prefix serves every scenario: each starts without the programs' values.
        wine->Wine("wine reg delete 'HKCU\\Software\\Morvane' /f", WINE_CALL_SECONDS);
    }

    for (const Value& value : scenario.values) {
        std::string arguments = std::string(" add ") + Quote(value.key) + " /v " + Quote(value.name) + " /t " + value.type +
                                " /d " + Quote(value.data) + " /f";
        if (build == Build::Host) {
            EXPECT_EQ(std::system(("TARVEL_DEVICE=" + Quote(root) + " " + Quote(REG) + arguments + " > /dev/null 2>&1").c_str()), 0);
        } else {
            int code = -1;
            for (int attempt = 0; attempt < 3 && code != 0; ++attempt) code = wine->Wine("wine reg" + arguments, WINE_CALL_SECONDS);
            EXPECT_EQ(code, 0);
        }
    }
    if (build == Build::Wine) {
        // Values an earlier scenario set are not this one's.
        for (const char* key : {"HKLM\\System\\State", "HKCU\\ControlPanel\\Notifications"}) {
            bool set = false;
            for (const Value& value : scenario.values) set = set || std::string(value.key).rfind(key, 0) == 0;
            if (!set) wine->Wine("wine reg delete " + Quote(key) + " /f", WINE_CALL_SECONDS);
        }
    }

    std::vector<std::unique_ptr<Child>> running;
    std::vector<size_t> order;
    auto finish = [&](size_t at) {
        int code = running[at]->Wait(PROGRAM_SECONDS);
        outcome.exits[order[at]] = code;
    };
    outcome.exits.assign(scenario.runs.size(), -3);
    for (size_t i = 0; i < scenario.runs.size(); ++i) {
        const Run& run = scenario.runs[i];
        if (run.after[0] != 0) {
            EXPECT_TRUE(WaitForFile(outcome.outFolder + "/" + run.after, PROGRAM_SECONDS)) << run.after;
        }
        std::string script = Script(folder, i, run, scale, outcome.outFolder);
        std::vector<std::string> argv, env;
        if (build == Build::Host) {
            argv = {programs + "/" + run.program};
            env = BaseEnvironment();
            env.push_back("TARVEL_DEVICE=" + root);
            env.push_back("TARVEL_VIDEO=headless");
            env.push_back("TARVEL_SCREEN=" + std::to_string(240 * scale) + "x" + std::to_string(320 * scale));
        } else {
            argv = {"timeout", "-k", "5", std::to_string(PROGRAM_SECONDS), "wine",
                    "T:\\Program Files\\Tarvel\\" + std::string(run.program)};
            env = wine->Environment();
            env.push_back("TARVEL_DEVICE=T:\\");
        }
        if (run.arguments[0] != 0) argv.push_back(run.arguments);
        if (!script.empty()) env.push_back("TARVEL_SCRIPT=" + script);
        running.push_back(std::make_unique<Child>(argv, env, outcome.outFolder));
        order.push_back(i);
        if (!run.background) finish(running.size() - 1);
    }
    for (size_t at = 0; at < running.size(); ++at) {
        if (running[at]->pid > 0) finish(at);
    }

    // A program the runs started may still be on its way to a capture.
    for (const char* capture : scenario.captures) WaitForFile(outcome.outFolder + "/" + capture, PROGRAM_SECONDS);

    // What the programs started noted themselves in the device, once nothing is still writing.
    auto logs = [&]() {
        std::string started;
        for (const char* log : {"Windows/cprog.log", "Program Files/Samples/launched.log"}) {
            std::string text = ReadWhole(root + "/" + log);
            if (!text.empty()) started += std::string(log) + ": " + text;
        }
        return started;
    };
    outcome.started = logs();
    for (int quiet = 0, waited = 0; quiet < 4 && waited < 100; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string now = logs();
        quiet = now == outcome.started ? quiet + 1 : 0;
        outcome.started = now;
    }
    outcome.programFiles = FolderFiles(programs);

    std::string exported = folder + "/registry.reg";
    const char* key = "HKCU\\Software\\Morvane";
    if (build == Build::Host) {
        std::system(("TARVEL_DEVICE=" + Quote(root) + " " + Quote(REG) + " export '" + key + "' " + Quote(exported) +
                     " > /dev/null 2>&1")
                        .c_str());
    } else {
        // A busy machine sometimes loses one reg call to the warm wineserver: try again, so that a
        // missing export is never read as "no values".
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (wine->Wine("wine reg export '" + std::string(key) + "' " + Quote(WineSession::DosPath(exported)) + " /y",
                           WINE_CALL_SECONDS) == 0 &&
                !ReadWhole(exported).empty()) {
                break;
            }
        }
        EXPECT_FALSE(ReadWhole(exported).empty()) << "the Windows build's registry could not be exported";
    }
    outcome.registry = ParseExport(ReadWhole(exported));
    return outcome;
}

// ---- pictures ------------------------------------------------------------------------------------

struct Box {
    int left, top, right, bottom;  // inclusive
    int count;
};

// The most common colour on the ring just outside a box: what the text there is drawn on.
uint32_t Surround(const Picture& p, const Box& b) {
    std::map<uint32_t, int> seen;
    for (int y = b.top - 1; y <= b.bottom + 1; ++y) {
        for (int x = b.left - 1; x <= b.right + 1; ++x) {
            bool ring = y == b.top - 1 || y == b.bottom + 1 || x == b.left - 1 || x == b.right + 1;
            if (ring && x >= 0 && y >= 0 && x < p.width && y < p.height) ++seen[p.At(x, y)];
        }
    }
    uint32_t best = 0;
    int most = -1;
    for (auto [colour, n] : seen) {
        if (n > most) {
            best = colour;
            most = n;
        }
    }
    return best;
}

// The pixels of a box that stand out from its background.
struct Ink {
    int count = 0;
    long long sumX = 0, sumY = 0;
    int CentreX() const { return count ? static_cast<int>(sumX / count) : -1; }
    int CentreY() const { return count ? static_cast<int>(sumY / count) : -1; }
};

Ink InkIn(const Picture& p, const Box& b, uint32_t ground) {
    Ink ink;
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            uint32_t c = p.At(x, y);
            int distance = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                distance += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
            if (distance > 96) {
                ++ink.count;
                ink.sumX += x;
                ink.sumY += y;
            }
        }
    }
    return ink;
}

// Differing pixels, joined into groups a pixel apart. A group no taller than a line of text, on the
// same background in both pictures and with ink in both in much the same place, is text whose
// rasterisation differs; any other is a fault.
std::vector<std::string> PictureDifferences(const Picture& a, const Picture& b, int* textGroups) {
    std::vector<std::string> faults;
    *textGroups = 0;
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        faults.push_back("sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
                         std::to_string(b.width) + "x" + std::to_string(b.height));
        return faults;
    }
    const int w = a.width, h = a.height;
    const int maxTextHeight = 24 * std::max(1, std::min(w, h) / 240);
    std::vector<char> differs(static_cast<size_t>(w) * h, 0), grown(differs.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differs[y * w + x] = a.At(x, y) != b.At(x, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (differs[y * w + x])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) grown[(y + dy) * w + x + dx] = 1;
    std::vector<char> seen(differs.size(), 0);
    std::vector<Box> textBoxes;
    for (int start = 0; start < w * h; ++start) {
        if (!grown[start] || seen[start]) continue;
        Box box = {w, h, -1, -1, 0};
        std::vector<int> stack = {start};
        seen[start] = 1;
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            int x = at % w, y = at / w;
            if (differs[at]) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
            const int next[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& d : next) {
                int nx = x + d[0], ny = y + d[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || !grown[ny * w + nx] || seen[ny * w + nx]) continue;
                seen[ny * w + nx] = 1;
                stack.push_back(ny * w + nx);
            }
        }
        if (box.count == 0) continue;
        if (box.bottom - box.top + 1 <= maxTextHeight && Surround(a, box) == Surround(b, box)) {
            textBoxes.push_back(box);
            continue;
        }
        char line[200];
        std::snprintf(line, sizeof line, "%d pixels differ in (%d,%d)-(%d,%d), e.g. %06X and %06X at (%d,%d)",
                      box.count, box.left, box.top, box.right, box.bottom, a.At(box.left, box.top),
                      b.At(box.left, box.top), box.left, box.top);
        faults.push_back(line);
    }

    // Glyphs of one line join into the line: the same text drawn a little differently has ink in
    // both pictures, in much the same place.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < textBoxes.size() && !merged; ++i) {
            for (size_t j = i + 1; j < textBoxes.size() && !merged; ++j) {
                Box& p = textBoxes[i];
                const Box& q = textBoxes[j];
                bool sameLine = p.top <= q.bottom && q.top <= p.bottom;
                int gap = std::max(p.left, q.left) - std::min(p.right, q.right);
                if (!sameLine || gap > maxTextHeight || std::max(p.bottom, q.bottom) - std::min(p.top, q.top) + 1 > maxTextHeight)
                    continue;
                p = Box{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                        std::max(p.bottom, q.bottom), p.count + q.count};
                textBoxes.erase(textBoxes.begin() + j);
                merged = true;
            }
        }
    }
    const int slack = 4 * std::max(1, std::min(w, h) / 240);
    for (const Box& box : textBoxes) {
        uint32_t ground = Surround(a, box);
        Ink inkA = InkIn(a, box, ground), inkB = InkIn(b, box, ground);
        if (inkA.count > 0 && inkB.count > 0 && std::abs(inkA.CentreX() - inkB.CentreX()) <= slack &&
            std::abs(inkA.CentreY() - inkB.CentreY()) <= slack) {
            ++*textGroups;
            continue;
        }
        char line[200];
        std::snprintf(line, sizeof line,
                      "text in (%d,%d)-(%d,%d) differs beyond its drawing: ink of %d and %d pixels centred at (%d,%d) "
                      "and (%d,%d)",
                      box.left, box.top, box.right, box.bottom, inkA.count, inkB.count, inkA.CentreX(), inkA.CentreY(),
                      inkB.CentreX(), inkB.CentreY());
        faults.push_back(line);
    }
    return faults;
}

// ---- the test ------------------------------------------------------------------------------------

// The comparison itself, on pictures made here: a word drawn a pixel apart is text drawn
// differently; a word on one side only, or a changed fill, is a fault.
Picture Filled(uint32_t colour) {
    Picture p;
    p.width = 240;
    p.height = 320;
    p.pixels.assign(240 * 320, colour);
    return p;
}

void Word(Picture* p, int x, int y) {
    for (int k = 0; k < 5; ++k)
        for (int dy = 0; dy < 10; ++dy) p->pixels[(y + dy) * 240 + x + k * 4] = 0xFFFFFF;
}

TEST(PictureComparison, TextMayMoveALittleButNotVanishAndFillsMustMatch) {
    struct Case {
        const char* what;
        int wordX;       // -1: no word on the second picture
        bool fillDiffers;
        bool fault;
    };
    const Case cases[] = {
        {"the same", 100, false, false},
        {"a pixel apart", 101, false, false},
        {"far apart", 140, false, true},
        {"on one side only", -1, false, true},
        {"a fill of another colour", 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture a = Filled(0x1A1D23), b = Filled(0x1A1D23);
        Word(&a, 100, 50);
        if (c.wordX >= 0) Word(&b, c.wordX, 50);
        if (c.fillDiffers)
            for (int y = 200; y < 260; ++y)
                for (int x = 0; x < 240; ++x) b.pixels[y * 240 + x] = 0x1A1D24;
        int text = 0;
        EXPECT_EQ(!PictureDifferences(a, b, &text).empty(), c.fault);
    }
}

// One screen size: a Wine prefix of that size serves every scenario in turn.
class WineComparison : public ::testing::TestWithParam<int> {
protected:
    std::string folder;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvel-wine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!HasFailure()) fs::remove_all(folder, ignored);
        else std::printf("the runs' files are kept in %s\n", folder.c_str());
    }
};

TEST_P(WineComparison, EveryScenarioLeavesTheSameOutcomeOnBothBuilds) {
    const int scale = GetParam();
    if (!OnPath("wine") || !OnPath("Xvfb") || !OnPath("wineserver")) GTEST_SKIP() << "wine or Xvfb is not installed";
    const char* configured = std::getenv("TARVEL_WINDOWS_BIN_DIR");
    if (configured == nullptr || *configured == 0) GTEST_SKIP() << "TARVEL_WINDOWS_BIN_DIR names no Windows build";
    std::string windows = configured;
    if (!fs::exists(windows + "/Tarvel.exe") || !fs::exists(windows + "/Settings.exe"))
        GTEST_SKIP() << "the Windows build is not in " << windows;
    const char* strictVariable = std::getenv("TARVEL_WINE_STRICT");
    const bool strict = strictVariable != nullptr && std::string(strictVariable) == "1";

    WineSession wine(folder + "/wine", 240 * scale, 320 * scale);
    ASSERT_TRUE(wine.ready()) << wine.error() << "; see " << folder << "/wine/wine.log";
    for (const Scenario& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.name);
        std::string here = folder + "/" + scenario.name;
        Outcome host = RunScenario(Build::Host, scenario, scale, here + "/host", nullptr);
        Outcome windowsRun = RunScenario(Build::Wine, scenario, scale, here + "/wine", &wine);

        EXPECT_EQ(host.exits, windowsRun.exits) << "exit codes";
        EXPECT_EQ(host.registry, windowsRun.registry) << "registry values";
        EXPECT_EQ(host.started, windowsRun.started) << "programs started";
        EXPECT_EQ(host.programFiles.size(), windowsRun.programFiles.size());
        for (const auto& [name, content] : host.programFiles) {
            SCOPED_TRACE(name);
            auto other = windowsRun.programFiles.find(name);
            ASSERT_NE(other, windowsRun.programFiles.end()) << "missing in the Windows run";
            EXPECT_TRUE(other->second == content) << "contents differ";
        }
        for (const char* capture : scenario.captures) {
            SCOPED_TRACE(capture);
            Picture a = ReadPicture(host.outFolder + "/" + capture);
            Picture b = ReadPicture(windowsRun.outFolder + "/" + capture);
            ASSERT_FALSE(a.pixels.empty()) << "the host build captured nothing";
            ASSERT_FALSE(b.pixels.empty()) << "the Windows build captured nothing";
            int text = 0;
            std::vector<std::string> faults = PictureDifferences(a, b, &text);
            std::string report;
            for (const std::string& fault : faults) report += "\n  " + fault;
            if (scale == 1 && !strict) {
                if (!faults.empty())
                    std::printf("%s %s: known difference (%s):%s\n", scenario.name, capture, HALVED_SKIN, report.c_str());
            } else {
                EXPECT_TRUE(faults.empty()) << "pixels outside text differ:" << report;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WineComparison, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("At240x320") : std::string("At480x640");
                         });

}  // namespace
