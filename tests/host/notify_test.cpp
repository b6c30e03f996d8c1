// The State and Notification Broker calls: watched values that change post to a real window of
// the host's message loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <vector>

#include "platform/host/internal/device.h"
#include "platform/host/internal/hive.h"
#include "platform/host/testing.h"
#include "support/temp_device.h"
#include "win32.h"

namespace {

// Writes registry values and checks which writes post a message to a window that has asked to be
// told. The window procedure gathers messages in the shared list posted, and the NotifyTest
// fixture owns the window and the open registrations. A test registers with Watch, changes a value
// through the helpers or directly in the hive file, then calls Arrived, which runs the queue,
// returns the user data received and empties the list for the next step. The last test needs no
// window and reads numbers and texts back through the RegistryGet calls.
const UINT WM_WATCHED = WM_USER + 99;

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the window procedure gets no pointer to the fixture. SetUp and Arrived empty it,
// so nothing carries over from one step or test to the next.
std::vector<Posted> posted;

// System messages below WM_USER are not recorded, since creating and destroying the window causes
// some of its own. Any other message from WM_USER up is kept and then fails the check in Arrived.
LRESULT CALLBACK WatchingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) posted.push_back(Posted{message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Creates the key when it is missing, so a test can watch a path first and write it later. A
// failed ASSERT returns from this helper only; the calling test runs on with the failure recorded.
void SetNumber(HKEY root, const WCHAR* path, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, 0, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
    RegCloseKey(key);
}

void SetText(HKEY root, const WCHAR* path, const WCHAR* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, 0, nullptr, &key, nullptr));
    // The size is in bytes and counts the terminator: "50" is stored as (2 + 1) * 2 = 6 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                            static_cast<DWORD>((text.size() + 1) * 2)));
    RegCloseKey(key);
}

void DeleteValue(HKEY root, const WCHAR* path, const WCHAR* name) {
    HKEY key = nullptr;
    // Opens instead of creating, so deleting from a key that does not exist fails the test.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, path, 0, 0, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, name));
    RegCloseKey(key);
}

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the window and registry calls of the test, which then work on this test's
        // temporary device.
        HostStartTest(device.root());
        posted.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = WatchingProc;
        wc.lpszClassName = TEXT("Watching");
        ASSERT_NE(0, RegisterClassW(&wc));
        window = CreateWindowExW(0, TEXT("Watching"), TEXT("Watching"), WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(IsWindow(window));
        HostPumpMessages();
        // Cleared again after pumping, so that messages caused by creating the window are not
        // counted as notifications.
        posted.clear();
    }
    void TearDown() override {
        // Registrations are closed while their window still exists. A test that closes one itself
        // has to take it out of handles first.
        for (HREGNOTIFY h : handles) RegistryCloseNotification(h);
        DestroyWindow(window);
        HostPumpMessages();
    }
    // Registers the fixture's window and leaves the handle to TearDown. Handles are kept in the
    // order of the calls, which a test may use to find one again. The userData given here is what
    // Arrived later returns as lParam.
    HREGNOTIFY Watch(HKEY root, const WCHAR* path, const WCHAR* name, DWORD userData,
                     NOTIFICATIONCONDITION* condition = nullptr) {
        HREGNOTIFY h = nullptr;
        EXPECT_EQ(S_OK, RegistryNotifyWindow(root, path, name, window, WM_WATCHED, userData, condition, &h));
        handles.push_back(h);
        return h;
    }
    // The user data of every notification that arrives once the queue has run.
    std::vector<LPARAM> Arrived() {
        // Posted messages reach WatchingProc only when the queue runs, so a test that looked at
        // the list without pumping would miss them.
        HostPumpMessages();
        std::vector<LPARAM> data;
        for (const Posted& p : posted) {
            EXPECT_EQ(WM_WATCHED, p.message);
            EXPECT_EQ(0u, p.wParam);
            data.push_back(p.lParam);
        }
        posted.clear();
        return data;
    }

    TempDevice device;
    HWND window = nullptr;
    std::vector<HREGNOTIFY> handles;
};

const WCHAR BATTERY[] = TEXT("System\\State\\Battery");

TEST_F(NotifyTest, EveryChangeOfTheWatchedValueAndNothingElse) {
    Watch(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 8);  // key and value do not exist yet
    // The rows build on each other in one registry and must stay in this order: the second writes
    // the same 81 << 16 as the first and so is no change, and the last finds nothing left over
    // from the deletion.
    struct Row {
        const char* what;
        std::function<void()> action;
        std::vector<LPARAM> expected;
    } rows[] = {
        {"added", [] { SetNumber(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 81u << 16); }, {8}},
        {"written with the same data", [] { SetNumber(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 81u << 16); }, {}},
        {"another value of the key", [] { SetNumber(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Backup"), 1); }, {}},
        {"another hive", [] { SetNumber(HKEY_CURRENT_USER, BATTERY, TEXT("Main"), 5); }, {}},
        {"changed, name in other case", [] { SetNumber(HKEY_LOCAL_MACHINE, TEXT("SYSTEM\\state\\battery"), TEXT("MAIN"), 50u << 16); }, {8}},
        {"changed type", [] { SetText(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), u"50"); }, {8}},
        {"deleted", [] { DeleteValue(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main")); }, {8}},
        {"nothing", [] {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.action();
        EXPECT_EQ(row.expected, Arrived());
    }
}

TEST_F(NotifyTest, EachRegistrationPostsItsOwnDataUntilClosed) {
    // Registered first, so this handle is the first element of handles, which the erase below
    // relies on.
    HREGNOTIFY wifi = Watch(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Hardware"), TEXT("WiFi"), 64);
    Watch(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Connections"), TEXT("Count"), 65);
    Watch(HKEY_CURRENT_USER, TEXT("ControlPanel\\Notifications\\ShellOverrides"), TEXT("Mode"), 32);

    SetNumber(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Hardware"), TEXT("WiFi"), 2);
    SetNumber(HKEY_CURRENT_USER, TEXT("ControlPanel\\Notifications\\ShellOverrides"), TEXT("Mode"), 1);
    std::vector<LPARAM> both = Arrived();
    // Sorted because the test does not fix the order in which the two hives report. 65 is absent,
    // as its value has not been written yet.
    std::sort(both.begin(), both.end());
    EXPECT_EQ((std::vector<LPARAM>{32, 64}), both);

    EXPECT_EQ(S_OK, RegistryCloseNotification(wifi));
    // A handle can be closed once; the second call is refused. It is then dropped from handles so
    // that TearDown does not close it again.
    EXPECT_EQ(E_INVALIDARG, RegistryCloseNotification(wifi));
    handles.erase(handles.begin());
    SetNumber(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Hardware"), TEXT("WiFi"), 0);
    SetNumber(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Connections"), TEXT("Count"), 1);
    // Both values changed, but the closed registration for 64 stays silent.
    EXPECT_EQ((std::vector<LPARAM>{65}), Arrived());
}

// Another writer replaces the hive file by rename, as every save does.
TEST_F(NotifyTest, AHiveReplacedByAnotherWriterNotifies) {
    Watch(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Signal Strength Raw"), 1);
    std::string folder = HostHiveFolder();
    // The folder may not exist yet, as this test has made no registry write. The result is ignored
    // because an existing folder is fine too.
    mkdir(folder.c_str(), 0700);
    std::string hive = folder + "/" + HostHiveFileName(HKEY_LOCAL_MACHINE);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the rename.
    std::ofstream(hive + ".other") << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\System\\State\\Phone]\n"
                                      "\"Signal Strength Raw\"=dword:0000003c\n";
    ASSERT_EQ(0, rename((hive + ".other").c_str(), hive.c_str()));
    EXPECT_EQ((std::vector<LPARAM>{1}), Arrived());

    // Written in place by a person's editor.
    std::ofstream(hive) << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\System\\State\\Phone]\n"
                           "\"Signal Strength Raw\"=dword:00000014\n";
    // The data went from 0x3c to 0x14, so one more post is due, and no more than one for the whole
    // rewrite.
    EXPECT_EQ((std::vector<LPARAM>{1}), Arrived());
}

TEST_F(NotifyTest, AConditionLimitsWhichChangesPost) {
    // Only the high 16 bits are compared, and they must exceed 50. For 60 the value is 0x003C1234,
    // masked to 0x003C0000, which is above 0x00320000 and posts.
    NOTIFICATIONCONDITION condition{};
    condition.ctComparisonType = REG_CT_GREATER;
    condition.dwMask = 0xFFFF0000;
    condition.TargetValue.dw = 50u << 16;
    Watch(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), 8, &condition);
    struct Row {
        DWORD percent;
        size_t posts;
    } rows[] = {{10, 0}, {60, 1}, {70, 1}, {70, 0}, {40, 0}, {51, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.percent);
        SetNumber(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), (row.percent << 16) | 0x1234);
        EXPECT_EQ(row.posts, Arrived().size());
    }
}

TEST_F(NotifyTest, RegistrationNeedsAWindowAndAHandleSlot) {
    // Starts non-null, so the check below proves that the refused call itself reset it.
    HREGNOTIFY h = reinterpret_cast<HREGNOTIFY>(1);
    EXPECT_EQ(E_INVALIDARG, RegistryNotifyWindow(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), nullptr, WM_WATCHED, 0, nullptr, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(E_INVALIDARG, RegistryNotifyWindow(HKEY_LOCAL_MACHINE, BATTERY, TEXT("Main"), window, WM_WATCHED, 0, nullptr, nullptr));
    // This root is refused even with a valid window and handle slot.
    EXPECT_EQ(E_INVALIDARG, RegistryNotifyWindow(HKEY_CLASSES_ROOT, BATTERY, TEXT("Main"), window, WM_WATCHED, 0, nullptr, &h));
}

TEST(RegistryGet, ReadsNumbersAndBoundedTexts) {
    TempDevice device;
    SetNumber(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Signal Strength Raw"), 60);
    SetText(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Current Operator Name"), u"Morvane Mobile");

    // 7 is a marker that no stored value has, so an unwanted write shows.
    DWORD number = 7;
    EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Signal Strength Raw"), &number));
    EXPECT_EQ(60u, number);
    number = 7;
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Missing"), &number)));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, TEXT("System\\Nowhere"), TEXT("Missing"), &number)));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Current Operator Name"), &number)));
    EXPECT_EQ(7u, number);  // a failed read leaves the caller's value alone

    // The capacity counts characters including the terminator. "Morvane Mobile" has 14, so 15 is
    // the smallest capacity that holds it all; with 14 the text is cut to 13 characters and the
    // call still succeeds. Zero is refused and the buffer stays as it was.
    struct Row {
        UINT capacity;
        HRESULT result;
        const char16_t* text;
    } rows[] = {{50, S_OK, u"Morvane Mobile"}, {15, S_OK, u"Morvane Mobile"}, {14, S_OK, u"Morvane Mobil"},
                {1, S_OK, u""}, {0, E_INVALIDARG, u"unchanged"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.capacity);
        WCHAR buffer[50] = TEXT("unchanged");
        EXPECT_EQ(row.result, RegistryGetString(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Current Operator Name"),
                                                buffer, row.capacity));
        EXPECT_EQ(std::u16string(row.text), std::u16string(buffer));
    }
    // A missing value and a value of another type both fail without touching the buffer.
    WCHAR buffer[50] = TEXT("unchanged");
    EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Missing"), buffer, 50)));
    EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Phone"), TEXT("Signal Strength Raw"), buffer, 50)));
    EXPECT_EQ(u"unchanged", std::u16string(buffer));
}

}  // namespace
