// Scripted runs: which lines are refused, and steps that run inside GetMessageW only when the
// queue has nothing ready, with the virtual clock moving from one due timer to the next.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/internal/script.h"
#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_device.h"

namespace {

// One recorded message with the virtual time at which it arrived, so a test can check order and
// clock together.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick;
};

// Global because a window procedure is a plain function with no fixture to reach. SetUp empties
// it, as the tests compare the whole list.
std::vector<Seen> seen;

LRESULT CALLBACK ScriptedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages that a script or timer brings about are kept. Painting, sizing and activation
    // are left out, so the expected lists can be exact.
    if (message == WM_TIMER || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN ||
        message == WM_CHAR || message == WM_CLOSE || message == WM_DESTROY) {
        seen.push_back(Seen{message, wParam, lParam, GetTickCount()});
    }
    if (message == WM_DESTROY) {
        // The last step of a script's quit: WM_CLOSE goes to DefWindowProcW, which destroys the
        // window, and this ends the loop in RunScripted with 7.
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStartTest(device.root());
        seen.clear();
    }
    // Runs before the device member is destroyed, so the script is dropped while its folder still
    // exists.
    void TearDown() override { HostResetScript(); }

    // A shown window of ScriptedProc, for a script to drive.
    void ShowScripted(HWND* window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ScriptedProc;
        wc.lpszClassName = TEXT("Scripted");
        // A fatal assertion returns only from this helper. That is why the window comes back
        // through a pointer and why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(RegisterClassW(&wc), 0);
        *window = CreateWindowExW(0, TEXT("Scripted"), TEXT("Scripted"), WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(*window, SW_SHOW);
    }
    // The message loop until the script's quit; the code it quits with.
    WPARAM RunScripted() {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            // Posts the WM_CHAR that belongs to a key press. Without it the BACK key would give
            // only its WM_KEYDOWN.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // GetMessageW gives 0 for WM_QUIT, whose wParam is the code handed to PostQuitMessage.
        return msg.wParam;
    }

    // The temporary stream is closed at the end of its statement, so the text is complete on disk
    // before the path is returned. Each call overwrites the same file.
    std::string Write(const std::string& text) {
        std::string path = device.parent() + "/script.txt";
        std::ofstream(path) << text;
        return path;
    }

    TempDevice device;
};

TEST_F(ScriptTest, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* line;
        bool accepted;
    };
    // Many rows sit at an edge. Points lie within 240 by 320, so 239 319 passes and an x of 240 is
    // refused; a wheel step may be -100 but neither 0 nor 101. Key names are taken in either case,
    // and a name with spaces needs quotes that are closed.
    const Case cases[] = {
        {"tap 0 0", true},          {"tap 239 319", true},      {"down 10 20", true},
        {"key RETURN", true},       {"key TTALK repeat", true}, {"wait 0", true},
        {"sleep 50", true},         {"capture out.png", true},  {"quit", true},
        {"   # a comment", true},   {"", true},                 {"tap 240 10", false},
        {"tap -1 10", false},       {"tap 10", false},          {"move 1 2 3", false},
        {"key SPACE", false},       {"key RETURN twice", false}, {"wait -5", false},
        {"wheel 10 20 3", true},    {"wheel 10 20 -100", true}, {"wheel 10 20 0", false},
        {"wheel 10 20", false},     {"wheel 240 20 1", false},  {"wheel 10 20 101", false},
        {"wait soon", false},       {"capture", false},         {"quit now", false},
        {"jump 1 2", false},
        {"until 500 window Tarvel", true},
        {"until 500 no window \"Tarvel Settings\"", true},
        {"until 500 value HKLM\\System\\State\\Battery Main", true},
        {"until 500 value hkcu\\Software\\Test \"a name\" \"two words\"", true},
        {"until 0 window Tarvel", false},
        {"until soon window Tarvel", false},
        {"until 500 window", false},
        {"until 500 window \"Tarvel", false},
        {"until 500 window Tarvel Settings", false},
        {"until 500 value Software\\Test Name", false},
        {"until 500 value HKLM\\Test", false},
        {"until 500 present Tarvel", false},
        {"key HOME", true},         {"key end", true},          {"key PRIOR", true},
        {"key PageUp", true},       {"key NEXT", true},         {"key PAGEDOWN repeat", true},
        {"key ESCAPE", true},       {"key BACK", true},         {"key PAGE", false},
        {"type zu", true},          {"type two words", true},   {"type", false},
        {"type   ", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        std::string error;
        bool accepted = HostLoadScript(Write(std::string("wait 1\n") + row.line + "\n"), &error);
        EXPECT_EQ(accepted, row.accepted);
        if (!row.accepted) {
            EXPECT_NE(error.find(":2: "), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(HostLoadScript(device.parent() + "/missing.txt", &error));
}

TEST_F(ScriptTest, StepsRunWhenTheQueueIsIdle) {
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowScripted(&window));
    // Due every 10 ms of virtual time. The clock stands at 1000 when the script starts, so the
    // timer falls due at 1010 and 1020, and next at 1030.
    SetTimer(window, 5, 10, nullptr);
    std::string error;
    ASSERT_TRUE(HostLoadScript(Write("tap 100 100\nwait 25\nkey DOWN repeat\nquit\n"), &error)) << error;
    EXPECT_EQ(RunScripted(), 7u);
    struct Expected {
        UINT message;
        DWORD tick;
    };
    // The tap happens at 1000 without moving the clock. "wait 25" lasts until 1025 and lets the
    // two due timers through on the way; the key and the quit then run at 1025, before the timer
    // of 1030.
    const Expected expected[] = {
        {WM_LBUTTONDOWN, 1000}, {WM_LBUTTONUP, 1000}, {WM_TIMER, 1010}, {WM_TIMER, 1020},
        {WM_KEYDOWN, 1025},     {WM_CLOSE, 1025},     {WM_DESTROY, 1025},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].message, expected[i].message);
        EXPECT_EQ(seen[i].tick, expected[i].tick);
    }
    EXPECT_EQ(LOWORD(seen[0].lParam), 100);
    // The script taps in screen coordinates and the message carries client ones: y 100 arrives as
    // 74, while x is unchanged.
    EXPECT_EQ(HIWORD(seen[0].lParam), 100 - 26);
    // Entry 4 is the WM_KEYDOWN. Bit 30 says that the key was already down, which is how "repeat"
    // shows in the message.
    EXPECT_NE(seen[4].lParam & (1 << 30), 0);
}

// A typed text reaches the focus window as one WM_CHAR per UTF-16 unit, spaces included; the
// control characters come from keys, through TranslateMessage.
TEST_F(ScriptTest, TypeHandsItsTextInAsCharacters) {
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowScripted(&window));
    std::string error;
    // The bytes are UTF-8: C3 A9 is the single unit 0xE9, and the four bytes from F0 are U+1F642,
    // which needs the surrogate pair 0xD83D, 0xDE42 and so arrives as two WM_CHARs.
    ASSERT_TRUE(HostLoadScript(Write("type z\xC3\xA9 \xF0\x9F\x99\x82\nkey BACK\nquit\n"), &error)) << error;
    RunScripted();
    // Typed characters come without a WM_KEYDOWN. Only the BACK key has one, followed by the
    // WM_CHAR that TranslateMessage makes of it.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_CHAR, 'z'},       {WM_CHAR, 0xE9},        {WM_CHAR, ' '},        {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE42},
        {WM_KEYDOWN, VK_BACK}, {WM_CHAR, VK_BACK},    {WM_CLOSE, 0},         {WM_DESTROY, 0},
    };
    std::vector<std::pair<UINT, WPARAM>> got;
    // The wParam is compared only for characters and keys; for other messages it is set to 0, to
    // match the expected rows.
    for (const Seen& s : seen) got.push_back({s.message, s.message == WM_CHAR || s.message == WM_KEYDOWN ? s.wParam : 0});
    EXPECT_EQ(got, expected);
}

}  // namespace
