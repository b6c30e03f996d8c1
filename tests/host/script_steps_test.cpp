// The scripted run's step machine that both builds share: a sleep moves the virtual clock with real
// time through every due timer, a script without quit quits all the same, and the failures name the
// script as both builds print it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/script_steps.h"
#include "platform/host/internal/script.h"
#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_device.h"

namespace {

// ---- through the host's message loop ------------------------------------------------------------

struct Seen {
    UINT message;
    DWORD tick;
};

// SleepyProc appends here and the test reads it after the loop. It is cleared for each row before
// the window is made, so one row's messages cannot count for the next.
std::vector<Seen> seen;

LRESULT CALLBACK SleepyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The tick is read while the message is being handled, so it is the virtual time the program
    // itself would see at that moment.
    if (message == WM_TIMER || message == WM_CLOSE) seen.push_back(Seen{message, GetTickCount()});
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    // WM_CLOSE is recorded above but not answered. DefWindowProcW destroys the window for it, and
    // the WM_DESTROY that follows posts the quit that ends the test's loop.
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(ScriptSteps, ASleepPassesEveryDueTimerAndTheEndQuits) {
    struct Case {
        const char* script;
        std::vector<Seen> expected;
    };
    // Ticks count from 1000 and the timer's period is 10. Row one passes 1010, 1020 and 1030, and
    // the timer due exactly where the sleep ends still comes before the close. Row two ends at
    // 1000 + 5 + 12 = 1017 after a single timer. Row three mixes both kinds of step, 3 + 4 + 3 =
    // 10, so its timer and its close share tick 1010. Only row three has a quit, yet each row
    // expects exactly one WM_CLOSE.
    const Case cases[] = {
        {"sleep 30\n", {{WM_TIMER, 1010}, {WM_TIMER, 1020}, {WM_TIMER, 1030}, {WM_CLOSE, 1030}}},
        {"wait 5\nsleep 12\n", {{WM_TIMER, 1010}, {WM_CLOSE, 1017}}},
        {"sleep 3\nwait 4\nsleep 3\nquit\n", {{WM_TIMER, 1010}, {WM_CLOSE, 1010}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.script);
        TempDevice device;
        HostStartTest(device.root());
        seen.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = SleepyProc;
        wc.lpszClassName = TEXT("Sleepy");
        RegisterClassW(&wc);
        HWND window = CreateWindowExW(0, TEXT("Sleepy"), TEXT("Sleepy"), WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        // The timer's first period and the script's first step must both start at tick 1000 for
        // the table's sums to hold, so nothing between here and the loop may move the clock.
        SetTimer(window, 1, 10, nullptr);
        std::string path = device.parent() + "/script.txt";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // HostLoadScript reads it.
        std::ofstream(path) << row.script;
        std::string error;
        ASSERT_TRUE(HostLoadScript(path, &error)) << error;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
        // Reset before the checks: a failing ASSERT below leaves the test at once, and the
        // finished script would stay loaded for whichever test runs next.
        HostResetScript();
        ASSERT_EQ(seen.size(), row.expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].message, row.expected[i].message);
            EXPECT_EQ(seen[i].tick, row.expected[i].tick);
        }
    }
}

// ---- over calls of the test's own -----------------------------------------------------------------

// A build whose real clock and capture the test sets, and which remembers what it was asked.
struct FakeBuild {
    // Real time in milliseconds. Nothing in FAKE_CALLS changes it, so it passes only when a test
    // adds to it.
    int64_t now = 5000;
    // Milliseconds until the next due timer. At -1 there is none, and only the step's own end
    // limits the idle timeout.
    long timer = -1;
    // The sum of all moves of the virtual clock, so a test can compare it with a sleep's length
    // however many calls the move was split into.
    uint32_t advanced = 0;
    bool captureWorks = true;
    int closes = 0;
    std::vector<std::string> failures;
};

// Global because the lambdas in FAKE_CALLS capture nothing. Each test that uses it assigns a fresh
// FakeBuild first, which also puts the clock back to 5000.
FakeBuild fake;

// Filled by position, so the entries must keep the order of ScriptCalls' members. The two empty
// ones swallow input, since these tests look only at time, captures, closes and failures.
const ScriptCalls FAKE_CALLS = {
    [] { return fake.now; },
    [] { return fake.timer; },
    [](uint32_t ms) { fake.advanced += ms; },
    [](ScriptVerb, int, int) {},
    [](unsigned, bool) {},
    [](const std::string&) { return fake.captureWorks; },
    [] { ++fake.closes; },
    [](const std::string& message) { fake.failures.push_back(message); },
};

ScriptSteps Parse(const std::vector<std::string>& lines) {
    ScriptSteps run;
    run.path = "runs/first.txt";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string error;
        // Lines are numbered from one and comment lines count too, which is what the failure texts
        // show. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(ParseScriptLine(lines[i], static_cast<int>(i + 1), 240, 320, &run.steps, &error)) << error;
    }
    return run;
}

// Runs the idle work until it has nothing to do.
void RunUntilIdle(ScriptSteps* run) {
    // Ends at the first call that reports nothing done. The bound of 100 keeps a step machine that
    // claims work forever from hanging the test; the checks after it fail instead.
    for (int i = 0; i < 100 && RunScriptIdleWork(run, FAKE_CALLS); ++i) {
    }
}

TEST(ScriptSteps, QuitGivesTheProgramTenSecondsThenFails) {
    struct Case {
        std::vector<std::string> lines;
    };
    // An explicit quit, a script that ends without one and a script with no steps must all behave
    // alike: one close, then the same wait for the program to end.
    const Case cases[] = {{{"quit"}}, {{"tap 1 1"}}, {{}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.lines.empty() ? "(empty)" : row.lines[0]);
        fake = FakeBuild{};
        ScriptSteps run = Parse(row.lines);
        RunUntilIdle(&run);
        EXPECT_EQ(fake.closes, 1);
        // The timeout is the time left plus one: 10000 gives 10001 here, as a sleep of 40 gives 41
        // and a timer due in 7 gives 8 further down.
        EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), 10001);
        fake.now += 9999;
        RunUntilIdle(&run);
        EXPECT_TRUE(fake.failures.empty());
        // The limit is reached exactly: at 5000 + 9999 nothing is reported, at 5000 + 10000 the
        // failure is.
        fake.now += 1;
        RunScriptIdleWork(&run, FAKE_CALLS);
        ASSERT_EQ(fake.failures.size(), 1u);
        EXPECT_EQ(fake.failures[0], "runs/first.txt: the program did not end after quit");
        EXPECT_EQ(fake.closes, 1);
    }
}

TEST(ScriptSteps, ACaptureThatCannotBeWrittenNamesItsLine) {
    fake = FakeBuild{};
    fake.captureWorks = false;
    ScriptSteps run = Parse({"# first a comment", "capture out/screen.png", "quit"});
    RunScriptIdleWork(&run, FAKE_CALLS);
    ASSERT_EQ(fake.failures.size(), 1u);
    EXPECT_EQ(fake.failures[0], "runs/first.txt:2: cannot write out/screen.png");
}

TEST(ScriptSteps, TheVirtualClockFollowsASleepToItsEndAndNoFurther) {
    fake = FakeBuild{};
    ScriptSteps run = Parse({"sleep 40", "quit"});
    RunUntilIdle(&run);
    EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), 41);
    // The nearer of the two wins: 40 ms of sleep are left, but a timer is due in 7.
    fake.timer = 7;
    EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), 8);
    fake.timer = -1;
    // 15 ms of real time move the virtual clock by the same 15, which leaves 25 of the sleep and a
    // timeout of 26.
    fake.now += 15;
    RunUntilIdle(&run);
    EXPECT_EQ(fake.advanced, 15u);
    EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), 26);
    EXPECT_EQ(fake.closes, 0);
    // Far more real time passes than the 25 ms left. The virtual clock gets only those 25, for 40
    // in total and not 115, and the quit follows in the same idle work.
    fake.now += 100;
    RunUntilIdle(&run);
    EXPECT_EQ(fake.advanced, 40u);
    EXPECT_EQ(fake.closes, 1);
}

// ---- until: the build's own windows and registry, the test's clock --------------------------------

void SetTestValue(const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Test"), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
void SetCount(DWORD count) { SetTestValue(TEXT("Count"), REG_DWORD, &count, sizeof count); }
void SetOperator(const WCHAR* text) {
    // The registry takes a size in bytes with the terminator included: "Nord" is (4 + 1) units
    // times the size of WCHAR.
    SetTestValue(TEXT("Operator Name"), REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
}

HWND awaited = nullptr;
// The class is "Awaited one" but the title only "Awaited", so the rows can match by class name
// alone. The window is never made visible; that it exists is enough for the condition.
void ShowAwaited() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = TEXT("Awaited one");
    RegisterClassW(&wc);
    awaited = CreateWindowExW(0, TEXT("Awaited one"), TEXT("Awaited"), WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

TEST(ScriptSteps, UntilWaitsWithTheClockStillForItsConditionThenGoesOn) {
    struct Case {
        const char* line;
        // before sets the state the step finds when it starts, near makes a change that must not
        // be enough, and bringAbout makes the one that must.
        std::function<void()> before, near, bringAbout;
    };
    // In the third row 30 << 16 equals 0x1E0000, and the near miss differs from it in the lowest
    // bit only. In the fourth, "Nord" is just the beginning of the text waited for. In the last,
    // writing 5 over 5 is no change, while 6 is.
    const Case cases[] = {
        {"until 300 window \"Awaited one\"", [] {}, [] {}, ShowAwaited},
        {"until 300 no window \"Awaited one\"", ShowAwaited, [] {}, [] { DestroyWindow(awaited); }},
        {"until 300 value HKCU\\Software\\Test Count 0x1E0000", [] { SetCount(7); }, [] { SetCount(0x1E0001); },
         [] { SetCount(30 << 16); }},
        {"until 300 value HKCU\\Software\\Test \"Operator Name\" \"Nord net\"", [] {},
         [] { SetOperator(TEXT("Nord")); }, [] { SetOperator(TEXT("Nord net")); }},
        // Without data: any change from the value the step found, its first appearance too.
        {"until 300 value HKCU\\Software\\Test Count", [] {}, [] {}, [] { SetCount(0); }},
        {"until 300 value HKCU\\Software\\Test Count", [] { SetCount(5); }, [] { SetCount(5); },
         [] { SetCount(6); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        TempDevice device;
        HostStartTest(device.root());
        fake = FakeBuild{};
        row.before();
        ScriptSteps run = Parse({row.line, "quit"});
        RunUntilIdle(&run);
        // No window or registry change wakes the step machine, so while it waits it asks to be
        // called again after each poll interval, plus the usual one.
        EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), SCRIPT_UNTIL_POLL_MS + 1);
        row.near();
        // One millisecond short of the limit, so the step may neither go on nor fail yet.
        fake.now += 299;
        RunUntilIdle(&run);
        EXPECT_EQ(fake.closes, 0) << "went on before its condition held";
        row.bringAbout();
        RunUntilIdle(&run);
        EXPECT_EQ(fake.closes, 1);
        // Unlike a sleep, the 299 ms of real time waited here leave the virtual clock where it
        // was.
        EXPECT_EQ(fake.advanced, 0u);
        EXPECT_TRUE(fake.failures.empty());
    }
}

TEST(ScriptSteps, UntilFailsAtItsLimitNamingItsLine) {
    TempDevice device;
    HostStartTest(device.root());
    fake = FakeBuild{};
    // The wait moves only the virtual clock and takes no real time, so the until starts at 5000
    // and its limit falls at 5250.
    ScriptSteps run = Parse({"wait 10", "until 250 window Nobody", "quit"});
    RunUntilIdle(&run);
    fake.now += 249;
    // With 1 ms left the limit is nearer than the next poll, so the timeout is 1 + 1 and not the
    // poll interval.
    EXPECT_EQ(ScriptIdleTimeout(run, FAKE_CALLS), 2);
    RunUntilIdle(&run);
    EXPECT_TRUE(fake.failures.empty());
    fake.now += 1;
    RunScriptIdleWork(&run, FAKE_CALLS);
    ASSERT_EQ(fake.failures.size(), 1u);
    EXPECT_EQ(fake.failures[0], "runs/first.txt:2: until: not so after 250 ms");
}

}  // namespace
