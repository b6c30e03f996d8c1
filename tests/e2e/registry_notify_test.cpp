// A value changed by another process (tarvel-reg) posts the registration's message to a window of
// this one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/testing.h"
#include "support/process_run.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// Messages from WM_USER up belong to the window class itself, so this number cannot be mistaken
// for a system message sent to the same window.
const UINT WM_WATCHED = WM_USER + 99;
// WatchingProc has no link to the running test, so what it receives passes through this vector; it
// fills only while messages are pumped.
std::vector<LPARAM> arrived;

LRESULT CALLBACK WatchingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WATCHED) arrived.push_back(lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Both registrations use the same window and message and differ only in the number given, 8 or 1,
// which comes back as lParam and tells which value changed.
TEST(RegistryNotify, AChangeByTheRegistryToolReachesTheWindow) {
    TempDevice device;
    HostStartTest(device.root());
    arrived.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = WatchingProc;
    wc.lpszClassName = TEXT("Watching");
    ASSERT_NE(0, RegisterClassW(&wc));
    HWND window = CreateWindowExW(0, TEXT("Watching"), TEXT("Watching"), WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(IsWindow(window));
    HREGNOTIFY battery = nullptr, service = nullptr;
    ASSERT_EQ(S_OK, RegistryNotifyWindow(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Battery"), TEXT("Main"), window,
                                         WM_WATCHED, 8, nullptr, &battery));
    ASSERT_EQ(S_OK, RegistryNotifyWindow(HKEY_CURRENT_USER, TEXT("Software\\Orbelin\\Callisk"), TEXT("service"), window,
                                         WM_WATCHED, 1, nullptr, &service));
    // A message that arrived here would stay in the vector and fail the first row, which expects
    // exactly one entry.
    HostPumpMessages();

    struct Row {
        std::vector<std::string> args;
        std::vector<LPARAM> expected;
    } rows[] = {
        {{"add", "HKLM\\System\\State\\Battery", "/v", "Main", "/t", "REG_DWORD", "/d", "5308416", "/f"}, {8}},
        {{"add", "HKLM\\System\\State\\Battery", "/v", "Main", "/t", "REG_DWORD", "/d", "5308416", "/f"}, {}},
        {{"add", "HKCU\\Software\\Orbelin\\Callisk", "/v", "service", "/d", "2", "/f"}, {1}},
        {{"delete", "HKLM\\System\\State\\Battery", "/v", "Main", "/f"}, {8}},
    };
    // The rows build on each other: the second writes the number the first left there and expects
    // no message, while the last shows that deleting a value counts as a change.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        ASSERT_EQ(0, RunTool(device, "tarvel-reg", row.args).code);
        HostPumpMessages();
        EXPECT_EQ(row.expected, arrived);
        arrived.clear();
    }
    RegistryCloseNotification(battery);
    RegistryCloseNotification(service);
    DestroyWindow(window);
    HostPumpMessages();
}

}  // namespace
