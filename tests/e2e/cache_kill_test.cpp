// The launcher killed at random moments while it writes a page cache: the cache file is either
// not there or whole, so the next start shows every item, and no part of a write is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

const int SHORTCUTS = 3000;
const int KILLS = 30;

TEST(CacheKills, AKilledWriteLeavesNoPartOfACache) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    std::string folder = "Windows/Start Menu/Programs/Applications/";
    std::filesystem::remove_all(device.Path(folder));
    for (int i = 0; i < SHORTCUTS; ++i) device.WriteFile(folder + "App " + std::to_string(10000 + i) + ".lnk", "6#\\x.exe");
    std::string cache = device.Path("Program Files/Tarvel/sApps.dat");
    std::string tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
    std::vector<std::string> environment =
        DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, "stay.txt", "sleep 5000\nquit\n")});
    std::mt19937 random(22);
    // Most kills land before, during or just after the write of the first page.
    std::uniform_int_distribution<int> delayUs(2 * 1000, 20 * 1000);
    int whole = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        std::filesystem::remove(cache);
        StartedProgram run({tarvel}, environment);
        ASSERT_GT(run.pid, 0);
        struct timespec pause = {0, delayUs(random) * 1000L};
        nanosleep(&pause, nullptr);
        ::kill(run.pid, SIGKILL);
        run.WaitForExit();
        std::error_code error;
        auto size = std::filesystem::file_size(cache, error);
        if (error) continue;  // not written yet
        ++whole;
        EXPECT_EQ(size, SHORTCUTS * 660u) << "kill " << kill;
    }
    std::printf("%d of %d kills came after a whole cache\n", whole, KILLS);
    // A normal start afterwards: the whole page.
    EXPECT_EQ(0, RunProgram({tarvel}, DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, "quit.txt", "wait 500\nquit\n")})));
    EXPECT_EQ(std::filesystem::file_size(cache), SHORTCUTS * 660u);
    EXPECT_FALSE(std::filesystem::exists(cache + ".tmp"));
}

}  // namespace
