// tarvel-device's folder moves under bad luck: killed at random moments during a switch whose
// titles swap two categories, two runs at once, a run that waits for the device's lock, a full
// and a read-only file system, and the folders an older tool left set aside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process_run.h"
#include "support/temp_device.h"
#include "tools/device/device_lock.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAMS = "Windows/Start Menu/Programs/";
const std::string SETTINGS_KEY = "HKCU\\Software\\Morvane\\Tarvel";
const char* const ENGLISH[] = {"Office Mobile", "Multimedia", "Applications", "Connections", "System Tools"};
const char* const SWAPPED[] = {"Multimedia", "Office Mobile", "Applications", "Connections", "System Tools"};
constexpr int SHORTCUTS_PER_FOLDER = 300;

using Titles = const char* const*;

// The device's own language file, "mine": either the English titles or Office and Multimedia
// changed places.
void WriteLanguage(const TempDevice& device, Titles titles) {
    device.WriteFile("Program Files/Tarvel/mine.lng",
                     std::string("office=") + titles[0] + "\r\nmultimedia=" + titles[1] + "\r\n");
}

std::vector<std::string> ToolEnvironment(const TempDevice& device, const std::vector<std::string>& more = {}) {
    std::vector<std::string> entries{"TARVEL_DEVICE=" + device.root(), "LC_ALL=", "LC_MESSAGES=", "LANG=C"};
    entries.insert(entries.end(), more.begin(), more.end());
    return EnvironmentWith(entries);
}

// Waits without polling, so that a sweep of runs takes no longer than the runs.
int WaitFor(StartedProgram* program) {
    int status = 0;
    if (program->pid <= 0 || waitpid(program->pid, &status, 0) != program->pid) return -1;
    program->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) names.insert(entry.path().filename().string());
    return names;
}

// A laid-out English device with a few hundred shortcuts of the user's own in Office and
// Multimedia, whose language is "mine"; what each category holds is kept to compare with.
struct SwapDevice {
    SwapDevice() {
        EXPECT_EQ(0, RunTool(device, "tarvel-device", {device.root()}, {"LC_ALL=", "LC_MESSAGES=", "LANG=C"}).code);
        for (int category = 0; category < 2; ++category)
            for (int n = 0; n < SHORTCUTS_PER_FOLDER; ++n) {
                std::string name = std::string(ENGLISH[category]) + " " + std::to_string(n);
                device.WriteFile(PROGRAMS + ENGLISH[category] + "/" + name + ".lnk", "9#\"\\" + name + "\"");
            }
        WriteLanguage(device, ENGLISH);
        EXPECT_EQ(0, RunTool(device, "tarvel-reg", {"add", SETTINGS_KEY, "/v", "Language", "/t", "REG_SZ", "/d", "mine", "/f"})
                         .code);
        for (int category = 0; category < 5; ++category) held[category] = Names(device.Path(PROGRAMS + ENGLISH[category]));
    }

    StartedProgram* Start(const std::string& name, const std::vector<std::string>& environment = {}) {
        runs.emplace_back(new StartedProgram({BinPath("tarvel-device"), device.root()}, ToolEnvironment(device, environment),
                                             device.parent() + "/" + name + ".out", device.parent() + "/" + name + ".err"));
        return runs.back().get();
    }
    std::string Err(const std::string& name) const { return ReadHostFile(device.parent() + "/" + name + ".err"); }

    // Every shortcut once, in the folder the titles name for its category; nothing else in the
    // Start menu but the record of those titles; no temporary anywhere in the device.
    void ExpectLaidOutUnder(Titles titles) const {
        std::set<std::string> expected{"tarvel-folders.txt", "tarvel-imported.txt"}, record;
        std::string text;
        for (int category = 0; category < 5; ++category) {
            SCOPED_TRACE(titles[category]);
            expected.insert(titles[category]);
            EXPECT_EQ(held[category], Names(device.Path(PROGRAMS + titles[category])));
            text += std::string(titles[category]) + "\n";
        }
        EXPECT_EQ(expected, Names(device.Path(PROGRAMS)));
        EXPECT_EQ(text, device.ReadFile(PROGRAMS + "tarvel-folders.txt"));
        for (const auto& entry : fs::recursive_directory_iterator(device.root()))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tarvel-new")) << entry.path();
    }

    TempDevice device;
    std::set<std::string> held[5];
    std::vector<std::unique_ptr<StartedProgram>> runs;
};

TEST(DeviceFolderMoves, AKillAtAnyMomentOfASwitchIsMadeGoodByTheNextRun) {
    SwapDevice swap;
    // The sweep's kills fall within the length of a whole switching run (the middle one of three).
    std::vector<long> lengthsUs;
    for (Titles titles : {SWAPPED, ENGLISH, SWAPPED}) {
        WriteLanguage(swap.device, titles);
        auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(0, WaitFor(swap.Start("timed")));
        lengthsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
        swap.ExpectLaidOutUnder(titles);
    }
    std::sort(lengthsUs.begin(), lengthsUs.end());
    long runUs = lengthsUs[1];

    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a run of " + std::to_string(runUs) + " us");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0, 1);
    const int KILLS = 100;
    int killedRunning = 0, killedAmongMoves = 0;
    for (int kill = 0; kill < KILLS && !testing::Test::HasFailure(); ++kill) {
        Titles titles = kill % 2 == 0 ? ENGLISH : SWAPPED;
        // A random moment in each of KILLS even slices of one and a half runs.
        long delayUs = static_cast<long>((kill + within(random)) / KILLS * (runUs + runUs / 2));
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delayUs) + " us towards " + titles[0]);
        WriteLanguage(swap.device, titles);
        StartedProgram* killed = swap.Start("killed");
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(killed->pid, SIGKILL);
        if (WaitFor(killed) == 128 + SIGKILL) ++killedRunning;
        if (fs::exists(swap.device.Path(PROGRAMS + "tarvel-folders.journal"))) ++killedAmongMoves;
        ASSERT_EQ(0, WaitFor(swap.Start("next")));
        EXPECT_EQ("", swap.Err("next"));
        swap.ExpectLaidOutUnder(titles);
    }
    // Many kills landed while the tool ran, not after it had ended.
    EXPECT_GT(killedRunning, KILLS / 10);
    RecordProperty("killed_among_moves", killedAmongMoves);
}

TEST(DeviceFolderMoves, TwoRunsAtOnceMakeOneSwitch) {
    SwapDevice swap;
    for (int round = 0; round < 20 && !testing::Test::HasFailure(); ++round) {
        Titles titles = round % 2 == 0 ? SWAPPED : ENGLISH;
        SCOPED_TRACE("round " + std::to_string(round) + " towards " + titles[0]);
        WriteLanguage(swap.device, titles);
        StartedProgram* first = swap.Start("first");
        StartedProgram* second = swap.Start("second");
        EXPECT_EQ(0, WaitFor(first));
        EXPECT_EQ(0, WaitFor(second));
        EXPECT_EQ("", swap.Err("first") + swap.Err("second"));
        swap.ExpectLaidOutUnder(titles);
    }
}

TEST(DeviceFolderMoves, ARunWaitsForTheDevicesLockWithinItsBound) {
    SwapDevice swap;
    WriteLanguage(swap.device, SWAPPED);
    // Upkeep inside a program only tries the lock: held by one, it is refused to another at once.
    DeviceLock held, tried;
    ASSERT_EQ(0, LockDevice(0, &held));
    EXPECT_TRUE(fs::exists(swap.device.Path("Windows/tarvel-device.lock")));
    EXPECT_EQ(EWOULDBLOCK, LockDevice(0, &tried));
    EXPECT_EQ(-1, tried.fd);

    // Past its bound a run gives up, saying so, and has touched nothing.
    ASSERT_EQ(1, WaitFor(swap.Start("bounded", {"TARVEL_DEVICE_LOCK_WAIT_MS=200"})));
    EXPECT_NE(std::string::npos, swap.Err("bounded").find("another tarvel-device has held")) << swap.Err("bounded");
    EXPECT_NE(std::string::npos, swap.Err("bounded").find("tarvel-device.lock")) << swap.Err("bounded");
    swap.ExpectLaidOutUnder(ENGLISH);

    // Within it, a run waits while the lock is held, and then does its work.
    StartedProgram* waiting = swap.Start("waiting");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(0, waitpid(waiting->pid, nullptr, WNOHANG));
    swap.ExpectLaidOutUnder(ENGLISH);
    UnlockDevice(&held);
    EXPECT_EQ(0, WaitFor(waiting));
    swap.ExpectLaidOutUnder(SWAPPED);
    // And the lock is free again once the run has ended.
    ASSERT_EQ(0, LockDevice(0, &tried));
    UnlockDevice(&tried);

    ASSERT_EQ(2, WaitFor(swap.Start("bad", {"TARVEL_DEVICE_LOCK_WAIT_MS=soon"})));
    EXPECT_NE(std::string::npos, swap.Err("bad").find("TARVEL_DEVICE_LOCK_WAIT_MS")) << swap.Err("bad");
}

// A small file system of its own mounted on the device folder (as root); unmounted at the end.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder) : folder_(folder) {
        if (geteuid() != 0) {
            why_ = "needs root to mount a file system";
        } else if (mount("tarvel-test", folder.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    // Empty when it is mounted; else why not.
    const std::string& why() const { return why_; }
    bool MakeReadOnly() const {
        return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    }

private:
    std::string folder_, why_;
    bool mounted_ = false;
};

// Fills the file system that holds `folder` until it has no room left.
void Fill(const std::string& folder) {
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(64 * 1024, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    EXPECT_EQ(ENOSPC, errno);
    close(fd);
}

TEST(DeviceFolderMoves, OnAFullDiskTheRunFailsSayingSoAndKeepsTheRecordAndTheFolders) {
    TempDevice device;
    SmallFileSystem small(device.root());
    if (!small.why().empty()) GTEST_SKIP() << small.why();
    std::vector<std::string> locale{"LC_ALL=", "LC_MESSAGES=", "LANG=C"};
    ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root()}, locale).code);
    std::set<std::string> office = Names(device.Path(PROGRAMS + "Office Mobile"));
    std::string record = device.ReadFile(PROGRAMS + "tarvel-folders.txt");
    ASSERT_EQ("Office Mobile\nMultimedia\nApplications\nConnections\nSystem Tools\n", record);
    WriteLanguage(device, SWAPPED);
    ASSERT_EQ(0, RunTool(device, "tarvel-reg", {"add", SETTINGS_KEY, "/v", "Language", "/t", "REG_SZ", "/d", "mine", "/f"}).code);

    Fill(device.root());
    ToolRun full = RunTool(device, "tarvel-device", {device.root()}, locale);
    EXPECT_NE(0, full.code);
    EXPECT_NE(std::string::npos, full.err.find("No space left on device")) << full.err;
    EXPECT_EQ(record, device.ReadFile(PROGRAMS + "tarvel-folders.txt"));
    EXPECT_EQ(office, Names(device.Path(PROGRAMS + "Office Mobile")));

    // With room again the switch is made.
    fs::remove(device.Path("filler"));
    ToolRun roomy = RunTool(device, "tarvel-device", {device.root()}, locale);
    EXPECT_EQ(0, roomy.code) << roomy.err;
    EXPECT_EQ(office, Names(device.Path(PROGRAMS + "Multimedia")));
    EXPECT_EQ("Multimedia\nOffice Mobile\nApplications\nConnections\nSystem Tools\n",
              device.ReadFile(PROGRAMS + "tarvel-folders.txt"));
}

TEST(DeviceFolderMoves, OnAReadOnlyDeviceTheRunNamesThatError) {
    TempDevice device;
    SmallFileSystem small(device.root());
    if (!small.why().empty()) GTEST_SKIP() << small.why();
    ASSERT_EQ(0, RunTool(device, "tarvel-device", {device.root()}).code);
    ASSERT_TRUE(small.MakeReadOnly()) << strerror(errno);
    // A device laid out on it, and one that would be made in it.
    for (const std::string& folder : {device.root(), device.root() + "/another"}) {
        SCOPED_TRACE(folder);
        ToolRun run = RunTool(device, "tarvel-device", {folder});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.err.find("Read-only file system")) << run.err;
    }
}

TEST(DeviceFolderMoves, FoldersAnOlderToolLeftSetAsideAreBroughtWhereTheyBelong) {
    struct Case {
        const char* stoppedAt;
        // Where each English category's shortcuts are, by folder name ("" none): Office, Multimedia.
        const char* office;
        const char* multimedia;
        Titles record;
        Titles after;     // the titles every category is under afterwards; nullptr: left as it was
    };
    const Case cases[] = {
        {"after the first aside", "Office Mobile (moving)", "Multimedia", ENGLISH, SWAPPED},
        {"after both asides", "Office Mobile (moving)", "Multimedia (moving)", ENGLISH, SWAPPED},
        {"after the first folder was brought", "Multimedia", "Multimedia (moving)", ENGLISH, SWAPPED},
        // The next older run wrote its record over: which category the aside was is not known.
        {"and run again", "Office Mobile (moving)", "Office Mobile", SWAPPED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stoppedAt);
        SwapDevice swap;
        WriteLanguage(swap.device, SWAPPED);
        fs::path programs = swap.device.Path(PROGRAMS);
        fs::rename(programs / "Office Mobile", programs / "office");
        fs::rename(programs / "Multimedia", programs / "media");
        fs::rename(programs / "office", programs / c.office);
        fs::rename(programs / "media", programs / c.multimedia);
        std::string record;
        for (int category = 0; category < 5; ++category) record += std::string(c.record[category]) + "\n";
        swap.device.WriteFile(PROGRAMS + "tarvel-folders.txt", record);
        std::set<std::string> before = Names(programs.string());

        ToolRun run = RunTool(swap.device, "tarvel-device", {swap.device.root()}, {"LC_ALL=", "LC_MESSAGES=", "LANG=C"});
        EXPECT_EQ(0, run.code);
        if (c.after != nullptr) {
            EXPECT_EQ("", run.err);
            swap.ExpectLaidOutUnder(c.after);
        } else {
            EXPECT_NE(std::string::npos, run.err.find("Office Mobile (moving) was set aside")) << run.err;
            EXPECT_EQ(swap.held[0], Names((programs / "Office Mobile (moving)").string()));
            EXPECT_EQ(swap.held[1], Names((programs / "Office Mobile").string()));
            before.insert("Multimedia");  // the category's folder, empty
            EXPECT_EQ(before, Names(programs.string()));
        }
    }
}

TEST(DeviceFolderMoves, AJournalAStoppedRunLeftIsFinishedFirst) {
    struct Case {
        const char* journal;
        const char* officeAside;  // where Office's and Multimedia's folders are when the run starts
        const char* multimediaAside;
        Titles titles;  // the language's, and the folders' afterwards
        const char* said;  // on standard error, "" for nothing
    };
    const Case cases[] = {
        // Stopped in its second phase, both folders under names only the journal knows ("%25" is
        // a "%" of the name).
        {"tarvel-device folder journal 1\nphase\tbring\n"
         "category\t0\tOffice Mobile\tOffice Mobile (moving 2)\tMultimedia\n"
         "category\t1\tMultimedia\tMultimedia 100%25 (moving)\tOffice Mobile\n"
         "category\t2\tApplications\t\tApplications\n"
         "category\t3\tConnections\t\tConnections\n"
         "category\t4\tSystem Tools\t\tSystem Tools\nend\n",
         "Office Mobile (moving 2)", "Multimedia 100% (moving)", SWAPPED, ""},
        // Not a journal of this tool: said, removed, and the folders taken as they are.
        {"tarvel-device folder journal 1\nphase\tbring\ncategory\t0\tOffice Mobile\n", "Office Mobile", "Multimedia",
         ENGLISH, "not a journal of this tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.officeAside);
        SwapDevice swap;
        WriteLanguage(swap.device, c.titles);
        fs::path programs = swap.device.Path(PROGRAMS);
        fs::rename(programs / "Office Mobile", programs / c.officeAside);
        fs::rename(programs / "Multimedia", programs / c.multimediaAside);
        swap.device.WriteFile(PROGRAMS + "tarvel-folders.journal", c.journal);
        ToolRun run = RunTool(swap.device, "tarvel-device", {swap.device.root()}, {"LC_ALL=", "LC_MESSAGES=", "LANG=C"});
        EXPECT_EQ(0, run.code) << run.err;
        if (c.said[0] == 0)
            EXPECT_EQ("", run.err);
        else
            EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
        swap.ExpectLaidOutUnder(c.titles);
    }
}

}  // namespace
