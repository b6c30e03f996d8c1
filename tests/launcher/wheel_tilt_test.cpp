// The wheel and tilt sensor through our stand-in libraries, found by name in the device at the
// launcher's real start-up: what is opened and closed, the wheel's steps, tilt scrolling, and the
// one message box of a library without one of its entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher_harness.h"
#include "platform/host/testing.h"
#include "tests/support/temp_device.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/wheel_tilt.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

namespace {

const std::string STANDINS = std::string(TARVEL_BIN_DIR) + "/standins/";

// An extra entry point of the stand-in this device holds. Loading it again only finds the copy the
// launcher loaded (libraries of earlier tests' devices stay loaded beside it).
template <typename Proc>
Proc StandinEntry(const WCHAR* library, const WCHAR* name) {
    HMODULE module = LoadLibraryW(library);
    if (module == nullptr) return nullptr;
    Proc entry = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddressW(module, name)));
    FreeLibrary(module);
    return entry;
}

class WheelTiltTest : public ::testing::Test {
protected:
    TempDevice device;
    HWND window = nullptr;

    void SetUp() override {
        HostStartTest(device.root());
        CacheFile(u"sApps.dat");  // makes the program folder, as every device has it
        std::string folder = CategoryFolder("Applications");
        for (int i = 0; i < 60; ++i) WriteShortcut(folder, "App " + std::to_string(100 + i) + ".lnk");
    }
    void TearDown() override {
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
        HostPumpMessages();
    }
    // Puts a stand-in into the device's \Windows under the name the launcher loads.
    void Install(const std::string& builtName, const std::string& deviceName) {
        std::filesystem::create_directories(device.Path("Windows"));
        std::filesystem::copy_file(STANDINS + builtName, device.Path("Windows/" + deviceName),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Start() {
        window = StartLauncher(device.root(), "");
        ASSERT_NE(window, nullptr);
        HostAdvance(400);  // the first page has slid in
    }
    std::string WheelCalls() {
        auto calls = StandinEntry<const char* (*)()>(u"HTCAPI.dll", u"StandinNavCalls");
        return calls ? calls() : "<not loaded>";
    }
    void Turn(DWORD direction) {
        auto turn = StandinEntry<void (*)(DWORD)>(u"HTCAPI.dll", u"StandinNavTurn");
        ASSERT_NE(turn, nullptr);
        turn(direction);
        HostPumpMessages();
    }
    void SetAngle(LONG degrees) {
        auto set = StandinEntry<void (*)(LONG)>(u"HTCSensorSDK.dll", u"StandinSetTiltAngle");
        ASSERT_NE(set, nullptr);
        set(degrees);
    }
    void Tilt(WPARAM code) {
        auto tilt = StandinEntry<void (*)(WPARAM)>(u"HTCSensorSDK.dll", u"StandinTilt");
        ASSERT_NE(tilt, nullptr);
        tilt(code);
        HostPumpMessages();
    }
    LONG& Scroll() { return CurrentFrame()->scroll; }
};

TEST_F(WheelTiltTest, WithoutTheLibrariesNothingIsShown) {
    Start();
    EXPECT_EQ(HostMessageBoxCount(), 0u);
    SendMessageW(window, WM_TILT, 0x5100, 0);
    EXPECT_FALSE(scrollState.tiltActive);
    EXPECT_EQ(LoadLibraryW(u"HTCAPI.dll"), nullptr);
}

TEST_F(WheelTiltTest, TheWheelIsOpenedForTheWindowAndStepsTheSelection) {
    Install("HTCAPI.dll", "htcapi.DLL");  // found without regard to case
    Start();
    EXPECT_EQ(HostMessageBoxCount(), 0u);
    EXPECT_EQ(WheelCalls(), "open 1, mode 4, mode 5");
    Turn(8);
    EXPECT_EQ(selectedIndex, 0);
    Turn(8);
    Turn(8);
    EXPECT_EQ(selectedIndex, 2);
    Turn(9);
    EXPECT_EQ(selectedIndex, 1);
    DestroyWindow(window);
    EXPECT_EQ(WheelCalls(), "open 1, mode 4, mode 5, close 5, close 4");
}

// Our own wheel library: the host's mouse wheel over the window, in whole notches or in the
// fractions of a touchpad, one step a notch.
TEST_F(WheelTiltTest, OurWheelLibraryStepsOnceANotch) {
    struct Row {
        const char* name;
        std::vector<int> deltas;  // 120 a notch, away from the user when positive
        LONG selected;
    } rows[] = {
        {"three notches towards you", {-120, -120, -120}, 2},
        {"thirds of a notch add up", {-40, -40, -40, -40}, 0},
        {"a long turn is two notches and a half", {-300, -60}, 2},
        {"turning back forgets the half", {-240, -60, 120}, 0},
    };
    std::filesystem::create_directories(device.Path("Windows"));
    std::filesystem::copy_file(std::string(TARVEL_BIN_DIR) + "/HTCAPI.dll", device.Path("Windows/HTCAPI.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostStartTest(device.root());
        Start();
        EXPECT_EQ(HostMessageBoxCount(), 0u);
        for (int delta : row.deltas) {
            HostWheel(120, 160, delta);
            HostPumpMessages();
        }
        EXPECT_EQ(selectedIndex, row.selected);
        DestroyWindow(window);
        window = nullptr;
        HostPumpMessages();
    }
}

TEST_F(WheelTiltTest, ALibraryWithoutOneEntryPointShowsOneMessage) {
    struct Row {
        const char* built;
        const char* name;
    } rows[] = {{"HTCAPI-incomplete.dll", "HTCAPI.dll"}, {"HTCSensorSDK-incomplete.dll", "HTCSensorSDK.dll"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.built);
        HostStartTest(device.root());
        std::filesystem::remove_all(device.Path("Windows"));
        Install(row.built, row.name);
        Start();
        ASSERT_EQ(HostMessageBoxCount(), 1u);
        EXPECT_EQ(HostMessageBoxText(0), u"Unable to find entry point");
        // Nothing of that library is used afterwards.
        SendMessageW(window, WM_TILT, 0x5100, 0);
        EXPECT_FALSE(scrollState.tiltActive);
        SendMessageW(window, WM_NAVWHEEL, 8 << 8, 0);
        DestroyWindow(window);
        window = nullptr;
        HostPumpMessages();
        EXPECT_EQ(HostMessageBoxCount(), 1u);
    }
}

TEST_F(WheelTiltTest, TiltScrollsAwayFromTheReferenceAngle) {
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    Start();
    auto opened = StandinEntry<DWORD (*)()>(u"HTCSensorSDK.dll", u"StandinOpenSensor");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened(), 1u);
    Scroll() = 1000;

    SetAngle(40);
    Tilt(0x5100);
    EXPECT_TRUE(scrollState.tiltActive);
    EXPECT_EQ(tiltReference, 40);
    EXPECT_FALSE(scrollState.scrollActive);  // a press or a key does not stop tilt scrolling
    // Held at the reference angle the list stands still and the timer keeps running.
    HostAdvance(500);
    EXPECT_EQ(Scroll(), 1000);
    EXPECT_TRUE(scrollState.tiltActive);

    // Tilted 30 degrees past it: about 0.1 px/ms more at every step, lowering the offset.
    SetAngle(70);
    HostAdvance(11);
    EXPECT_EQ(Scroll(), 1000 - 1);  // 11 x 0.2 x sin 30 degrees = 1.1
    HostAdvance(99);
    LONG afterAbove = Scroll();
    EXPECT_LT(afterAbove, 1000 - 30);
    // Below the reference the speed turns round.
    SetAngle(10);
    HostAdvance(400);
    EXPECT_GT(Scroll(), afterAbove);

    // Any event with a low byte other than 0 ends tilt scrolling; the list comes to rest.
    Tilt(0x0001);
    EXPECT_FALSE(scrollState.tiltActive);
    HostAdvance(20000);
    LONG rest = Scroll();
    HostAdvance(500);
    EXPECT_EQ(Scroll(), rest);
    EXPECT_EQ(scrollState.velocity, 0.0);

    // Another code does nothing; 0x11 starts again.
    Tilt(0x5200);
    EXPECT_FALSE(scrollState.tiltActive);
    Tilt(0x1100);
    EXPECT_TRUE(scrollState.tiltActive);

    DestroyWindow(window);
    window = nullptr;
    EXPECT_EQ(opened(), 0u);
}

// Angles below zero tilt the other way, like any angle below the reference.
TEST_F(WheelTiltTest, ANegativeAngleTiltsBackwards) {
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    Start();
    Scroll() = 1000;
    SetAngle(10);
    Tilt(0x5100);
    SetAngle(-20);
    HostAdvance(110);
    EXPECT_GT(Scroll(), 1000);
}

// Tilt scrolling that starts long after the last motion moves the list from that moment on, not by
// all the time since.
TEST_F(WheelTiltTest, TheFirstTiltStepCountsFromTheStart) {
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    Start();
    Scroll() = 1000;
    HostAdvance(5000);
    SetAngle(0);
    Tilt(0x5100);
    SetAngle(30);
    HostAdvance(11);
    EXPECT_EQ(Scroll(), 1000 - 1);
}

// A scroll-to animation stops the kinetic timer while it runs; tilt scrolling that is on moves the
// list again once the animation is over.
TEST_F(WheelTiltTest, TiltScrollingGoesOnAfterAScrollTo) {
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    Start();
    Scroll() = 1000;
    SetAngle(0);
    Tilt(0x5100);
    ScrollTo(window, 800, 300);
    HostAdvance(400);
    ASSERT_EQ(Scroll(), 800);
    ASSERT_TRUE(scrollState.tiltActive);
    SetAngle(30);
    HostAdvance(110);
    EXPECT_LT(Scroll(), 800 - 5);
}

// A key or a press that stops a fling leaves tilt scrolling that is on running.
TEST_F(WheelTiltTest, AKeyOrAPressStopsTheFlingButNotTheTilt) {
    Install("HTCSensorSDK.dll", "HTCSensorSDK.dll");
    Start();
    const RECT& list = screenLayout.listRect;
    struct Stop {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } stops[] = {
        {"a key", WM_KEYDOWN, VK_DOWN, 1},
        {"a press in the list", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((list.left + list.right) / 2, (list.top + list.bottom) / 2)},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        Scroll() = 1000;
        SetAngle(0);
        Tilt(0x5100);
        // A fling in progress, driven by the timer tilt scrolling set.
        scrollState.scrollActive = true;
        scrollState.velocity = 0.5;
        SendMessageW(window, stop.message, stop.wParam, stop.lParam);
        EXPECT_EQ(scrollState.velocity, 0.0);
        LONG stopped = Scroll();
        SetAngle(30);
        HostAdvance(110);
        EXPECT_LT(Scroll(), stopped - 5);
        SendMessageW(window, WM_LBUTTONUP, 0, stop.lParam);
        Tilt(0x0001);
        HostAdvance(20000);
    }
}

}  // namespace
