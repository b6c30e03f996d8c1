// Without XDG_RUNTIME_DIR the device's live files go under /tmp (the messaging sockets) and
// /dev/shm (the status values), in folders whose names anyone can take first. A folder planted
// there by another user, or one that others may enter, takes nothing away: the programs use a
// folder of their own instead, so a second launcher still hands over to the first and ends with
// 16, and the status values stay off the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"
#include "win32.h"

namespace {

namespace fs = std::filesystem;

const uid_t NOBODY = 65534;

struct Planting {
    const char* what;
    uid_t owner;  // 0: this process's user
    mode_t mode;
    bool link;       // a symbolic link to a folder of this user's, instead of a folder
    bool goneAgain;  // removed once the first program runs: the next must still find it
};

// This process's view of the device's folders follows the variables the programs get.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* kept = std::getenv(name);
        had_ = kept != nullptr;
        if (had_) previous_ = kept;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_) setenv(name_, previous_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string previous_;
};

// What a case planted or made outside its device, removed however the case ends.
struct Removed {
    std::vector<std::string> paths;
    ~Removed() {
        std::error_code ignored;
        for (const std::string& path : paths) fs::remove_all(path, ignored);
    }
};

void Plant(const std::string& path, const Planting& planting, const std::string& linkTarget) {
    if (planting.link) {
        ASSERT_EQ(mkdir(linkTarget.c_str(), 0700), 0);
        ASSERT_EQ(symlink(linkTarget.c_str(), path.c_str()), 0) << path;
        return;
    }
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), planting.mode), 0);
    if (planting.owner != 0) {
        ASSERT_EQ(chown(path.c_str(), planting.owner, planting.owner), 0);
    }
}

TEST(RuntimeFolders, AFolderThatIsNotOursAloneTakesNoServiceAway) {
    if (geteuid() != 0) GTEST_SKIP() << "planting a folder as another user needs root";
    const Planting plantings[] = {
        {"another owner", NOBODY, 0700, false, false},
        {"world access", 0, 01777, false, false},
        {"group access", 0, 0770, false, false},
        {"a symbolic link", 0, 0700, true, false},
        {"another owner, gone again", NOBODY, 0700, false, true},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.what);
        TempDevice device;
        std::string cache = device.parent() + "/cache";
        ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
        ScopedVariable cacheHome("XDG_CACHE_HOME", cache.c_str());
        ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);

        // The usual names, before anyone has them.
        std::string sockets = HostDeviceRuntimeFolder("/tmp", false);
        std::string values = HostDeviceRuntimeFolder("/dev/shm", false);
        ASSERT_EQ(sockets.rfind("/tmp/tarvel-", 0), 0u) << sockets;
        ASSERT_EQ(values.rfind("/dev/shm/tarvel-", 0), 0u) << values;
        ASSERT_FALSE(fs::exists(fs::symlink_status(sockets)));
        Removed removed{{sockets, values}};
        Plant(sockets, planting, device.parent() + "/linked-sockets");
        Plant(values, planting, device.parent() + "/linked-values");

        std::vector<std::string> environment;
        for (const std::string& entry : DeviceEnvironment(device, {"XDG_CACHE_HOME=" + cache}))
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) environment.push_back(entry);
        std::string up = device.parent() + "/up.png";
        environment.push_back("TARVEL_SCRIPT=" +
                              WriteScript(device, "running.txt", "capture " + up + "\n" + UntilTestStep("1") + "\nquit\n"));
        StartedProgram running({device.Path("Program Files/Tarvel/Tarvel.exe")}, environment);
        ASSERT_TRUE(WaitForFile(up));
        environment.pop_back();
        if (planting.goneAgain) {
            ASSERT_EQ(rmdir(sockets.c_str()), 0);
            ASSERT_EQ(rmdir(values.c_str()), 0);
        }
        // The one-copy rule holds: the second start finds the first through messaging.
        EXPECT_EQ(RunProgram({device.Path("Program Files/Tarvel/Tarvel.exe")}, environment), 16);
        EXPECT_TRUE(SetTestStep(device, "1"));
        EXPECT_EQ(running.WaitForExit(), 0);

        // The status values go to a folder of our own in /dev/shm, never into the disk's hive.
        ASSERT_EQ(RunTool(device, "tarvel-reg",
                          {"add", "HKLM\\System\\State\\Battery", "/v", "Main", "/t", "REG_DWORD", "/d", "5308416"})
                      .code,
                  0);
        std::string disk = HostHiveFolder() + "/" + HostHiveFileName(HKEY_LOCAL_MACHINE);
        EXPECT_EQ(ReadHostFile(disk).find("State"), std::string::npos);
        std::string live = HostVolatileHivePath();
        removed.paths.push_back(fs::path(live).parent_path().string());
        EXPECT_EQ(live.rfind(values + "-", 0), 0u) << live;
        EXPECT_NE(ReadHostFile(live).find("\"Main\"=dword:00510000"), std::string::npos) << live;
        // Nothing of ours went into what was planted.
        if (!planting.link && !planting.goneAgain) {
            EXPECT_TRUE(fs::is_empty(sockets));
            EXPECT_TRUE(fs::is_empty(values));
        }
    }
}

}  // namespace
