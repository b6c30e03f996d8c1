// The settings program as real processes on one device: one copy per device, a running launcher
// is closed at start, a scripted run shows and changes the six values, and a skin chosen in its
// list is the one the launcher draws with at its next start.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/internal/utf.h"
#include "tests/support/picture.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"
#include "win32.h"

namespace {

const std::string SETTINGS = BinPath("Settings.exe");
const std::string TARVEL = BinPath("Tarvel.exe");
const std::string ASSETS = std::string(TARVEL_SOURCE_DIR) + "/assets/";
const std::string PROGRAM_FOLDER = "Program Files/Tarvel/";
const std::string KEY = "HKCU\\Software\\Morvane\\Tarvel";
// Script steps that wait, in real time, until no window of the class is left: a program waits for
// the other to close its own window, or for the other's to be gone.
const std::string UNTIL_CLOSED_LAUNCHER = "until 20000 no window Tarvel";
const std::string UNTIL_CLOSED_SETTINGS = "until 20000 no window \"Tarvel Settings\"";

// Colours that differ by no more than a little in each channel (a stretched picture blends).
bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return (a >> 24) == 0 && (b >> 24) == 0;
}

class SettingsProcessTest : public ::testing::Test {
protected:
    TempDevice device;

    void SetUp() override {
        std::filesystem::create_directories(device.Path(PROGRAM_FOLDER));
        for (const char* asset : {"default.png", "daylight.png", "english.lng", "deutsch.lng"})
            std::filesystem::copy_file(ASSETS + asset, device.Path(PROGRAM_FOLDER + asset));
    }
    // One program of the device, headless, on a script.
    std::vector<std::string> Scripted(const std::string& name, const std::string& lines) {
        return DeviceEnvironment(device, {"TARVEL_SCRIPT=" + WriteScript(device, name, lines)});
    }
    std::string Capture(const std::string& name) { return device.parent() + "/" + name; }
    // What tarvel-reg shows for a value of the program's key.
    std::string Query(const std::string& value) { return RegQueryText(device, KEY, value); }
    bool Set(const std::string& value, const std::string& data) {
        return RunTool(device, "tarvel-reg", {"add", KEY, "/v", value, "/t", "REG_SZ", "/d", data, "/f"}).code == 0;
    }
    // The base names of the program folder's skins, in the order the device's file search gives.
    std::vector<std::string> SkinsInSearchOrder() {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(u"\\Program Files\\Tarvel\\*.png", &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = HostToUtf8(found.cFileName);
            names.push_back(name.substr(0, name.size() - 4));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
};

// Screen geometry at 240 x 320 with FullScreen on: a 16-pixel status strip, then rows of 36.
const int STRIP = 16;
const int ROW = 36;
int RowCentre(int row) { return STRIP + row * ROW + ROW / 2; }

TEST_F(SettingsProcessTest, ASecondCopyEndsWith16AndTheFirstRunsOn) {
    std::string up = Capture("up.png");
    std::string later = Capture("later.png");
    StartedProgram first({SETTINGS}, Scripted("first.txt", "wait 200\ncapture " + up + "\n" + UntilTestStep("1") +
                                                               "\ncapture " + later + "\nquit\n"));
    ASSERT_TRUE(WaitForFile(up));
    EXPECT_EQ(RunProgram({SETTINGS}, DeviceEnvironment(device)), 16);
    ASSERT_TRUE(SetTestStep(device, "1"));
    EXPECT_EQ(first.WaitForExit(), 0);
    // The first copy was not ended by the second: it ran its whole script.
    EXPECT_TRUE(std::filesystem::exists(later));
}

TEST_F(SettingsProcessTest, StartingClosesARunningLauncher) {
    std::string launcherUp = Capture("launcher.png");
    StartedProgram launcher({TARVEL},
                            Scripted("launcher.txt", "wait 300\ncapture " + launcherUp + "\n" + UNTIL_CLOSED_LAUNCHER +
                                                         "\nquit\n"));
    ASSERT_TRUE(WaitForFile(launcherUp));
    std::string settingsUp = Capture("settings.png");
    StartedProgram settings({SETTINGS},
                            Scripted("settings.txt", "wait 300\ncapture " + settingsUp + "\n" + UNTIL_CLOSED_LAUNCHER +
                                                         "\nquit\n"));
    // The launcher ends long before its own script would end it.
    EXPECT_EQ(launcher.WaitForExit(20), 0);
    EXPECT_TRUE(WaitForFile(settingsUp));
    EXPECT_EQ(settings.WaitForExit(), 0);
}

TEST_F(SettingsProcessTest, SwitchingToAnotherProgramEndsIt) {
    std::string up = Capture("up.png");
    std::string late = Capture("late.png");
    StartedProgram settings({SETTINGS}, Scripted("settings.txt", "wait 200\ncapture " + up + "\n" +
                                                                     UNTIL_CLOSED_SETTINGS + "\ncapture " + late +
                                                                     "\nquit\n"));
    ASSERT_TRUE(WaitForFile(up));
    std::string other = Capture("launcher.png");
    StartedProgram launcher({TARVEL}, Scripted("launcher.txt", "wait 300\ncapture " + other + "\n" +
                                                                   UNTIL_CLOSED_SETTINGS + "\nquit\n"));
    EXPECT_EQ(settings.WaitForExit(20), 0);
    EXPECT_FALSE(std::filesystem::exists(late)) << "the settings program ran its whole script";
    EXPECT_EQ(launcher.WaitForExit(), 0);
    EXPECT_EQ(Query("Skin"), "default");
}

TEST_F(SettingsProcessTest, AFirstRunShowsTheSixRowsAndATapTurnsFullScreenOff) {
    std::string rows = Capture("rows.png");
    std::string after = Capture("after.png");
    StartedProgram settings({SETTINGS}, Scripted("rows.txt", "wait 400\ncapture " + rows + "\ntap 120 " +
                                                                 std::to_string(RowCentre(5)) + "\nwait 100\ncapture " +
                                                                 after + "\nquit\n"));
    ASSERT_EQ(settings.WaitForExit(), 0);
    EXPECT_EQ(Query("FullScreen"), "0");
    EXPECT_EQ(Query("ExitOnMinimize"), "0");
    EXPECT_EQ(Query("ExitOnAction"), "0");
    EXPECT_EQ(Query("FastGraphics"), "0");
    EXPECT_EQ(Query("Skin"), "default");
    EXPECT_EQ(Query("Language"), "english");

    // Six rows in the default skin's row colour.
    Picture skin = ReadPicture(ASSETS + "default.png");
    Picture before = ReadPicture(rows);
    Picture changed = ReadPicture(after);
    ASSERT_EQ(before.width, 240);
    uint32_t rowColour = skin.At(5 * 2, 124 * 2);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_TRUE(Near(before.At(120, STRIP + row * ROW + 2), rowColour));
    }
    // Each row ends in a divider of the separator colour.
    uint32_t dividerColour = skin.At(9 * 2, 124 * 2);
    ASSERT_FALSE(Near(dividerColour, rowColour, 8));
    for (int row = 0; row < 6; ++row) EXPECT_TRUE(Near(before.At(120, STRIP + (row + 1) * ROW - 1), dividerColour, 8));
    // The value of Full Screen was drawn anew (ON became OFF); the rows above did not change.
    bool valueChanged = false;
    for (int y = STRIP + 5 * ROW; y < STRIP + 6 * ROW; ++y)
        for (int x = 180; x < 240; ++x) valueChanged |= before.At(x, y) != changed.At(x, y);
    EXPECT_TRUE(valueChanged);
    for (int y = STRIP; y < STRIP + 5 * ROW; ++y)
        for (int x = 0; x < 240; x += 3) ASSERT_EQ(before.At(x, y), changed.At(x, y)) << x << "," << y;
}

TEST_F(SettingsProcessTest, TheSkinChosenInTheListIsTheOneTheLauncherDrawsWith) {
    std::vector<std::string> skins = SkinsInSearchOrder();
    ASSERT_EQ(skins.size(), 2u);
    // The first skin is the current one, so that choosing the second changes it.
    ASSERT_TRUE(Set("Skin", skins[0]));
    std::string list = Capture("list.png");
    // The Skin list opens below its row; entry 1 is the second skin.
    int secondEntry = RowCentre(3) + ROW / 2 + ROW + ROW / 2;
    StartedProgram settings({SETTINGS}, Scripted("skin.txt", "wait 300\ntap 120 " + std::to_string(RowCentre(3)) +
                                                                 "\nwait 400\ncapture " + list + "\ntap 120 " +
                                                                 std::to_string(secondEntry) + "\nwait 300\nquit\n"));
    ASSERT_EQ(settings.WaitForExit(), 0);
    EXPECT_EQ(Query("Skin"), skins[1]);

    // The list held both skins and the download entry: three entries in the list colour, inset
    // from the left edge, with the Language row below them.
    Picture shown = ReadPicture(list);
    Picture current = ReadPicture(ASSETS + skins[0] + ".png");
    uint32_t listColour = current.At(9 * 2, 124 * 2);
    uint32_t rowColour = current.At(5 * 2, 124 * 2);
    int listTop = STRIP + 4 * ROW;
    EXPECT_TRUE(Near(shown.At(9, listTop + 2), listColour));
    EXPECT_TRUE(Near(shown.At(9, listTop + 3 * ROW - 2), listColour));
    EXPECT_TRUE(Near(shown.At(9, listTop + 3 * ROW + 2), rowColour));

    // The launcher started afterwards draws its title bar from the chosen skin.
    std::string launcherShot = Capture("launcher.png");
    StartedProgram launcher({TARVEL}, Scripted("launcher.txt", "wait 500\ncapture " + launcherShot + "\nquit\n"));
    ASSERT_EQ(launcher.WaitForExit(), 0);
    Picture chosen = ReadPicture(ASSETS + skins[1] + ".png");
    Picture other = ReadPicture(ASSETS + skins[0] + ".png");
    uint32_t titleChosen = chosen.At(0, 2 * 28);
    ASSERT_FALSE(Near(titleChosen, other.At(0, 2 * 28)));
    EXPECT_TRUE(Near(ReadPicture(launcherShot).At(2, STRIP + 12), titleChosen));
}

// On a device laid out by tarvel-device, the System Tools shortcut "Settings" in the launcher
// starts the settings program, which closes the launcher.
TEST(SettingsFromTheLauncher, TheSettingsShortcutStartsItAndItClosesTheLauncher) {
    TempDevice device;
    ASSERT_EQ(RunTool(device, "tarvel-device", {device.root()}).code, 0);
    // The settings program inherits the launcher's script: only it gets past the launcher's
    // window, and it captures once the test has seen the launcher end.
    std::string shot = device.parent() + "/settings.png";
    std::string script =
        WriteScript(device, "script.txt", "wait 600\ntap 216 300\nwait 600\ntap 120 130\n" + UNTIL_CLOSED_LAUNCHER +
                                              "\n" + UntilTestStep("1") + "\nwait 600\ncapture " + shot + "\nquit\n");
    // The settings program's parent ends first; its orphan comes to this process to be waited for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    {
        StartedProgram launcher({device.Path(PROGRAM_FOLDER + "Tarvel.exe")},
                                DeviceEnvironment(device, {"TARVEL_SCRIPT=" + script}));
        EXPECT_EQ(launcher.WaitForExit(20), 0);
        EXPECT_FALSE(std::filesystem::exists(shot)) << "the launcher ran its whole script";
        ASSERT_TRUE(SetTestStep(device, "1"));
    }
    int status = 0;
    pid_t settings = -1;
    for (int i = 0; i < 3000 && settings <= 0; ++i) {
        settings = waitpid(-1, &status, WNOHANG);
        if (settings <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(settings, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // What it showed: the settings rows, the Skin list open under its row (the script's second tap).
    Picture shown = ReadPicture(shot);
    Picture skin = ReadPicture(ASSETS + "default.png");
    EXPECT_TRUE(Near(shown.At(120, STRIP + 2), skin.At(5 * 2, 124 * 2)));
    EXPECT_TRUE(Near(shown.At(9, STRIP + 4 * ROW + 2), skin.At(9 * 2, 124 * 2)));
}

}  // namespace
