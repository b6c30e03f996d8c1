// Owner: windowing. What the other host modules use of the windowing module's records (windows,
// queues, the composed screen), and the tables through which the modules above it (presenters,
// script, ipc) join in: each registers its table at start, so the windowing module never calls up
// into them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "../api/types.h"
#include "../api/user.h"
#include "display.h"

// ---- hooks of the modules above -----------------------------------------------------------------

// Work for a message loop whose queue has nothing ready (script/), called on that loop's thread:
// run takes the next step (true when one ran); timeout is how long the loop may wait before it
// wants to go on, -1 when it has nothing to say.
struct HostIdleHooks {
    bool (*run)();
    long (*timeout)();
};
void HostSetIdleHooks(const HostIdleHooks* hooks);

// Windows of other processes (ipc/): a remote window has a local stand-in handle (HostNewHandle).
// Without hooks there are none: each call fails.
struct HostRemoteHooks {
    bool (*isWindow)(HWND window);
    bool (*post)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool (*send)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool (*foreground)(HWND window);
    HWND (*find)(LPCWSTR className, LPCWSTR windowName);
    // Our windows changed (created, destroyed): tell the others.
    void (*advertise)();
    // One of our windows came to the foreground.
    void (*announceForeground)();
};
void HostSetRemoteHooks(const HostRemoteHooks* hooks);

// How the composed screen reaches the user (presenters/): the chosen backend's table, set at start.
// Entries a backend has no use for stay empty: the windowing module then does nothing there (a
// wait polls the loop's own descriptors, a message box is only written to standard error).
// Without a table, and after a fall back, the windowing module presents nothing: headless.
enum class HostDisplayKind { None, Invisible, Real };  // none, one that shows nobody anything, real
struct HostPresenter {
    const char* name;  // as TARVEL_VIDEO names it
    // Opens the display at start (on a thread of the host's when one is named) and sizes the device
    // screen from it (askedWidth x askedHeight, 0 x 0 for auto) by HostChooseScreen; *why says what
    // is missing when there is no display. Required.
    HostDisplayKind (*openDisplay)(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why);
    // True on the thread whose message loop waits through the presenter (its display is open).
    bool (*active)();
    // Shows the screen when something changed.
    void (*present)();
    // Takes the events that arrived (input, focus, closing) without waiting.
    void (*pumpEvents)();
    // Waits for an event, a wake-up of the loop (HostLoopWakeFd) or one of its descriptors
    // (HostWatchedFdsOf), at most timeoutMs (-1: no limit). True when something came.
    bool (*wait)(long timeoutMs);
    void (*close)();
    void (*setCursor)(HCURSOR cursor);
    // Shows a message box; false when there is nothing to show it on.
    bool (*messageBox)(const std::string& caption, const std::string& text);
    // All our windows are hidden or minimized: the display steps aside too.
    void (*minimize)();
    // A window of ours comes forward: the display opens on first use and comes forward.
    void (*raise)();
    // Called on a thread of the host's that opened the display, as it ends.
    void (*leaveThread)();
};
// Once at start, before the display opens (presenters/ when it chooses one).
void HostSetPresenter(const HostPresenter* presenter);
// A presenter that finds no display hands over to none: the run goes on headless.
void HostPresenterFallBack();

// What a presenter uses of the windows.
// The user came back to the display: the window of ours that was active last comes forward again.
void HostRegainWindows();
// Whether any top-level window of ours is shown and not minimized.
bool HostAnyWindowShown();
// The title of the active window of ours (empty when none or untitled): the display window's.
std::u16string HostActiveWindowTitle();
// The cursor the program set last (SetCursor), null for the arrow.
HCURSOR HostCurrentCursor();
// Whether a message box of ours is up (it takes the focus from our display window).
bool HostInMessageBox();
// The eventfd that wakes this thread's message loop, and the descriptors its loop watches.
int HostLoopWakeFd();
std::vector<int> HostWatchedFdsOf(std::thread::id thread);
// The screen changed size under running programs (the user resized the window): windows that
// filled the screen or its work area fill the new one, each told with WM_SIZE.
void HostResizeScreen(int width, int height);

// ---- windows ------------------------------------------------------------------------------------

// A window of this process that is not being destroyed.
bool HostIsLocalWindow(HWND window);
// The top shown window of ours at a screen point, or null; its screen rectangle into *rect.
HWND HostWindowAt(int x, int y, RECT* rect);
// Whether a screen point falls on the host's own bars (they take their taps).
bool HostPointInBars(int x, int y);
// Where keys go: the window that was active last, else the active one.
HWND HostFocusWindow();
void HostActivate(HWND window, bool byOtherProcess);
// Another program came to the foreground: ours is active no more.
void HostDeactivateForOtherProgram();
// A peer asked for this window in front: restored, the display raised, activated.
void HostBringForward(HWND window);
// Queues an input message (stylus, keys) for the window's thread.
void HostPostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message sent from elsewhere, handled on the window's thread before anything posted and
// answered through reply. False when the window is none of ours.
bool HostQueueSentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> reply);
// Handles one message sent to this thread's windows; false when none waits.
bool HostDispatchSentMessage();
// A handle no window has, for a stand-in.
HWND HostNewHandle();

struct HostWindowName {
    HWND handle;
    std::u16string className;
    std::u16string title;
};
std::vector<HostWindowName> HostListWindows();
// WM_CLOSE posted to each of our windows (the user closed the display; a script's quit).
void HostCloseAllWindows();

// ---- the screen and the presenter ---------------------------------------------------------------

// The screen as the user sees it: the host bars and the visible windows, 0x00RRGGBB pixels of the
// display module's size.
const std::vector<uint32_t>& HostComposeScreen();
// Where a presenter finds the pixels of the area that changed: its top row at `pixels`, each next
// row `pitch` pixels further on.
struct HostScreenView {
    const uint32_t* pixels;
    size_t pitch;
};
// For a presenter: the area of the screen that changed since its last call, false when none did.
// Its pixels are those of the one window that alone shows there, else the screen's composition.
bool HostComposeScreenChanges(RECT* changed, HostScreenView* view);
void HostMarkScreenDirty();
// Only this area of the screen (in screen pixels) needs showing again.
void HostMarkScreenAreaDirty(const RECT& area);
void HostClosePresenter();

// Opens the chosen presenter's display at start and sizes the screen from it. A display server
// named in the environment is met on a thread of the host's while the program sets itself up;
// the calls that need the display or the size it decides wait for it. Without a display a program
// goes on headless when a script drives it (scripted) or asks for it (headless); any other ends at
// its first top-level window, or at once if it made one meanwhile, saying so under its file name
// (program), so that an invisible copy never holds the one-copy slot.
void HostStartDisplay(const char* program, bool scripted, bool headless);
// The running program's desktop entry ID, which its windows give a display as their class or app
// id: "org.tarvel.Tarvel" for Tarvel.exe, "org.tarvel.Settings" for Settings.exe.
std::string HostDesktopId();
// The one listener (null: none) told on the window's thread each time a window of the program is
// shown or restored: the status sources catch up there.
void HostListenToWindowsShown(void (*listener)());
// Waits for the display opened at start and applies what it found; returns at once once it has.
void HostAwaitDisplay();
// Whether the screen's size waits for the display (auto on a display named in the environment),
// asked before HostStartDisplay; otherwise it is known from the start.
bool HostScreenDecidedByDisplay(bool headless);

// ---- the end of the program ---------------------------------------------------------------------

// A thread of the host's (a presenter's poller) registers how it is stopped: the stops run, last
// registered first, before every exit() of the program whoever calls it (they are registered with
// atexit at the first), and in HostEndProgram. A stop returns soon, does nothing for a thread that
// is not running, and called on its own thread only lets go of it (std::thread::detach).
void HostAddThreadStop(void (*stop)());
void HostStopHostThreads();
// Ends the program with `code`, its host threads stopped first. On the process's first thread as
// exit() does; on another with quick_exit (what at_quick_exit holds runs, no destructors), so that
// nothing is destroyed under the first thread.
[[noreturn]] void HostEndProgram(int code);
// For a presenter whose display connection broke (the X server or the compositor went away), on
// any thread: "<program>: the display went away" on standard error, then HostEndProgram(1). The
// first call ends the program; a later one (another thread meeting the same loss) waits for that.
[[noreturn]] void HostDisplayWentAway();

// ---- for tests ----------------------------------------------------------------------------------

// Drops every window, class and queued message without calling any window procedure.
void HostResetWindows();
// Runs what is ready without waiting, then takes the next ready message of this thread (timers
// left out). False when nothing is ready.
bool HostTakeReadyMessage(MSG* msg);
// This thread's earliest timer: milliseconds until it is due (0 when due), -1 for none.
long HostTimeToNextTimer();
// Fires this thread's earliest due timer (dispatches its WM_TIMER). False when none is due.
bool HostFireDueTimer();
