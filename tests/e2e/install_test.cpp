// The installation as a user meets it: `cmake --install` into a staging folder (DESTDIR), the
// installed commands run on fresh data homes, the desktop files checked by their validators, and
// the Debian package that dpkg-buildpackage makes from debian/.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/picture.h"
#include "support/process_run.h"

namespace {

namespace fs = std::filesystem;

// The parent of the binaries' folder, so /b/bin gives /b; the path must have no trailing slash, as
// /b/bin/ would give /b/bin. Both the staged installation and the CPackConfig.cmake of the package
// test are taken from here.
const std::string BUILD_DIR = fs::path(TARVEL_BIN_DIR).parent_path().string();

struct Output {
    int code;
    std::string out, err;
};

// A command's environment: these variables set over this process's (TARVEL_ ones removed).
std::vector<std::string> CommandEnvironment(const std::vector<std::string>& entries) {
    std::vector<std::string> environment;
    for (const std::string& entry : EnvironmentWith(entries))
        if (entry.rfind("TARVEL_", 0) != 0 || std::find(entries.begin(), entries.end(), entry) != entries.end())
            environment.push_back(entry);
    return environment;
}

// A command run to its end in that environment.
Output RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& entries,
                  const std::string& folder, int seconds = 60) {
    std::vector<std::string> environment = CommandEnvironment(entries);
    std::string out = folder + "/command.out", err = folder + "/command.err";
    int code = StartedProgram(argv, environment, out, err).WaitForExit(seconds);
    return {code, ReadHostFile(out), ReadHostFile(err)};
}

// A host tool's path found on PATH; empty when it is not installed.
std::string HostTool(const std::string& name) {
    std::string path;
    // `command -v` is built into the shell, so popen's sh answers it; a name not found prints
    // nothing and the path stays empty.
    if (FILE* found = popen(("command -v " + name + " 2>/dev/null").c_str(), "r")) {
        char line[4096];
        if (fgets(line, sizeof line, found) != nullptr) path = line;
        pclose(found);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path;
}

// Compares the three low bytes one by one and ignores the top one. A difference of 40 still
// passes: 0x50 against 0x28 is near, 0x51 against 0x28 is not. The casts come before the
// subtraction because an unsigned difference would wrap instead of going negative.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

// The literal is split because a hex escape takes every hex digit that follows: written as one,
// the E would belong to the escape. An empty file is not ELF.
bool IsElf(const fs::path& file) { return ReadHostFile(file.string()).rfind("\x7f" "ELF", 0) == 0; }

class InstallTest : public ::testing::Test {
protected:
    // One staged installation for every test: <stage>/usr is the prefix.
    static void SetUpTestSuite() {
        // An array and not a pointer to a literal: mkdtemp writes the folder's final name over the
        // X's.
        char pattern[] = "/tmp/tarvel-install-XXXXXX";
        stage = mkdtemp(pattern);
        // DESTDIR goes in front of the prefix, so the files land in <stage>/usr while the
        // installation still believes in /usr. The command's own output files go to the stage too.
        Output run = RunCommand({TARVEL_CMAKE, "--install", BUILD_DIR, "--prefix", "/usr"}, {"DESTDIR=" + stage}, stage);
        // Only noted here; SetUp asserts it, so after a failed installation no test body runs.
        installed = run.code == 0;
        if (!installed) std::fprintf(stderr, "cmake --install: %s%s\n", run.out.c_str(), run.err.c_str());
    }
    static void TearDownTestSuite() {
        // With an error code given, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(stage, ignored);
    }
    void SetUp() override {
        ASSERT_TRUE(installed);
        // Named after the test, because all tests share one stage and each counts on data homes
        // that no other test has started on.
        home = stage + "/home-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(home);
    }

    static std::string Prefixed(const std::string& relative) { return stage + "/usr/" + relative; }
    // The installed `tarvel` (or another command) for a user whose data home is `dataHome`.
    Output Tarvel(const std::vector<std::string>& arguments, const std::string& dataHome,
                  const std::vector<std::string>& extra = {}, const std::string& command = "tarvel") {
        std::vector<std::string> argv{Prefixed("bin/" + command)};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The user's data home holds no applications, and the machine's come into no device here.
        std::vector<std::string> entries{"XDG_DATA_HOME=" + dataHome, "XDG_DATA_DIRS=" + dataHome, "TARVEL_VIDEO=headless"};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return RunCommand(argv, entries, home);
    }
    // The first screen a start shows, captured by a script.
    Picture FirstScreen(const std::string& dataHome, const std::string& name, const std::vector<std::string>& arguments = {}) {
        std::string script = home + "/" + name + ".txt", shot = home + "/" + name + ".png";
        WriteHostFile(script, "wait 600\ncapture " + shot + "\nquit\n");
        Output run = Tarvel(arguments, dataHome, {"TARVEL_SCRIPT=" + script});
        EXPECT_EQ(0, run.code) << run.err;
        EXPECT_EQ(std::string::npos, run.err.find(" in its folder")) << run.err;
        return ReadPicture(shot);
    }
    static std::string Device(const std::string& dataHome) { return dataHome + "/tarvel/device"; }

    static std::string stage;
    static bool installed;
    std::string home;
};

std::string InstallTest::stage;
bool InstallTest::installed = false;

TEST_F(InstallTest, AFreshUsersFirstStartLaysOutADeviceThatHoldsNoProgram) {
    std::string data = home + "/data";
    Picture apps = FirstScreen(data, "apps");
    ASSERT_GT(apps.width, 0);
    // The skinned Applications page: the title bar takes the default skin's colour.
    Picture skin = ReadPicture(Prefixed("share/tarvel/default.png"));
    ASSERT_GT(skin.width, 0);
    // The skin is sampled at twice the screen's coordinates: 4, 26 on the screen is 8, 52 in the
    // picture. Near leaves room for what scaling does to the colour.
    EXPECT_TRUE(Near(apps.At(4, 26), skin.At(8, 2 * 26))) << std::hex << apps.At(4, 26);
    std::string device = Device(data);
    EXPECT_TRUE(fs::exists(device + "/Windows/Start Menu/Programs/System Tools/Settings.lnk"));
    EXPECT_TRUE(fs::exists(device + "/Program Files/Tarvel/sApps.dat"));

    // The programs are links to the installed files; no program binary lives in the device.
    for (const char* program : {"Tarvel.exe", "Settings.exe", "HTCAPI.dll", "HTCSensorSDK.dll"}) {
        SCOPED_TRACE(program);
        fs::path entry = device + "/Program Files/Tarvel/" + program;
        // Asserted, because canonical below throws on an entry that does not exist.
        ASSERT_TRUE(fs::is_symlink(entry));
        EXPECT_EQ(fs::canonical(Prefixed(std::string("lib/tarvel/") + program)), fs::canonical(entry));
    }
    for (const auto& entry : fs::recursive_directory_iterator(device)) {
        // is_regular_file follows links, so the links to the installed programs have to be passed
        // over first, or each would be read as a binary in the device.
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        EXPECT_FALSE(IsElf(entry.path())) << entry.path();
    }

    // A second data home is a device of its own: the first one's skin is not its skin.
    Output set = RunCommand({Prefixed("bin/tarvel-reg"), "add", "HKCU\\Software\\Morvane\\Tarvel", "/v", "Skin", "/d",
                             "daylight", "/f"},
                            {"TARVEL_DEVICE=" + device}, home);
    // The last comparison of this test rests on the skin having been set, so a failure ends it
    // here.
    ASSERT_EQ(0, set.code) << set.err;
    std::string other = home + "/other";
    Picture otherApps = FirstScreen(other, "other");
    EXPECT_EQ(apps.At(4, 26), otherApps.At(4, 26));
    EXPECT_TRUE(fs::exists(Device(other) + "/Program Files/Tarvel/Tarvel.exe"));
    // The first home does change colour. Without this, the equality above would also hold if the
    // setting had no effect anywhere.
    EXPECT_NE(apps.At(4, 26), FirstScreen(data, "daylight").At(4, 26));
}

TEST_F(InstallTest, SettingsIsReachedFromSystemTools) {
    std::string data = home + "/data";
    // The settings program inherits the script; it closes the launcher at its start, long before
    // the launcher's sleep is over, so the launcher never captures. Its home then waits for the
    // settings program to end.
    std::string shot = home + "/late.png";
    std::string script = home + "/script.txt";
    WriteHostFile(script, "wait 600\ntap 216 300\nwait 600\ntap 120 130\nsleep 20000\ncapture " + shot + "\nquit\n");
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    StartedProgram tarvel({Prefixed("bin/tarvel")},
                          CommandEnvironment({"XDG_DATA_HOME=" + data, "XDG_DATA_DIRS=" + data, "TARVEL_VIDEO=headless",
                                              "TARVEL_SCRIPT=" + script}),
                          home + "/tarvel.out", home + "/tarvel.err");
    // The orphaned settings program came to this process: it runs the installed file.
    pid_t settings = -1;
    auto started = std::chrono::steady_clock::now();
    while (settings < 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(15)) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::string stat = ReadHostFile(entry.path().string() + "/stat");
            size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            if (std::atoi(stat.c_str() + stat.find(' ', close + 2) + 1) == getpid()) {
                std::error_code error;
                fs::path exe = fs::read_symlink(entry.path() / "exe", error);
                if (exe == fs::canonical(Prefixed("lib/tarvel/Settings.exe"))) settings = std::atoi(entry.path().filename().c_str());
            }
        }
        if (settings < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(settings, 0);
    kill(tarvel.pid, SIGTERM);
    EXPECT_EQ(0, tarvel.WaitForExit(10)) << ReadHostFile(home + "/tarvel.err");
    EXPECT_FALSE(fs::exists(shot)) << "the launcher ran its whole script";
    if (settings > 0) {
        kill(settings, SIGTERM);
        for (int i = 0; i < 200 && waitpid(settings, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(settings, SIGKILL);
        waitpid(settings, nullptr, WNOHANG);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(InstallTest, CommandLines) {
    std::string data = home + "/data";
    // Each row needs at least one argument, as the trace below names the last. The -system rows
    // show that an option counts after other arguments too, and "--sytem" that a misspelt one is
    // refused with 2 instead of starting the launcher.
    struct Case {
        const char* command;
        std::vector<std::string> arguments;
        int code;
        const char* out;  // a part of standard output
    } cases[] = {
        {"tarvel", {"--version"}, 0, "tarvel " TARVEL_VERSION "\n"},
        {"tarvel", {"-system", "--help"}, 0, "usage: tarvel"},
        {"tarvel", {"--sytem"}, 2, ""},
        {"tarvel", {"-system", "--"}, 2, ""},
        {"tarvel-settings", {"--version"}, 0, "tarvel-settings " TARVEL_VERSION},
        {"tarvel-settings", {"--help"}, 0, "usage: tarvel-settings"},
        {"tarvel-device", {"--version"}, 0, "tarvel-device " TARVEL_VERSION},
        {"tarvel-device", {"--bogus", "x"}, 2, ""},
        {"tarvel-session", {"-system", "--version"}, 0, "tarvel-session " TARVEL_VERSION},
        {"tarvel-session", {"--help"}, 0, "usage: tarvel-session"},
        {"tarvel-reg", {"--version"}, 0, "tarvel-reg " TARVEL_VERSION},
        {"tarvel-reg", {"--help"}, 0, "usage: tarvel-reg"},
        {"tarvel-reg", {"query", "HKCU\\Software", "--bogus"}, 2, ""},
        {"../lib/tarvel/Tarvel.exe", {"-system", "--help"}, 0, "usage: Tarvel.exe"},
        {"../lib/tarvel/Settings.exe", {"--version"}, 0, "Settings.exe " TARVEL_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments.back());
        Output run = Tarvel(c.arguments, data, {}, c.command);
        EXPECT_EQ(c.code, run.code) << run.err;
        EXPECT_NE(std::string::npos, run.out.find(c.out)) << run.out;
    }
    // One check covers every row, as they share a data home. It has to come before the FirstScreen
    // calls below, which lay a device out in that same home.
    EXPECT_FALSE(fs::exists(Device(data))) << "an option of the command laid a device out";

    // Only a whole argument is an option: this one is the launcher's command line.
    std::string quit = home + "/quit.txt";
    WriteHostFile(quit, "quit\n");
    Output started = Tarvel({"--help me"}, data, {"TARVEL_SCRIPT=" + quit}, "../lib/tarvel/Tarvel.exe");
    EXPECT_EQ(0, started.code) << started.err;
    EXPECT_EQ(std::string::npos, started.out.find("usage")) << started.out;

    // Any other argument reaches the launcher as it was given.
    Picture apps = FirstScreen(data, "apps"), system = FirstScreen(data, "system", {"-system"});
    ASSERT_GT(system.width, 0);
    bool differs = false;
    // Rows 40 to 279 leave out the status strip, whose clock may move on between the two starts,
    // and the tabs at the bottom, so the difference has to come from the page itself.
    for (int y = 40; y < 280 && !differs; ++y) differs = !apps.RowsEqual(y, system, y);
    EXPECT_TRUE(differs) << "-system did not open System Tools";
}

TEST_F(InstallTest, AProgramWithoutSkinsOrLanguagesSaysSoOnceAndRuns) {
    // Started from the installation itself, on a device that nobody laid out.
    std::string quit = home + "/quit.txt";
    WriteHostFile(quit, "wait 600\nquit\n");
    for (const char* program : {"Tarvel.exe", "Settings.exe"}) {
        SCOPED_TRACE(program);
        // A device for each program, so the second does not start on what the first left behind.
        std::string device = home + "/" + program + "-device";
        Output run = RunCommand({Prefixed(std::string("lib/tarvel/") + program)},
                                {"TARVEL_DEVICE=" + device, "TARVEL_VIDEO=headless", "TARVEL_SCRIPT=" + quit}, home);
        EXPECT_EQ(0, run.code) << run.err;
        for (const char* kind : {": no skin (*.png) in its folder", ": no language file (*.lng) in its folder"}) {
            std::string line = program + std::string(kind);
            size_t at = run.err.find(line);
            EXPECT_NE(std::string::npos, at) << run.err;
            // When the line was not found at all, at + 1 wraps to 0 and the whole text is searched
            // again in vain, so only the check above fails.
            EXPECT_EQ(std::string::npos, run.err.find(line, at + 1)) << "said more than once: " << run.err;
        }
    }
}

TEST_F(InstallTest, DesktopFilesPassTheirValidators) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(Prefixed("share/applications"))) entries.push_back(entry.path());
    ASSERT_EQ(2u, entries.size());
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        std::string text = ReadHostFile(entry);
        size_t exec = text.find("\nExec=");
        ASSERT_NE(std::string::npos, exec);
        std::string command = text.substr(exec + 6, text.find_first_of(" \n", exec + 6) - exec - 6);
        EXPECT_TRUE(fs::exists(Prefixed("bin/" + command))) << command;
        // The class of the program's windows is the entry's ID, so a task bar ties the two.
        EXPECT_NE(std::string::npos, text.find("\nStartupWMClass=" + fs::path(entry).stem().string() + "\n")) << text;
        Output run = RunCommand({HostTool("desktop-file-validate"), entry}, {}, home);
        EXPECT_EQ(0, run.code) << run.out << run.err;
    }
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        Picture icon = ReadPicture(Prefixed(std::string("share/icons/hicolor/") + size + "/apps/tarvel.png"));
        int side = std::atoi(size);
        EXPECT_EQ(side, icon.width) << size;
        // The rounded plate on nothing: a panel's colour shows at the corners, the middle is opaque.
        for (auto [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
            EXPECT_EQ(0, icon.AlphaAt(x, y)) << size << " at " << x << "," << y;
        EXPECT_EQ(255, icon.AlphaAt(side / 2, side / 2)) << size;
    }
    for (const char* page : {"tarvel", "tarvel-settings", "tarvel-device", "tarvel-reg"})
        EXPECT_TRUE(fs::exists(Prefixed(std::string("share/man/man1/") + page + ".1.gz"))) << page;
    // The release is the changelog's top entry, on its day.
    std::string metainfo = ReadHostFile(Prefixed("share/metainfo/org.tarvel.Tarvel.metainfo.xml"));
    std::string changed = RunCommand({HostTool("dpkg-parsechangelog"), "-l", std::string(TARVEL_SOURCE_DIR) + "/debian/changelog",
                                      "-S", "Timestamp"},
                                     {}, home).out;
    time_t stamp = std::atoll(changed.c_str());
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&stamp));
    EXPECT_NE(std::string::npos,
              metainfo.find(std::string("<release version=\"") + TARVEL_VERSION + "\" date=\"" + day + "\"/>"))
        << day << "\n" << metainfo;
    std::string appstream = HostTool("appstreamcli");
    if (appstream.empty()) GTEST_SKIP() << "appstreamcli is not installed";
    Output run = RunCommand({appstream, "validate", "--no-net", Prefixed("share/metainfo/org.tarvel.Tarvel.metainfo.xml")},
                            {}, home);
    EXPECT_EQ(0, run.code) << run.out << run.err;
}

// A copy of the source tree without its build folders, for a build that writes beside its source.
void CopySource(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        std::string name = entry.path().filename().string();
        if (name == "build" || name == "out" || name == ".git" || name.rfind("obj-", 0) == 0) continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

// Why a check of hardening-check does not apply to a file, which says what it found instead.
struct HardeningException {
    const char* file;
    const char* option;  // the check hardening-check skips
    const char* reason;
};
// Each is a case hardening-check cannot tell apart from a missing flag.
const HardeningException HARDENING_EXCEPTIONS[] = {
    {"usr/lib/tarvel/HTCAPI.dll", "--nostackprotector", "no function of it has a local array, so no guard is due"},
    {"usr/lib/tarvel/HTCSensorSDK.dll", "--nofortify",
     "each of its fortifiable calls has a size known at compile time, checked there"},
};

// dpkg-buildpackage on debian/, as a packager builds it: Debian's flags and hardening, the
// programs on the shared C++ runtime, lintian clean at its most pedantic.
TEST_F(InstallTest, TheSourcePackageBuildsADebThatLintianAndHardeningCheckPass) {
    for (const char* tool : {"dpkg-buildpackage", "dh", "lintian", "hardening-check"})
        if (HostTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    fs::path source = fs::path(home) / "source" / "tarvel";
    CopySource(TARVEL_SOURCE_DIR, source);
    Output made = RunCommand({"/bin/sh", "-c", "cd " + source.string() + " && dpkg-buildpackage -us -uc -b"},
                             {"DEB_BUILD_OPTIONS=parallel=4"}, home, 600);
    ASSERT_EQ(0, made.code) << made.out.substr(made.out.size() > 4000 ? made.out.size() - 4000 : 0) << made.err;
    EXPECT_EQ(std::string::npos, (made.out + made.err).find("warning:")) << "the build with Debian's flags warned";
    std::string deb;
    for (const auto& entry : fs::directory_iterator(source.parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind("tarvel_", 0) == 0 && entry.path().extension() == ".deb") deb = entry.path();
    }
    ASSERT_FALSE(deb.empty());

    // The version the programs print, with the Debian revision; the files dated by the changelog.
    std::string dpkgDeb = HostTool("dpkg-deb");
    EXPECT_EQ(0u, RunCommand({dpkgDeb, "-f", deb, "Version"}, {}, home).out.rfind(TARVEL_VERSION "-", 0));
    std::string changed = RunCommand({HostTool("dpkg-parsechangelog"), "-l", source / "debian/changelog", "-S", "Timestamp"}, {},
                                     home).out;
    time_t stamp = std::atoll(changed.c_str());
    char day[32];
    std::strftime(day, sizeof day, "%Y-%m-%d %H:%M", std::gmtime(&stamp));
    Output listed = RunCommand({"/bin/sh", "-c", "TZ=UTC0 " + dpkgDeb + " -c " + deb}, {}, home);
    EXPECT_NE(std::string::npos, listed.out.find(std::string(day) + " ./usr/bin/tarvel\n")) << day << "\n" << listed.out;

    Output depends = RunCommand({dpkgDeb, "-f", deb, "Depends"}, {}, home);
    for (const char* package : {"libsdl2-2.0-0", "libdbus-1-3", "libharfbuzz0b", "libfribidi0", "fonts-wine",
                                "libfreetype6", "libfontconfig1", "libpng16-16", "libglib2.0-0", "libc6", "libstdc++6"})
        EXPECT_NE(std::string::npos, depends.out.find(package)) << package << " in " << depends.out;

    // A font for every script: each font package that running needs is recommended.
    Output recommends = RunCommand({dpkgDeb, "-f", deb, "Recommends"}, {}, home);
    std::string deps = ReadHostFile(std::string(TARVEL_SOURCE_DIR) + "/tools/install-deps.sh");
    std::string runList = deps.substr(deps.find("run_packages=("), deps.find("test_packages=(") - deps.find("run_packages=("));
    int fonts = 0;
    for (size_t at = runList.find("fonts-"); at != std::string::npos; at = runList.find("fonts-", at + 1)) {
        std::string package = runList.substr(at, runList.find_first_of(" \n)", at) - at);
        if (package == "fonts-wine") continue;  // a dependency
        ++fonts;
        EXPECT_NE(std::string::npos, recommends.out.find(package)) << package << " in " << recommends.out;
    }
    EXPECT_GE(fonts, 6);
    // Nothing the programs do not use: xdg-utils alone tripled a minimal install.
    EXPECT_EQ(std::string::npos, recommends.out.find("xdg-utils")) << recommends.out;

    Output contents = RunCommand({dpkgDeb, "-c", deb}, {}, home);
    for (const char* file : {"./usr/bin/tarvel\n", "./usr/bin/tarvel-settings\n", "./usr/bin/tarvel-device\n",
                             "./usr/bin/tarvel-reg\n", "./usr/bin/tarvel-session\n", "./usr/lib/tarvel/Tarvel.exe\n",
                             "./usr/lib/tarvel/Settings.exe\n", "./usr/lib/tarvel/HTCAPI.dll\n",
                             "./usr/lib/tarvel/HTCSensorSDK.dll\n", "./usr/share/tarvel/default.png\n",
                             "./usr/share/tarvel/english.lng\n", "./usr/share/applications/org.tarvel.Tarvel.desktop\n",
                             "./usr/share/icons/hicolor/48x48/apps/tarvel.png\n", "./usr/share/man/man1/tarvel.1.gz\n",
                             "./usr/share/doc/tarvel/copyright\n", "./usr/share/doc/tarvel/changelog.Debian.gz\n"})
        EXPECT_NE(std::string::npos, contents.out.find(file)) << file;

    // No error or warning, and an override only where its file says why.
    Output checked = RunCommand({HostTool("lintian"), "-i", "-I", "--pedantic", "--tag-display-limit", "0", deb}, {},
                                home, 300);
    EXPECT_EQ(0, checked.code) << checked.out << checked.err;
    for (const char* severity : {"\nE: ", "\nW: "})
        EXPECT_EQ(std::string::npos, ("\n" + checked.out).find(severity)) << checked.out;

    // Every ELF file installed: PIE, a protected stack, fortified calls, read-only relocations bound
    // at start. Debian's own C start files carry no control-flow marks, so no program here can.
    fs::path unpacked = fs::path(home) / "unpacked";
    ASSERT_EQ(0, RunCommand({dpkgDeb, "-x", deb, unpacked.string()}, {}, home).code);
    int elves = 0;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        if (entry.is_symlink() || !entry.is_regular_file() || !IsElf(entry.path())) continue;
        ++elves;
        std::string relative = fs::relative(entry.path(), unpacked).string();
        std::vector<std::string> argv{HostTool("hardening-check"), "--nocfprotection"};
        std::string excepted;
        for (const HardeningException& exception : HARDENING_EXCEPTIONS) {
            if (relative != exception.file) continue;
            argv.push_back(exception.option);
            excepted = std::string(exception.option) + ": " + exception.reason;
        }
        argv.push_back(entry.path().string());
        Output hardened = RunCommand(argv, {}, home);
        EXPECT_EQ(0, hardened.code) << hardened.out << hardened.err << excepted;
    }
    EXPECT_EQ(9, elves);  // the programs, the device libraries, the two commands and the three tools
}

}  // namespace
