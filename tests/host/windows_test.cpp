// The windowing module driven as a program drives it: a window procedure that records what reaches
// it, the queue pumped with the virtual clock and the headless presenter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/host/internal/clock.h"
#include "platform/host/internal/loop.h"
#include "platform/host/internal/surface.h"
#include "platform/host/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_device.h"

namespace {

// One message as the window procedure saw it. The tick is taken on arrival, which lets the timer
// test check when a message came as well as in which order.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick;
};

// A global because a window procedure is a plain function with no place for a test's own state. It
// outlives each test, so SetUp clears it along with the settings below.
std::vector<Received> received;
// What the recording window does besides recording, set per test.
UINT postOnMessage = 0;
// Posted each time the message named in postOnMessage arrives; a zero there turns this off.
UINT postedInHandler = 0;
// When false, WM_PAINT goes on to DefWindowProcW, as in a program that does not handle it.
bool paintWithBeginPaint = true;
// As the settings program does: a window that ends itself when it loses activation or is minimized.
bool destroyOnDeactivate = false;
bool destroyOnMinimize = false;
RECT lastPaintRect{};
// Red is in the high byte here, as in the surface's pixels: 0xFF0000 is red and 0x0000FF is blue.
uint32_t paintColor = 0x0000FF;

// Above WM_USER, so these cannot be mistaken for messages the system sends by itself.
const UINT WM_TEST_A = WM_USER + 1;
const UINT WM_TEST_B = WM_USER + 2;
const UINT WM_TEST_C = WM_USER + 3;

// Records before it acts, so a message is on the list even when handling it ends the window.
// DestroyWindow and other calls made here can enter this procedure again, so no reference into
// received may be held across them.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(Received{window, message, wParam, lParam, GetTickCount()});
    if (postOnMessage && message == postOnMessage) PostMessageW(window, postedInHandler, 0, 0);
    if ((destroyOnDeactivate && message == WM_ACTIVATE && wParam == WA_INACTIVE) ||
        (destroyOnMinimize && message == WM_SIZE && wParam == SIZE_MINIMIZED)) {
        // The window no longer exists after this, so the message must not go on to the default
        // procedure.
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_PAINT && paintWithBeginPaint) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        lastPaintRect = paint.rcPaint;
        // Straight into the surface, so that this test needs nothing of gdi but the surface.
        HostSurface* surface = HostSurfaceOfDC(paint.hdc);
        for (LONG y = paint.rcPaint.top; y < paint.rcPaint.bottom; ++y) {
            // The pitch counts pixels, not bytes, as it is used directly in the index. The right
            // and bottom edges of the rectangle are not painted.
            for (LONG x = paint.rcPaint.left; x < paint.rcPaint.right; ++x) surface->pixels[y * surface->pitch + x] = paintColor;
        }
        EndPaint(window, &paint);
        return 0;
    }
    // An answer the default would not give, so the test with a second thread can tell that it came
    // from here.
    if (message == WM_TEST_C && wParam == 42) return 4242;
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
protected:
    // Starts the host afresh and resets the settings a previous test may have changed. The class
    // is registered afterwards, since each window made by the helpers needs it.
    void SetUp() override {
        HostStartTest(device.root());
        received.clear();
        postOnMessage = postedInHandler = 0;
        paintWithBeginPaint = true;
        paintColor = 0x0000FF;
        destroyOnDeactivate = destroyOnMinimize = false;
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = TEXT("Recording");
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        ASSERT_NE(RegisterClassW(&wc), 0);
    }

    // Creates a window without showing it, so a test can watch the first showing and activation
    // itself. The defaults leave place and size to the host, which gives it the work area.
    HWND MakeWindow(int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int w = CW_USEDEFAULT, int h = CW_USEDEFAULT) {
        HWND window = CreateWindowExW(0, TEXT("Recording"), TEXT("Recording"), WS_SYSMENU, x, y, w, h, nullptr,
                                      nullptr, nullptr, nullptr);
        EXPECT_TRUE(IsWindow(window));
        return window;
    }

    // A shown window with everything of its start-up handled and forgotten.
    HWND ShownWindow(int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int w = CW_USEDEFAULT, int h = CW_USEDEFAULT) {
        HWND window = MakeWindow(x, y, w, h);
        ShowWindow(window, SW_SHOW);
        HostPumpMessages();
        // Forgets creation, showing, activation and the first paint, so a test's list begins with
        // what the test itself causes.
        received.clear();
        return window;
    }

    // The recorded message numbers in order of arrival, for one window or, with no argument, for
    // them all.
    std::vector<UINT> Messages(HWND only = nullptr) const {
        std::vector<UINT> messages;
        for (const auto& r : received) {
            if (!only || r.window == only) messages.push_back(r.message);
        }
        return messages;
    }

    TempDevice device;
};

// Posted messages come first, in their own order, then input, then painting, and timers last.
// "TVIQP" is queued nearly backwards and still yields B, A, stylus, paint, timer. In "PQ" A's
// handler posts C while B is already waiting, so C comes after B but, in "IPQ", still before the
// stylus.
TEST_F(WindowsTest, QueueKeepsTheOrderOfThePlatform) {
    // Each letter queues one thing, in the order written; the queue then runs to the end.
    // P/Q: post A/B (A's handler posts C when 'h' is given), I: stylus down, V: invalidate,
    // T: a timer that is due.
    struct Case {
        const char* queued;
        bool handlerPostsC;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"IP", false, {WM_TEST_A, WM_LBUTTONDOWN}},
        {"VI", false, {WM_LBUTTONDOWN, WM_PAINT}},
        {"TV", false, {WM_PAINT, WM_TIMER}},
        {"TVIQP", false, {WM_TEST_B, WM_TEST_A, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}},
        {"PQ", true, {WM_TEST_A, WM_TEST_B, WM_TEST_C}},
        {"IPQ", true, {WM_TEST_A, WM_TEST_B, WM_TEST_C, WM_LBUTTONDOWN}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.queued);
        HWND window = ShownWindow();
        postOnMessage = row.handlerPostsC ? WM_TEST_A : 0;
        postedInHandler = WM_TEST_C;
        for (const char* c = row.queued; *c; ++c) {
            switch (*c) {
            case 'P': PostMessageW(window, WM_TEST_A, 0, 0); break;
            case 'Q': PostMessageW(window, WM_TEST_B, 0, 0); break;
            case 'I': HostStylusDown(100, 100); break;
            case 'V': InvalidateRect(window, nullptr, FALSE); break;
            case 'T':
                SetTimer(window, 7, 10, nullptr);
                HostAdvanceClock(10);  // due at once, yet it waits for everything else
                break;
            }
        }
        // Drops what arrived while the row was being queued, so that the list shows the loop below
        // and nothing else.
        received.clear();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Lifts the stylus and stops the timer, so that neither reaches into the next row.
        HostStylusUp(100, 100);
        KillTimer(window, 7);
        std::vector<UINT> got = Messages();
        // Only the first delivery of each kind matters here; the stylus release is ours.
        got.erase(std::remove(got.begin(), got.end(), static_cast<UINT>(WM_LBUTTONUP)), got.end());
        // A list that is too long is cut to the expected length. The minimum keeps a short one
        // short, where resize alone would pad it with zeros.
        got.resize(std::min(got.size(), row.expected.size()));
        EXPECT_EQ(got, row.expected);
        DestroyWindow(window);
        // Empties the queue before the next row makes its window.
        HostPumpMessages();
    }
}

TEST_F(WindowsTest, TimersFireInTimeOrderOnTheVirtualClock) {
    HWND window = ShownWindow();
    SetTimer(window, 30, 30, nullptr);
    SetTimer(window, 20, 20, nullptr);
    // The clock stands at 1000 when the timers are set, so the one of 20 ms is due at 1020, 1040
    // and 1060 and the one of 30 ms at 1030 and 1060. The tie at 1060 goes to timer 30, which was
    // set first.
    HostAdvance(70);
    std::vector<std::pair<WPARAM, DWORD>> fired;
    for (const auto& r : received) {
        if (r.message == WM_TIMER) fired.emplace_back(r.wParam, r.tick);
    }
    std::vector<std::pair<WPARAM, DWORD>> expected = {{20, 1020}, {30, 1030}, {20, 1040}, {30, 1060}, {20, 1060}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(GetTickCount(), 1070u);

    // Setting a timer again restarts its period; a killed one stays silent.
    received.clear();
    // Set again at 1070, so it is next due at 1090. The old rhythm would have fired at 1080,
    // within the 19 ms that must stay silent.
    SetTimer(window, 20, 20, nullptr);
    KillTimer(window, 30);
    HostAdvance(19);
    EXPECT_TRUE(Messages().empty());
    HostAdvance(1);
    ASSERT_EQ(Messages(), std::vector<UINT>{WM_TIMER});
    EXPECT_EQ(received[0].tick, 1090u);
}

// Two separate invalid rectangles lead to one paint over the smallest box around both:
// {10,10,20,20} and {50,40,60,45} give {10,10,60,45}.
TEST_F(WindowsTest, PaintWaitsUntilTheQueueIsIdleAndCoversTheInvalidBox) {
    HWND window = ShownWindow(0, 26, 240, 268);
    paintColor = 0xFF0000;
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 45};
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    PostMessageW(window, WM_TEST_A, 0, 0);
    HostPumpMessages();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_TEST_A, WM_PAINT}));
    RECT box{10, 10, 60, 45};
    EXPECT_TRUE(EqualRect(&lastPaintRect, &box));
    // The paint went to the window's surface and shows at its place on the screen.
    EXPECT_EQ(HostScreenPixel(10, 26 + 10), 0xFF0000u);
    // The last pixel inside the box, as right 60 and bottom 45 are not part of it. The window
    // begins at row 26 of the screen, which is added to the client row.
    EXPECT_EQ(HostScreenPixel(59, 26 + 44), 0xFF0000u);
    // One column left of the box, where the blue of the first paint must remain.
    EXPECT_EQ(HostScreenPixel(9, 26 + 10), 0x0000FFu);

    // BeginPaint validated it: nothing more to paint.
    received.clear();
    HostPumpMessages();
    EXPECT_TRUE(Messages().empty());

    // UpdateWindow paints at once, before anything queued.
    PostMessageW(window, WM_TEST_A, 0, 0);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    // The posted message is still waiting: the paint went straight to the procedure and not
    // through the queue.
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
    RECT client{0, 0, 240, 268};
    EXPECT_TRUE(EqualRect(&lastPaintRect, &client));
    // With nothing invalid a second call sends nothing.
    UpdateWindow(window);
    EXPECT_EQ(Messages().size(), 1u);
}

// If the default left the area invalid, WM_PAINT would be due again each time the queue ran empty.
// A single one shows that it does not.
TEST_F(WindowsTest, AWindowThatDoesNotPaintIsValidatedByTheDefault) {
    paintWithBeginPaint = false;
    HWND window = ShownWindow();
    InvalidateRect(window, nullptr, FALSE);
    HostPumpMessages();
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
}

// The default handling of WM_CLOSE destroys the window, which then gets WM_DESTROY. Its 10 ms
// timer ends with it, so 100 ms more bring nothing, and posting to the old handle or destroying it
// again fails.
TEST_F(WindowsTest, CloseDestroysTheWindow) {
    HWND window = ShownWindow();
    SetTimer(window, 1, 10, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    HostPumpMessages();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageW(window, WM_TEST_A, 0, 0));
    received.clear();
    HostAdvance(100);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(WindowsTest, MoveWindowResizesAndReportsTheClientSize) {
    HWND window = ShownWindow();
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The screen of 240 by 320 without the 26 rows of the bar at either end. A window with default
    // placement fills this area.
    RECT expectedWork{0, 26, 240, 294};
    EXPECT_TRUE(EqualRect(&work, &expectedWork));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(EqualRect(&rect, &expectedWork));

    MoveWindow(window, 0, 0, 240, 320, TRUE);
    // WM_SIZE is already here although nothing has been pumped: it is sent during the call. It
    // carries the width in the low word and the height in the high word.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(received[0].lParam), 240);
    EXPECT_EQ(HIWORD(received[0].lParam), 320);
    GetClientRect(window, &rect);
    RECT full{0, 0, 240, 320};
    EXPECT_TRUE(EqualRect(&rect, &full));
    // With repaint the whole new client area is painted.
    HostPumpMessages();
    EXPECT_TRUE(EqualRect(&lastPaintRect, &full));

    received.clear();
    MoveWindow(window, 0, 0, 200, 100, FALSE);
    HostPumpMessages();
    // Made smaller without repaint, the window hears of its new size but is not asked to paint.
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_SIZE});
}

TEST_F(WindowsTest, ActivationFollowsShowingMinimizingAndSwitching) {
    HWND first = MakeWindow();
    received.clear();
    ShowWindow(first, SW_SHOW);
    ASSERT_EQ(Messages(first).size(), 2u);  // WM_SHOWWINDOW, WM_ACTIVATE
    EXPECT_EQ(received[1].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(received[1].wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(GetForegroundWindow(), first);

    // Showing it again while active changes nothing.
    received.clear();
    ShowWindow(first, SW_SHOWNORMAL);
    EXPECT_TRUE(Messages().empty());

    // Another window of the same program: the first is told which one took over.
    HWND second = MakeWindow();
    received.clear();
    ShowWindow(second, SW_SHOW);
    std::vector<Received> activations;
    for (const auto& r : received) {
        if (r.message == WM_ACTIVATE) activations.push_back(r);
    }
    ASSERT_EQ(activations.size(), 2u);
    // The old window is told first, and its lParam names the window that takes over. The new one
    // hears of its activation afterwards.
    EXPECT_EQ(activations[0].window, first);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(WA_INACTIVE));
    EXPECT_EQ(activations[0].lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(activations[1].window, second);
    EXPECT_EQ(activations[1].wParam, static_cast<WPARAM>(WA_ACTIVE));

    // Minimizing goes to another program: WM_SIZE minimized, then WA_INACTIVE with no window.
    received.clear();
    ShowWindow(second, SW_MINIMIZE);
    ASSERT_EQ(Messages(second), (std::vector<UINT>{WM_SIZE, WM_ACTIVATE}));
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_EQ(received[1].wParam, static_cast<WPARAM>(WA_INACTIVE));
    EXPECT_EQ(received[1].lParam, 0);
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    // Coming back restores it and activates it.
    received.clear();
    // Pocket PC programs set the low bit of the handle when they bring a running instance to the
    // front. The host has to find the same window in spite of it.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(second) | 1));
    EXPECT_EQ(GetForegroundWindow(), second);
    std::vector<UINT> expected = {WM_SIZE, WM_ACTIVATE};
    EXPECT_EQ(Messages(second), expected);
}

// The window is destroyed inside the very ShowWindow call that is still working on it, so the host
// may not rely on it once a message has been sent. The single WM_DESTROY shows that the end is not
// run twice, even if the window is deactivated on its way out.
TEST_F(WindowsTest, AWindowMayEndItselfWhileItIsDeactivatedOrMinimized) {
    struct Case {
        const char* name;
        bool onDeactivate, onMinimize;
        int command;
    };
    const Case cases[] = {
        {"deactivated by minimizing", true, false, SW_MINIMIZE},
        {"minimized", false, true, SW_MINIMIZE},
        {"hidden", true, false, SW_HIDE},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        HWND window = ShownWindow();
        destroyOnDeactivate = row.onDeactivate;
        destroyOnMinimize = row.onMinimize;
        ShowWindow(window, row.command);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(GetForegroundWindow(), nullptr);
        std::vector<UINT> messages = Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), static_cast<UINT>(WM_DESTROY)), 1);
        // Both are switched off before the next window is shown, so that it starts as an ordinary
        // one.
        destroyOnDeactivate = destroyOnMinimize = false;
        received.clear();
    }
    // Switching to another window of the program ends the first; the second stays active.
    HWND first = ShownWindow();
    // Set after the first window is up. Making the second does not activate it, so the first ends
    // in the middle of the switch in ShowWindow.
    destroyOnDeactivate = true;
    HWND second = MakeWindow();
    ShowWindow(second, SW_SHOW);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetForegroundWindow(), second);
}

// Coordinates are relative to the window's corner at (20, 40): (30, 50) becomes (10, 10), and (35,
// 250) becomes (15, 210), beyond the height of 200, because a pressed stylus stays with the window
// it went down on.
TEST_F(WindowsTest, StylusReachesTheWindowUnderItInClientCoordinates) {
    HWND window = ShownWindow(20, 40, 200, 200);
    HostStylusMove(50, 60);  // no hovering
    HostStylusDown(30, 50);
    HostStylusMove(35, 250);  // still pressed: follows outside the window
    HostStylusUp(36, 41);
    HostStylusDown(5, 5);  // on the task bar: the host's, not the window's
    HostStylusUp(5, 5);
    HostPumpMessages();
    struct Expected {
        UINT message;
        WPARAM wParam;
        int x, y;
    };
    const Expected expected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 10, 10},
        {WM_MOUSEMOVE, MK_LBUTTON, 15, 210},
        {WM_LBUTTONUP, 0, 16, 1},
    };
    // The exact count also proves that the hovering move and the tap on the task bar left no
    // message.
    ASSERT_EQ(received.size(), std::size(expected));
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].window, window);
        EXPECT_EQ(received[i].message, expected[i].message);
        EXPECT_EQ(received[i].wParam, expected[i].wParam);
        EXPECT_EQ(LOWORD(received[i].lParam), expected[i].x);
        EXPECT_EQ(HIWORD(received[i].lParam), expected[i].y);
    }
}

// Bit 30 of lParam says that the key was already down. It is clear for the first press and set for
// the one marked as a repeat. The second key is sent as VK_TTALK and must arrive with the code of
// VK_F3.
TEST_F(WindowsTest, KeysGoToTheActiveWindowWithTheRepeatBit) {
    HWND window = ShownWindow();
    HostKey(VK_DOWN);
    HostKey(VK_TTALK, true);
    HostPumpMessages();
    std::vector<Received> downs;
    for (const auto& r : received) {
        if (r.message == WM_KEYDOWN) downs.push_back(r);
    }
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].window, window);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_DOWN));
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>(VK_F3));
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);
}

TEST_F(WindowsTest, TheHostBarsShowUnlessHiddenAndShapeTheWorkArea) {
    // Covers the whole screen, so the bars and the window compete for the rows at both ends. Rows
    // 5 and 316 lie under a bar and row 160 lies between them.
    HWND window = ShownWindow(0, 0, 240, 320);
    paintColor = 0xFF0000;
    RECT all{0, 0, 240, 320};
    InvalidateRect(window, nullptr, FALSE);
    HostPumpMessages();
    // Red is the window; the bars lie over it while shown.
    EXPECT_NE(HostScreenPixel(120, 5), 0xFF0000u);
    EXPECT_NE(HostScreenPixel(120, 316), 0xFF0000u);
    EXPECT_EQ(HostScreenPixel(120, 160), 0xFF0000u);

    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&work, &all));
    // Nothing is pumped after the call, so the window's pixels must show as soon as the bars are
    // gone, without a new paint.
    EXPECT_EQ(HostScreenPixel(120, 5), 0xFF0000u);
    EXPECT_EQ(HostScreenPixel(120, 316), 0xFF0000u);

    SHFullScreen(window, SHFS_SHOWTASKBAR);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area is shortened at both ends again, although this call names just the task bar.
    RECT shown{0, 26, 240, 294};
    EXPECT_TRUE(EqualRect(&work, &shown));
}

// The shorter side decides: 240 gives 26 rows and 480 gives 52, whichever way the screen is
// turned. That is why 480 by 640 and 480 by 800 have bars of the same height.
TEST_F(WindowsTest, BarsScaleWithTheScreen) {
    struct Case {
        int width, height, barHeight;
    };
    const Case cases[] = {{240, 320, 26}, {320, 240, 26}, {480, 640, 52}, {480, 800, 52}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.width);
        // Starts the host again for each size, in place of the default screen from SetUp.
        HostStartTest(device.root(), row.width, row.height);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), row.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), row.height);
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT expected{0, row.barHeight, row.width, row.height - row.barHeight};
        EXPECT_TRUE(EqualRect(&work, &expected));
    }
}

TEST_F(WindowsTest, SendMessageFromAnotherThreadIsAnsweredOnTheWindowThread) {
    HWND window = ShownWindow();
    LRESULT answer = 0;
    std::thread::id handledOn;
    // SendMessageW blocks this thread until the window's own thread has answered. The main thread
    // must therefore pump before it joins, or both would wait for each other. The answer is read
    // after the join, when the sender has finished writing it.
    std::thread sender([&] { answer = SendMessageW(window, WM_TEST_C, 42, 0); });
    // The sender waits until the window thread takes the message from its queue.
    while (received.empty()) HostPumpMessages();
    sender.join();
    EXPECT_EQ(answer, 4242);
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_TEST_C});
}

// Another thread acts only once the window thread's loop found nothing and began to wait, so that
// what wakes it is the wake-up path, never a message that was there before it looked.
void OnceTheLoopWaits(uint64_t waitsBefore) {
    while (HostLoopWaits() == waitsBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(WindowsTest, AWaitingLoopWakesForAPostFromAnotherThread) {
    HWND window = ShownWindow();
    // Read before the thread starts. Read inside it, the count might already include the wait it
    // is meant to detect, and the thread would wait for another that may not come.
    uint64_t waits = HostLoopWaits();
    std::thread poster([window, waits] {
        OnceTheLoopWaits(waits);
        PostMessageW(window, WM_TEST_B, 5, 0);
    });
    MSG msg;
    // The message is taken but not dispatched, so the checks look at msg and not at the recorded
    // list.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TEST_B));
    EXPECT_EQ(msg.wParam, 5u);
}

// The callback's context. The host is given a plain pointer to it, so it must stay alive until the
// descriptor is no longer watched.
struct WatchedPipe {
    int fds[2];
    HWND window;
};

// Takes the byte out of the pipe, since a descriptor that stayed readable would call this again.
// The byte travels on in wParam, so the test can see that the callback ran and what it read.
void OnPipeReadable(int fd, void* context) {
    auto* pipe = static_cast<WatchedPipe*>(context);
    char byte = 0;
    ASSERT_EQ(read(fd, &byte, 1), 1);
    PostMessageW(pipe->window, WM_TEST_A, static_cast<WPARAM>(byte), 0);
}

TEST_F(WindowsTest, AWatchedDescriptorRunsItsCallbackOnTheWindowThread) {
    WatchedPipe watched{{-1, -1}, ShownWindow()};
    ASSERT_EQ(pipe(watched.fds), 0);
    HostWatchFd(watched.fds[0], OnPipeReadable, &watched);
    uint64_t waits = HostLoopWaits();
    std::thread writer([&watched, waits] {
        OnceTheLoopWaits(waits);
        char byte = 'x';
        ASSERT_EQ(write(watched.fds[1], &byte, 1), 1);
    });
    MSG msg;
    // The loop sleeps with no message due. The pipe wakes it, the callback posts, and the same
    // GetMessageW call returns that message.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    writer.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TEST_A));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('x'));
    // Stopped before the close, so the loop does not go on watching a closed descriptor or another
    // one that gets the same number.
    HostUnwatchFd(watched.fds[0]);
    close(watched.fds[0]);
    close(watched.fds[1]);
}

// The quit request is made first and still comes last: it waits until the posted messages are
// gone. GetMessageW then returns false, with the exit code in wParam.
TEST_F(WindowsTest, QuitComesAfterPostedMessages) {
    HWND window = ShownWindow();
    PostQuitMessage(3);
    PostMessageW(window, WM_TEST_A, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TEST_A));
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

// Rectangles that merely share the edge at x = 10 do not intersect, since right and bottom lie
// outside. An empty rectangle adds nothing to a union, so {0,0,0,0} does not pull the result
// towards the origin.
TEST_F(WindowsTest, RectangleHelpers) {
    struct Case {
        RECT a, b;
        bool intersects;
        RECT intersection, unionRect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}, {0, 0, 20, 10}},
        {{0, 0, 0, 0}, {2, 2, 4, 4}, false, {0, 0, 0, 0}, {2, 2, 4, 4}},
    };
    for (const auto& row : cases) {
        // Left unset on purpose of the check below: IntersectRect must write an empty rectangle
        // even when it returns false.
        RECT got;
        EXPECT_EQ(IntersectRect(&got, &row.a, &row.b) != 0, row.intersects);
        EXPECT_TRUE(EqualRect(&got, &row.intersection));
        UnionRect(&got, &row.a, &row.b);
        EXPECT_TRUE(EqualRect(&got, &row.unionRect));
    }
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
}

}  // namespace
