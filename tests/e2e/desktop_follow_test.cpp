// The device follows the host's applications: a new device holds exactly the installed ones and
// Settings; each run of tarvel-device adds, renames and removes its own shortcuts and never a
// user's; a kill at any moment of that work is made good by the next run; a running launcher
// shows an application installed or removed within 2 s; a shortcut added by hand shows at the
// next start. Each test has its own XDG_DATA_DIRS, XDG_DATA_HOME and HOME.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process_run.h"
#include "support/temp_device.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const std::string RECORD = PROGRAMS + "tarvel-imported.txt";
const char* const FOLDERS[] = {"Office Mobile", "Multimedia", "Applications", "Connections", "System Tools"};
const char* const CATEGORIES[] = {"Office;", "AudioVideo;", "Utility;", "Network;", "System;"};

// A host of its own for one test: its applications folder, data home and home.
class DesktopHost {
public:
    explicit DesktopHost(const TempDevice& device) : device_(device), home_(getenv("HOME") ? getenv("HOME") : "") {
        applications = device.parent() + "/xdg/applications";
        fs::create_directories(applications);
        fs::create_directories(device.parent() + "/data-home");
        fs::create_directories(device.parent() + "/home");
        // Every program of the test, and those they start, see this host.
        setenv("XDG_DATA_DIRS", (device.parent() + "/xdg").c_str(), 1);
        setenv("XDG_DATA_HOME", (device.parent() + "/data-home").c_str(), 1);
        setenv("HOME", (device.parent() + "/home").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) setenv(name, "", 1);
        setenv("LANG", "C", 1);
    }
    ~DesktopHost() {
        for (const char* name : {"XDG_CURRENT_DESKTOP", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        setenv("HOME", home_.c_str(), 1);
    }
    // The variables that name this host, for a program run with another's.
    std::vector<std::string> Environment() const {
        return {"XDG_DATA_DIRS=" + device_.parent() + "/xdg", "XDG_DATA_HOME=" + device_.parent() + "/data-home"};
    }

    // An entry whose program notes its start in started.log beside the device.
    void Install(const std::string& id, const std::string& name, int category, const std::string& extra = "") const {
        std::string program = device_.parent() + "/started.sh";
        if (!fs::exists(program))
            WriteHostFile(program, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/started.log\"\n", true);
        WriteHostFile(applications + "/" + id + ".desktop",
                      "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program + " " + id +
                          "\nCategories=" + CATEGORIES[category] + "\n" + extra);
    }
    void Remove(const std::string& id) const { fs::remove(applications + "/" + id + ".desktop"); }
    std::string Started() const { return ReadHostFile(device_.parent() + "/started.log"); }

    std::string applications;

private:
    const TempDevice& device_;
    std::string home_;
};

ToolRun LayOut(const TempDevice& device, const std::vector<std::string>& options = {},
               const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments{device.root()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunTool(device, "tarvel-device", arguments, environment);
}

// Every shortcut of the Start menu but the folders' picture entries: "Folder/Name.lnk" -> content.
std::map<std::string, std::string> Shortcuts(const TempDevice& device) {
    std::map<std::string, std::string> found;
    std::error_code missing;
    for (const char* folder : FOLDERS) {
        for (const auto& entry : fs::directory_iterator(device.Path(PROGRAMS + folder), missing)) {
            std::string name = entry.path().filename().string();
            if (name != "icon.lnk") found[std::string(folder) + "/" + name] = ReadHostFile(entry.path().string());
        }
    }
    return found;
}

std::set<std::string> Names(const std::map<std::string, std::string>& shortcuts) {
    std::set<std::string> names;
    for (const auto& [name, content] : shortcuts) names.insert(name);
    return names;
}

// A new device on a desktop holds its applications (in the folders their categories give) and
// Settings: none of the samples, nothing hidden from menus here, and none of our own entries.
TEST(DesktopFollow, ANewDeviceHoldsExactlyTheInstalledApplicationsAndSettings) {
    TempDevice device;
    DesktopHost host(device);
    host.Install("org.example.Editor", "Editor", 0);
    host.Install("org.example.Player", "Player", 1);
    host.Install("org.example.Mail", "Mail", 3);
    host.Install("org.example.Invisible", "Invisible", 2, "NoDisplay=true\n");
    host.Install("org.example.Gone", "Gone", 2, "Hidden=true\n");
    host.Install("org.example.Elsewhere", "Elsewhere", 2, "OnlyShowIn=KDE;\n");
    host.Install("org.example.NotHere", "NotHere", 2, "NotShowIn=GNOME;\n");
    host.Install("org.example.Absent", "Absent", 2, "TryExec=no-such-program-here\n");
    host.Install("org.tarvel.Tarvel", "Tarvel", 2);
    host.Install("org.tarvel.Settings", "Tarvel Settings", 4);
    ToolRun run = LayOut(device);
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ((std::set<std::string>{"Connections/Mail.lnk", "Multimedia/Player.lnk", "Office Mobile/Editor.lnk",
                                     "System Tools/Settings.lnk"}),
              Names(Shortcuts(device)));

    // Without applications, or asked for, a new device has the samples.
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "no applications");
        TempDevice other;
        std::string empty = other.parent() + "/empty";
        fs::create_directories(empty);
        ToolRun laid = asked ? LayOut(other, {"--samples"}, host.Environment())
                             : LayOut(other, {}, {"XDG_DATA_DIRS=" + empty, "XDG_DATA_HOME=" + empty});
        ASSERT_EQ(0, laid.code) << laid.err;
        std::set<std::string> names = Names(Shortcuts(other));
        EXPECT_EQ(1u, names.count("Office Mobile/Notes.lnk"));
        EXPECT_EQ(1u, names.count("System Tools/Settings.lnk"));
        EXPECT_EQ(0u, names.count("Office Mobile/Editor.lnk"));
    }
}

// Each run follows the host: added, renamed under another locale (never doubled), moved with its
// category, removed when gone or hidden. A shortcut the user made, or one the tool made and the
// user changed, is never touched, and its name is never taken.
TEST(DesktopFollow, EachRunFollowsTheHostAndLeavesTheUsersShortcutsAlone) {
    TempDevice device;
    DesktopHost host(device);
    host.Install("org.example.Editor", "Text Editor", 0, "Name[fr]=Éditeur de texte\n");
    host.Install("org.example.Player", "Player", 1);
    host.Install("org.example.Viewer", "Viewer", 1);
    host.Install("org.example.Notes", "Notes", 0);
    device.WriteFile(PROGRAMS + "Office Mobile/Notes.lnk", "11#\"/bin/true\"");  // the user's own, first
    ASSERT_EQ(0, LayOut(device).code);
    auto before = Shortcuts(device);
    EXPECT_EQ("11#\"/bin/true\"", before["Office Mobile/Notes.lnk"]);
    ASSERT_EQ(1u, before.count("Office Mobile/Notes (2).lnk"));
    ASSERT_EQ(1u, before.count("Multimedia/Viewer.lnk"));

    // The user edits the player's shortcut; the viewer becomes another category's.
    device.WriteFile(PROGRAMS + "Multimedia/Player.lnk", "11#\"/bin/echo\"");
    host.Install("org.example.Viewer", "Viewer", 3);
    ToolRun french = LayOut(device, {}, {"LANGUAGE=fr"});
    ASSERT_EQ(0, french.code) << french.err;
    auto after = Shortcuts(device);
    EXPECT_EQ(0u, after.count("Office Mobile/Text Editor.lnk"));
    EXPECT_EQ(before["Office Mobile/Text Editor.lnk"], after["Office Mobile/Éditeur de texte.lnk"]);
    EXPECT_EQ("11#\"/bin/echo\"", after["Multimedia/Player.lnk"]);
    EXPECT_EQ(0u, after.count("Multimedia/Viewer.lnk"));
    EXPECT_EQ(1u, after.count("Connections/Viewer.lnk"));
    EXPECT_EQ(before.size(), after.size());
    // Back in English: the one name again, and again the same after a second run.
    ASSERT_EQ(0, LayOut(device).code);
    ASSERT_EQ(0, LayOut(device).code);
    after = Shortcuts(device);
    EXPECT_EQ(1u, after.count("Office Mobile/Text Editor.lnk"));
    EXPECT_EQ(0u, after.count("Office Mobile/Éditeur de texte.lnk"));
    EXPECT_EQ(before.size(), after.size());

    // Hidden now, or gone: the tool's shortcuts go; the user's (made or edited) stay.
    host.Install("org.example.Editor", "Text Editor", 0, "NoDisplay=true\n");
    host.Remove("org.example.Notes");
    host.Remove("org.example.Player");
    host.Install("org.example.Viewer", "Viewer", 3, "TryExec=no-such-program-here\n");
    ASSERT_EQ(0, LayOut(device).code);
    after = Shortcuts(device);
    EXPECT_EQ((std::set<std::string>{"Multimedia/Player.lnk", "Office Mobile/Notes.lnk", "System Tools/Settings.lnk"}),
              Names(after));
    EXPECT_EQ("11#\"/bin/echo\"", after["Multimedia/Player.lnk"]);
    // Back again: a new shortcut beside the edited one, never over it.
    host.Install("org.example.Player", "Player", 1);
    ASSERT_EQ(0, LayOut(device).code);
    after = Shortcuts(device);
    EXPECT_EQ("11#\"/bin/echo\"", after["Multimedia/Player.lnk"]);
    EXPECT_EQ(1u, after.count("Multimedia/Player (2).lnk"));
}

// A shortcut added to a folder by hand shows at the next start, which the device tool runs
// before: it drops the cache of a folder changed after its cache was written, and only that.
TEST(DesktopFollow, AShortcutAddedByHandShowsAtTheNextStart) {
    TempDevice device;
    DesktopHost host(device);
    host.Install("org.example.Editor", "Editor", 0);
    host.Install("org.example.Player", "Player", 1);
    ASSERT_EQ(0, LayOut(device).code);
    std::string script = WriteScript(device, "pages.txt", "wait 400\nquit\n");
    auto startOn = [&](const char* option) {
        return RunProgram({device.Path("Program Files/Tarvel/Tarvel.exe"), option},
                          DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
    };
    ASSERT_EQ(0, startOn("-office"));
    ASSERT_EQ(0, startOn("-multimedia"));
    ASSERT_TRUE(fs::exists(device.Path("Program Files/Tarvel/sOffice.dat")));
    ASSERT_TRUE(fs::exists(device.Path("Program Files/Tarvel/sMedia.dat")));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.WriteFile(PROGRAMS + "Office Mobile/By Hand.lnk", "11#\"/bin/true\"");
    ASSERT_EQ(0, LayOut(device).code);
    EXPECT_FALSE(fs::exists(device.Path("Program Files/Tarvel/sOffice.dat")));
    EXPECT_TRUE(fs::exists(device.Path("Program Files/Tarvel/sMedia.dat")));
    ASSERT_EQ(0, startOn("-office"));
    std::string cache = ReadHostFile(device.Path("Program Files/Tarvel/sOffice.dat"));
    EXPECT_EQ(2u * 660, cache.size());
    std::u16string byHand = u"By Hand";
    EXPECT_NE(std::string::npos,
              cache.find(std::string(reinterpret_cast<const char*>(byHand.data()), byHand.size() * 2)));
}

// Killed at any moment of a run that renames, moves, adds and removes shortcuts by the hundred:
// no application's shortcut is ever there twice, the user's are untouched, and the next run
// leaves each application's shortcut exactly once, where and as it belongs.
TEST(DesktopFollow, AKillAtAnyMomentOfASyncIsMadeGoodByTheNextRun) {
    TempDevice device;
    DesktopHost host(device);
    const int APPS = 150;
    auto id = [](int n) { return "org.example.App" + std::to_string(n); };
    // In the even rounds English names, every seventh application installed and the
    // categories as numbered; in the odd ones French names, those seven gone, categories moved on.
    auto setUpRound = [&](int round) {
        for (int n = 0; n < APPS; ++n) {
            if (n % 7 == 0 && round % 2 == 1) {
                host.Remove(id(n));
                continue;
            }
            host.Install(id(n), "App " + std::to_string(n), (n + round % 2) % 5,
                         "Name[fr]=Appli " + std::to_string(n) + "\n");
        }
    };
    auto locale = [](int round) { return std::vector<std::string>{round % 2 == 1 ? "LANGUAGE=fr" : "LANGUAGE="}; };
    device.WriteFile(PROGRAMS + "Office Mobile/App 0.lnk", "mine");  // the user's, of a name the tool wants
    auto run = [&](int round) {
        return new StartedProgram({BinPath("tarvel-device"), device.root()},
                                  EnvironmentWith(std::vector<std::string>{"TARVEL_DEVICE=" + device.root(),
                                                                           locale(round)[0]}),
                                  device.parent() + "/out.txt", device.parent() + "/err.txt");
    };
    // Each application's shortcut names its id (in its command, or as the entry it starts).
    auto perApplication = [&] {
        std::map<std::string, std::vector<std::string>> where;
        for (const auto& [name, content] : Shortcuts(device)) {
            size_t at = content.find("org.example.App");
            if (at == std::string::npos) continue;
            size_t end = content.find_first_not_of("0123456789", at + 15);
            where[content.substr(at, end == std::string::npos ? std::string::npos : end - at)].push_back(name);
        }
        return where;
    };
    auto expectLaidOutFor = [&](int round) {
        auto where = perApplication();
        for (int n = 0; n < APPS; ++n) {
            SCOPED_TRACE(id(n));
            if (n % 7 == 0 && round % 2 == 1) {
                EXPECT_EQ(0u, where[id(n)].size());
                continue;
            }
            std::string name = (round % 2 == 1 ? "Appli " : "App ") + std::to_string(n);
            if (n == 0 && round % 2 == 0) name += " (2)";
            ASSERT_EQ(1u, where[id(n)].size());
            EXPECT_EQ(std::string(FOLDERS[(n + round % 2) % 5]) + "/" + name + ".lnk", where[id(n)][0]);
        }
        EXPECT_EQ("mine", device.ReadFile(PROGRAMS + "Office Mobile/App 0.lnk"));
        for (const auto& entry : fs::recursive_directory_iterator(device.root()))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tarvel-new")) << entry.path();
    };

    std::vector<long> lengthsUs;
    for (int round = 0; round < 3; ++round) {
        setUpRound(round);
        auto started = std::chrono::steady_clock::now();
        std::unique_ptr<StartedProgram> timed(run(round));
        ASSERT_EQ(0, timed->WaitForExit(60)) << ReadHostFile(device.parent() + "/err.txt");
        lengthsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
        expectLaidOutFor(round);
    }
    std::sort(lengthsUs.begin(), lengthsUs.end());
    long runUs = lengthsUs[1];

    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a run of " + std::to_string(runUs) + " us");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0, 1);
    const int KILLS = 40;
    int killedRunning = 0;
    for (int kill = 0; kill < KILLS && !testing::Test::HasFailure(); ++kill) {
        int round = kill + 1;
        long delayUs = static_cast<long>((kill + within(random)) / KILLS * runUs);
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delayUs) + " us");
        setUpRound(round);
        std::unique_ptr<StartedProgram> killed(run(round));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(killed->pid, SIGKILL);
        if (killed->WaitForExit(30) == 128 + SIGKILL) ++killedRunning;
        for (const auto& [application, names] : perApplication()) EXPECT_GE(1u, names.size()) << application;
        EXPECT_EQ("mine", device.ReadFile(PROGRAMS + "Office Mobile/App 0.lnk"));
        std::unique_ptr<StartedProgram> next(run(round));
        ASSERT_EQ(0, next->WaitForExit(60)) << ReadHostFile(device.parent() + "/err.txt");
        expectLaidOutFor(round);
    }
    EXPECT_GT(killedRunning, KILLS / 4);
}

// A running launcher follows: an application installed shows on its page within 2 s and starts
// when tapped; one removed is gone from the page within 2 s; no restart.
TEST(DesktopFollow, ALauncherShowsAnApplicationInstalledOrRemovedWithinTwoSeconds) {
    TempDevice device;
    DesktopHost host(device);
    host.Install("org.example.Alpha", "Alpha", 2);
    ASSERT_EQ(0, LayOut(device).code);
    // The change value counts the changes: one made by the layout; bit 2 is Applications.
    const int installed = (2 << 5) | (1 << 2), removed = (3 << 5) | (1 << 2);
    // Rows at 240 x 320: Alpha, then Beta at 40 + 36 + 18.
    std::string script = "wait 1000\n" + UntilTestStep("install") + "\n" +
                         "until 2000 value \"HKLM\\System\\State\\Start Menu\" Changes " + std::to_string(installed) + "\n" +
                         "tap 120 94\nwait 100\nsleep 300\n" + UntilTestStep("remove") + "\n" +
                         "until 2000 value \"HKLM\\System\\State\\Start Menu\" Changes " + std::to_string(removed) + "\n" +
                         "wait 100\nquit\n";
    StartedProgram launcher({device.Path("Program Files/Tarvel/Tarvel.exe")},
                            DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, "follow.txt", script)}),
                            device.parent() + "/launcher.out", device.parent() + "/launcher.err");
    // Past the launcher's first look at the folders, which finds nothing to do.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    host.Install("org.example.Beta", "Beta", 2);
    ASSERT_TRUE(SetTestStep(device, "install"));
    for (int i = 0; i < 300 && host.Started().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ("org.example.Beta\n", host.Started());
    host.Remove("org.example.Beta");
    ASSERT_TRUE(SetTestStep(device, "remove"));
    ASSERT_EQ(0, launcher.WaitForExit(30)) << ReadHostFile(device.parent() + "/launcher.err");
    // The page was scanned again after the removal: its cache holds Alpha alone.
    std::string cache = ReadHostFile(device.Path("Program Files/Tarvel/sApps.dat"));
    EXPECT_EQ(660u, cache.size());
    EXPECT_FALSE(fs::exists(device.Path(PROGRAMS + "Applications/Beta.lnk")));
}

}  // namespace
