// The launcher's page loads and its start-up, each against the floor of the same work:
//   LoadPage of a 1000-item page from its cache      vs  one read of that file      (aim <= 2x)
//   a rescan of 1000 shortcuts                       vs  listing and sorting them    (aim <= 2x),
//                                                        with readdir and with the platform's search
//   Tarvel.exe to its first frame (headless, window) vs  an SDL2 program that opens
//                                                        the window and presents once (aim <= 1.3x,
//                                                        peak RSS <= floor + 6 MiB)
//   exec to the launcher's window up, and to its     vs  dmenu reading 100 items, and the SDL2
//   first frame, seen from the X server                  program                        (aim <= 1x)
//   the same for the `tarvel` command                vs  dmenu                          (aim <= 0.8x)
//   the `tarvel` command on a new device             vs  on a warm one                  (aim <= 1.3x)
//   a fling at 480 x 640 on two cores: the share of 11 ms ticks presented on time      (aim 100 %)
// The window runs use $DISPLAY, or an Xvfb started here when there is none; the launcher shows
// its window through the X11 presenter, and through SDL's beside it.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/virtual_display.h"
#include "platform/host/internal/device.h"
#include "win32.h"
#include "shared/settings/settings_store.h"
#include "Tarvel/catalogue/categories.h"
#include "Tarvel/catalogue/item_store.h"

extern char** environ;

namespace {

const int PAGE_ITEMS = 1000;
const std::string DEVICE_TOOL = std::string(TARVEL_BIN_DIR) + "/tarvel-device";
const std::string COMMAND = std::string(TARVEL_BIN_DIR) + "/tarvel";
const std::string FLOOR = std::string(TARVEL_BIN_DIR) + "/../bench/sdl_floor";
const std::string PEAK_RSS = std::string(TARVEL_BIN_DIR) + "/../bench/peak_rss";

std::string MakeTempFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// ---- the device the page benchmarks use ---------------------------------------------------------

struct BenchDevice {
    std::string parent;
    std::string root;
    std::string folder;  // the Applications folder
    std::string cache;   // sApps.dat
    AppSettings settings = {};

    BenchDevice() {
        parent = MakeTempFolder("tarvel-bench-XXXXXX");
        root = parent + "/device";
        folder = root + "/Windows/Start Menu/Programs/Applications";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root + "/Program Files/Tarvel");
        setenv("TARVEL_DEVICE", root.c_str(), 1);
        HostResetDeviceRoot();
        for (int i = 0; i < PAGE_ITEMS; ++i) {
            char name[64];
            std::snprintf(name, sizeof(name), "/Program %04d.lnk", (i * 7919) % PAGE_ITEMS);
            std::ofstream(folder + name) << "18#\\Windows\\cprog.exe";
        }
        settings.alphabet = u"";
        settings.officeTitle = u"Office Mobile";
        settings.multimediaTitle = u"Multimedia";
        settings.applicationsTitle = u"Applications";
        settings.connectionsTitle = u"Connections";
        settings.systemTitle = u"System Tools";
        LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &settings, FALSE);
        cache = root + "/Program Files/Tarvel/sApps.dat";
    }
    ~BenchDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(parent, ignored);
    }
};

BenchDevice& Device() {
    static BenchDevice device;
    return device;
}

// ---- page loads ---------------------------------------------------------------------------------

void BM_LoadPageFromCache(benchmark::State& state) {
    BenchDevice& device = Device();
    for (auto _ : state) {
        LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &device.settings, TRUE);
        benchmark::DoNotOptimize(itemStore.records);
    }
    if (itemStore.count != PAGE_ITEMS) state.SkipWithError("the page does not hold every item");
}

void BM_ReadCacheFileFloor(benchmark::State& state) {
    BenchDevice& device = Device();
    for (auto _ : state) {
        int fd = open(device.cache.c_str(), O_RDONLY);
        struct stat info;
        fstat(fd, &info);
        std::unique_ptr<char[]> block(new char[info.st_size]);
        ssize_t got = read(fd, block.get(), info.st_size);
        close(fd);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(block.get());
    }
}

void BM_RescanFolder(benchmark::State& state) {
    BenchDevice& device = Device();
    for (auto _ : state) {
        LoadPage(nullptr, &categoryTable[CATEGORY_APPLICATIONS], &device.settings, FALSE);
        benchmark::DoNotOptimize(itemStore.records);
    }
    if (itemStore.count != PAGE_ITEMS) state.SkipWithError("the page does not hold every item");
}

void BM_ListAndSortFloor(benchmark::State& state) {
    BenchDevice& device = Device();
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> entries;  // key, name
        DIR* dir = opendir(device.folder.c_str());
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".lnk") != 0) continue;
            std::string key = name;
            for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            entries.emplace_back(std::move(key), std::move(name));
        }
        closedir(dir);
        std::sort(entries.begin(), entries.end());
        benchmark::DoNotOptimize(entries.data());
    }
}

// The same listing through the platform's own search, as the scan makes it, and the same sort.
void BM_ListAndSortPlatformFloor(benchmark::State& state) {
    std::u16string pattern = u"\\Windows\\Start Menu\\Programs\\Applications\\*.lnk";
    for (auto _ : state) {
        std::vector<std::pair<std::u16string, std::u16string>> entries;  // key, name
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::u16string name = found.cFileName;
                std::u16string key = name;
                for (char16_t& c : key) c = towupper(c);
                entries.emplace_back(std::move(key), std::move(name));
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        std::sort(entries.begin(), entries.end());
        benchmark::DoNotOptimize(entries.data());
    }
}

// ---- start-up -----------------------------------------------------------------------------------

std::string displayForWindows;

// A device laid out by the device tool in a fresh temporary folder; false when the tool failed.
bool LayOutBenchDevice(const char* pattern, std::string* parent, std::string* root) {
    *parent = MakeTempFolder(pattern);
    *root = *parent + "/device";
    // The samples, whatever this machine has installed, so that every machine measures the same.
    std::string command = "'" + DEVICE_TOOL + "' '" + *root + "' --samples > /dev/null";
    return !parent->empty() && std::system(command.c_str()) == 0;
}

// A device laid out as a user gets it (skins, language files, sample shortcuts), whose Tarvel.exe
// has run once so that its cache files are warm.
struct StartDevice {
    std::string parent;
    std::string root;
    std::string tarvel;
    std::string script;
    bool ready = false;

    StartDevice() {
        ready = LayOutBenchDevice("tarvel-bench-start-XXXXXX", &parent, &root);
        tarvel = root + "/Program Files/Tarvel/Tarvel.exe";
        script = parent + "/first-frame.txt";
        std::ofstream(script) << "quit\n";
        ready = ready && std::filesystem::exists(tarvel);
    }
    ~StartDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(parent, ignored);
    }
};

StartDevice& Start() {
    static StartDevice device;
    return device;
}

struct RunResult {
    bool ok;
    long peakRssKiB;
    double seconds;  // from the program's start to its end
};

// This process's environment with the given NAME=value entries in place of its own.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv) replaced |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
}

// Starts `program` with `argv` after it and the merged environment, reads what it writes on its
// descriptor `fd` (at most a line's worth) and waits for it. False when it could not start.
bool SpawnAndRead(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& extraEnv, int fd, std::string* text, int* status) {
    std::vector<std::string> env = MergedEnvironment(extraEnv);
    std::vector<char*> args, envp;
    args.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], fd);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[64] = {};
    ssize_t got = 0;
    if (spawned == 0) {
        for (ssize_t n; got < static_cast<ssize_t>(sizeof(buffer)) - 1 &&
                        (n = read(out[0], buffer + got, sizeof(buffer) - 1 - got)) > 0;)
            got += n;
    }
    close(out[0]);
    if (spawned != 0) return false;
    *text = buffer;
    waitpid(pid, status, 0);
    return true;
}

// Through peak_rss, which names the program's own peak on descriptor 3.
RunResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::string text;
    int status = 0;
    if (!SpawnAndRead(PEAK_RSS, argv, extraEnv, 3, &text, &status)) return {false, 0, 0};
    long kib = 0;
    long long nanoseconds = 0;
    bool measured = std::sscanf(text.c_str(), "%ld %lld", &kib, &nanoseconds) == 2;
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0 && measured, kib, nanoseconds / 1e9};
}

void RunStartups(benchmark::State& state, const std::vector<std::string>& argv, std::vector<std::string> env) {
    StartDevice& device = Start();
    if (!device.ready) {
        state.SkipWithError("tarvel-device could not lay out a device");
        return;
    }
    env.push_back("TARVEL_DEVICE=" + device.root);
    RunProcess(argv, env);  // the first run writes the cache files and the settings
    long peak = 0;
    for (auto _ : state) {
        RunResult result = RunProcess(argv, env);
        if (!result.ok) {
            state.SkipWithError("the program did not end with 0");
            return;
        }
        state.SetIterationTime(result.seconds);
        peak = std::max(peak, result.peakRssKiB);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_StartTarvelHeadless(benchmark::State& state) {
    RunStartups(state, {Start().tarvel}, {"TARVEL_VIDEO=headless", "TARVEL_SCRIPT=" + Start().script});
}

void BM_StartFloorHeadless(benchmark::State& state) {
    RunStartups(state, {FLOOR}, {"SDL_VIDEODRIVER=dummy"});
}

// In a window through a presenter: x11 (what auto chooses on an X display) or sdl.
void StartTarvelWindow(benchmark::State& state, const char* presenter) {
    if (displayForWindows.empty()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    RunStartups(state, {Start().tarvel},
                {std::string("TARVEL_VIDEO=") + presenter, "TARVEL_SCREEN=240x320", "TARVEL_SCRIPT=" + Start().script,
                 "DISPLAY=" + displayForWindows});
}

void BM_StartTarvelWindow(benchmark::State& state) { StartTarvelWindow(state, "x11"); }
void BM_StartTarvelSdlWindow(benchmark::State& state) { StartTarvelWindow(state, "sdl"); }

void BM_StartFloorWindow(benchmark::State& state) {
    if (displayForWindows.empty()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    RunStartups(state, {FLOOR}, {"DISPLAY=" + displayForWindows});
}

// ---- exec to window up and to the first frame, against dmenu ------------------------------------

const std::string WINDOW_WATCH = std::string(TARVEL_BIN_DIR) + "/../bench/window_watch";

struct WatchResult {
    bool ok;
    double mapSeconds;
    double frameSeconds;
};

// window_watch runs the program on the display and names both times on its standard output.
WatchResult RunWatched(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::string text;
    int status = 0;
    if (!SpawnAndRead(WINDOW_WATCH, argv, extraEnv, 1, &text, &status)) return {false, 0, 0};
    long long mapNs = 0, frameNs = 0;
    bool measured = std::sscanf(text.c_str(), "%lld %lld", &mapNs, &frameNs) == 2;
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0 && measured, mapNs / 1e9, frameNs / 1e9};
}

std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One program watched from its exec: the times of each of its starts.
struct Contender {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<double> maps, frames;
};

// The launcher, the minimal SDL2 program and dmenu reading 100 items (the lightest peer that opens
// a window of its own), started in turn round after round, so that a change in the machine's load
// meets each alike. The counters are each one's medians in ms; the iteration time is the launcher's.
void BM_WindowUpInTurn(benchmark::State& state) {
    StartDevice& device = Start();
    if (!device.ready || displayForWindows.empty()) {
        state.SkipWithError("tarvel-device could not lay out a device, or no display and no Xvfb");
        return;
    }
    if (access(WINDOW_WATCH.c_str(), X_OK) != 0) {
        state.SkipWithError("window_watch was not built (libx11-dev, libxdamage-dev)");
        return;
    }
    std::string display = "DISPLAY=" + displayForWindows;
    // The phone's screen in a window, as the floor program opens it: the same pixels to fill.
    std::vector<std::string> launcherEnv = {display, "TARVEL_VIDEO=x11", "TARVEL_SCREEN=240x320", "TARVEL_DEVICE=" + device.root};
    std::vector<Contender> contenders = {
        {"tarvel", {device.tarvel}, launcherEnv},
        {"tarvel_sdl", {device.tarvel}, {display, "TARVEL_VIDEO=sdl", "TARVEL_SCREEN=240x320", "TARVEL_DEVICE=" + device.root}},
        {"floor", {FLOOR}, {display}},
        {"command", {COMMAND}, launcherEnv}};
    std::string dmenu = FindOnPath("dmenu");
    if (!dmenu.empty()) {
        std::string items = device.parent + "/items.txt";
        std::ofstream list(items);
        for (int i = 1; i <= 100; ++i) list << i << "\n";
        contenders.push_back({"dmenu", {"--stdin", items, dmenu}, {display}});
    }
    // Warms the caches; the command's device upkeep settles after its first runs.
    for (int warm = 0; warm < 3; ++warm)
        for (Contender& c : contenders) RunWatched(c.argv, c.env);
    for (auto _ : state) {
        for (Contender& c : contenders) {
            WatchResult result = RunWatched(c.argv, c.env);
            if (!result.ok) {
                state.SkipWithError((c.name + " showed no window").c_str());
                return;
            }
            c.maps.push_back(result.mapSeconds * 1000);
            c.frames.push_back(result.frameSeconds * 1000);
        }
        state.SetIterationTime(contenders[0].maps.back() / 1000);
    }
    for (const Contender& c : contenders) {
        state.counters[c.name + "_map_ms"] = Median(c.maps);
        state.counters[c.name + "_frame_ms"] = Median(c.frames);
    }
}

// ---- the command's first start on a new device, against a warm start ----------------------------

// Removes a device with its hives and live folders.
void RemoveDevice(const std::string& parent, const std::string& root) {
    setenv("TARVEL_DEVICE", root.c_str(), 1);
    HostResetDeviceRoot();
    std::error_code ignored;
    for (const char* live : {"/tmp", "/dev/shm"}) {
        std::string folder = HostDeviceRuntimeFolder(live, false);
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::remove_all(parent, ignored);
    setenv("TARVEL_DEVICE", Device().root.c_str(), 1);
    HostResetDeviceRoot();
}

// `tarvel` to its window up and first frame, in turn on a device it lays out first and on the
// warm device of the other start-ups. The counters are the medians in ms.
void BM_FirstStartInTurn(benchmark::State& state) {
    StartDevice& device = Start();
    if (!device.ready || displayForWindows.empty() || access(WINDOW_WATCH.c_str(), X_OK) != 0) {
        state.SkipWithError("no device, no display or no window_watch");
        return;
    }
    std::vector<std::string> common = {"DISPLAY=" + displayForWindows, "TARVEL_VIDEO=x11", "TARVEL_SCREEN=240x320"};
    std::vector<std::string> warmEnv = common;
    warmEnv.push_back("TARVEL_DEVICE=" + device.root);
    for (int warm = 0; warm < 3; ++warm) RunWatched({COMMAND}, warmEnv);
    std::vector<double> newMaps, newFrames, warmMaps, warmFrames;
    for (auto _ : state) {
        std::string parent = MakeTempFolder("tarvel-bench-new-XXXXXX"), root = parent + "/device";
        std::vector<std::string> newEnv = common;
        newEnv.push_back("TARVEL_DEVICE=" + root);
        WatchResult first = RunWatched({COMMAND}, newEnv);
        RemoveDevice(parent, root);
        WatchResult warm = RunWatched({COMMAND}, warmEnv);
        if (!first.ok || !warm.ok) {
            state.SkipWithError("the command showed no window");
            return;
        }
        newMaps.push_back(first.mapSeconds * 1000);
        newFrames.push_back(first.frameSeconds * 1000);
        warmMaps.push_back(warm.mapSeconds * 1000);
        warmFrames.push_back(warm.frameSeconds * 1000);
        state.SetIterationTime(first.mapSeconds);
    }
    state.counters["new_map_ms"] = Median(newMaps);
    state.counters["new_frame_ms"] = Median(newFrames);
    state.counters["warm_map_ms"] = Median(warmMaps);
    state.counters["warm_frame_ms"] = Median(warmFrames);
}

// ---- a fling in a real window: are the 11 ms ticks presented on time? ---------------------------

const std::string FLING_WATCH = std::string(TARVEL_BIN_DIR) + "/../bench/fling_watch";
const int FLING_ITEMS = 300;

// A device whose Applications page is long enough for a fling to run for seconds.
struct FlingDevice {
    std::string parent;
    std::string root;
    bool ready = false;
    FlingDevice() {
        ready = LayOutBenchDevice("tarvel-bench-fling-XXXXXX", &parent, &root);
        std::string folder = root + "/Windows/Start Menu/Programs/Applications/";
        for (int i = 0; ready && i < FLING_ITEMS; ++i)
            std::ofstream(folder + "Program " + std::to_string(i) + ".lnk") << "18#\\Windows\\cprog.exe";
    }
    ~FlingDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(parent, ignored);
    }
};

// Each iteration one fling at 480 x 640 with the launcher on two cores; the counters add up the
// presents after the release and those that came later than a tick and a half after the last.
void BM_FlingTicks(benchmark::State& state) {
    if (displayForWindows.empty() || access(FLING_WATCH.c_str(), X_OK) != 0) {
        state.SkipWithError("no display, or fling_watch was not built (libxtst-dev, libxdamage-dev)");
        return;
    }
    static FlingDevice device;
    if (!device.ready) {
        state.SkipWithError("tarvel-device could not lay out a device");
        return;
    }
    std::string tarvel = device.root + "/Program Files/Tarvel/Tarvel.exe";
    double presents = 0, late = 0, longest = 0;
    for (auto _ : state) {
        std::string command = "DISPLAY=" + displayForWindows + " TARVEL_VIDEO=x11 TARVEL_SCREEN=480x640 TARVEL_DEVICE='" +
                              device.root + "' '" + FLING_WATCH + "' 2 240 500 240 150 '" + tarvel + "'";
        FILE* out = popen(command.c_str(), "r");
        long long count = 0, missed = 0, gap = 0;
        bool measured = out != nullptr && std::fscanf(out, "%lld %lld %lld", &count, &missed, &gap) == 3;
        if (out != nullptr) pclose(out);
        if (!measured) {
            state.SkipWithError("the fling was not measured");
            return;
        }
        presents += static_cast<double>(count);
        late += static_cast<double>(missed);
        longest = std::max(longest, gap / 1e6);
    }
    state.counters["presents"] = presents;
    state.counters["late"] = late;
    state.counters["longest_gap_ms"] = longest;
}

// ---- ratios -------------------------------------------------------------------------------------

// Prints as the console does and keeps each benchmark's time per iteration and counters, by the
// benchmark's own name (without the /real_time... suffixes).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Run> runs;
    // With repetitions the median stands for the benchmark; the other aggregates are only printed.
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find('/'));
            bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            auto kept = runs.find(name);
            if (!aggregate && kept != runs.end() && kept->second.run_type == Run::RT_Aggregate) continue;
            runs[name] = run;
        }
        ConsoleReporter::ReportRuns(reports);
    }
    // Seconds per iteration; 0 when the benchmark did not run.
    double Seconds(const std::string& name) const {
        auto found = runs.find(name);
        if (found == runs.end() || found->second.iterations == 0 || found->second.error_occurred) return 0.0;
        return found->second.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(found->second.time_unit);
    }
    double Counter(const std::string& name, const std::string& counter) const {
        auto found = runs.find(name);
        if (found == runs.end()) return 0.0;
        auto value = found->second.counters.find(counter);
        return value == found->second.counters.end() ? 0.0 : static_cast<double>(value->second);
    }
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& measured, const std::string& floor,
                double aim) {
    double m = reporter.Seconds(measured), f = reporter.Seconds(floor);
    if (m <= 0 || f <= 0) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    std::printf("%-40s %10.1f us vs floor %10.1f us = %6.2fx (aim <= %.1fx)\n", what, m * 1e6, f * 1e6, m / f, aim);
}

// Two counters of one benchmark's run.
void PrintCounterRatio(const RatioReporter& reporter, const char* what, const std::string& run,
                       const std::string& measured, const std::string& floor, double aim) {
    double m = reporter.Counter(run, measured), f = reporter.Counter(run, floor);
    if (m <= 0 || f <= 0) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    std::printf("%-40s %10.1f ms vs floor %10.1f ms = %6.2fx (aim <= %.1fx)\n", what, m, f, m / f, aim);
}

void PrintRss(const RatioReporter& reporter, const char* what, const std::string& measured, const std::string& floor) {
    double m = reporter.Counter(measured, "peak_rss_MiB"), f = reporter.Counter(floor, "peak_rss_MiB");
    if (m <= 0 || f <= 0) return;
    std::printf("%-40s %7.1f MiB vs floor %7.1f MiB = floor + %.1f MiB (aim <= + 6 MiB)\n", what, m, f, m - f);
}

}  // namespace

BENCHMARK(BM_LoadPageFromCache)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadCacheFileFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RescanFolder)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ListAndSortFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ListAndSortPlatformFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartTarvelHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_StartFloorHeadless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_StartTarvelWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_StartTarvelSdlWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_StartFloorWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_WindowUpInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_FirstStartInTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_FlingTicks)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VirtualDisplay display;
    displayForWindows = display.name;
    Device();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "LoadPage from cache / file read", "BM_LoadPageFromCache", "BM_ReadCacheFileFloor", 2.0);
    PrintRatio(reporter, "rescan / list and sort (POSIX)", "BM_RescanFolder", "BM_ListAndSortFloor", 2.0);
    PrintRatio(reporter, "rescan / list and sort (platform search)", "BM_RescanFolder", "BM_ListAndSortPlatformFloor",
               2.0);
    PrintRatio(reporter, "start-up headless / SDL floor", "BM_StartTarvelHeadless",
               "BM_StartFloorHeadless", 1.3);
    PrintRatio(reporter, "start-up window / SDL floor", "BM_StartTarvelWindow",
               "BM_StartFloorWindow", 1.3);
    PrintRatio(reporter, "start-up window (sdl) / SDL floor", "BM_StartTarvelSdlWindow", "BM_StartFloorWindow", 1.3);
    const char* turns = "BM_WindowUpInTurn";
    PrintCounterRatio(reporter, "exec to window up / dmenu", turns, "tarvel_map_ms", "dmenu_map_ms", 1.0);
    PrintCounterRatio(reporter, "exec to window up / SDL floor", turns, "tarvel_map_ms", "floor_map_ms", 1.0);
    PrintCounterRatio(reporter, "exec to first frame / SDL floor", turns, "tarvel_frame_ms", "floor_frame_ms", 1.0);
    PrintCounterRatio(reporter, "exec to first frame / dmenu", turns, "tarvel_frame_ms", "dmenu_frame_ms", 1.0);
    PrintCounterRatio(reporter, "exec to window up (sdl) / dmenu", turns, "tarvel_sdl_map_ms", "dmenu_map_ms", 1.0);
    PrintCounterRatio(reporter, "exec to first frame (sdl) / dmenu", turns, "tarvel_sdl_frame_ms", "dmenu_frame_ms", 1.0);
    PrintCounterRatio(reporter, "tarvel command to window up / dmenu", turns, "command_map_ms", "dmenu_map_ms", 0.8);
    PrintCounterRatio(reporter, "tarvel command to first frame / dmenu", turns, "command_frame_ms", "dmenu_frame_ms",
                      0.8);
    PrintCounterRatio(reporter, "tarvel command window up: new / warm", "BM_FirstStartInTurn", "new_map_ms",
                      "warm_map_ms", 1.3);
    PrintCounterRatio(reporter, "tarvel command first frame: new / warm", "BM_FirstStartInTurn", "new_frame_ms",
                      "warm_frame_ms", 1.3);
    if (double presents = reporter.Counter("BM_FlingTicks", "presents"); presents > 0) {
        double late = reporter.Counter("BM_FlingTicks", "late");
        std::printf("%-40s %10.2f %% of %.0f (aim 100 %%), longest gap %.1f ms\n", "fling ticks presented on time",
                    100.0 * (presents - late) / presents, presents,
                    reporter.Counter("BM_FlingTicks", "longest_gap_ms"));
    }
    PrintRss(reporter, "peak RSS headless", "BM_StartTarvelHeadless",
             "BM_StartFloorHeadless");
    PrintRss(reporter, "peak RSS window", "BM_StartTarvelWindow",
             "BM_StartFloorWindow");
    PrintRss(reporter, "peak RSS window (sdl)", "BM_StartTarvelSdlWindow", "BM_StartFloorWindow");
    benchmark::Shutdown();
    return 0;
}
