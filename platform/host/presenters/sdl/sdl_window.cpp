// The SDL window the SDL backends share: opened once a window of ours is shown, its events turned
// into input, its wait woken by a helper thread that polls the message loop's descriptors.
#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/host/api/user.h"
#include "platform/common/ce_extras.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/input.h"
#include "platform/host/internal/utf.h"
#include "platform/host/presenters/bar_clock.h"
#include "platform/host/presenters/identity.h"
#include "platform/host/presenters/sdl/sdl_presenter.h"

namespace {

struct SdlPresenter {
    SDL_Window* window = nullptr;
    bool failed = false;
    std::thread::id thread;
    bool videoUp = false;
    std::vector<const HostSdlDrawing*> drawings;  // tried in order; the first that opens draws
    const HostSdlDrawing* drawing = nullptr;
    HostPlacement placement;
    HostScreenChoice choice{HOST_DEVICE_WIDTH, HOST_DEVICE_HEIGHT, 1, false, false};
    // The device screen follows the window's size (a window, or an output covered at zoom 1).
    bool screenFollowsWindow = true;
    // An X display without a window manager: a window cannot step aside there.
    bool unmanagedX11 = false;
    bool pointerHidden = false;
    bool restorePending = false;
    bool placedByManager = false;
    Uint32 wakeEvent = 0;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* wait = nullptr;
    // The helper thread that polls the loop's descriptors while SDL waits for events.
    std::thread poller;
    std::mutex lock;
    std::condition_variable serviced;
    bool wakePending = false;
    std::atomic<bool> stop{false};
    bool pollerEnded = false;
    int controlPipe[2] = {-1, -1};
    int lastMinute = -1;
    std::u16string title;  // as last given to the window
    bool mapped = false;        // shown on the display (at the first present)
    bool wantWait = false;      // the program's cursor is the wait cursor
    bool cursorApplied = false;
    bool appliedWait = false;
};

SdlPresenter sdl;

// Xlib's own ending for a broken connection (a message of its own, then exit() on whichever thread
// met it, the display's opener too) becomes ours, set before SDL meets the display. The handler
// must not return: Xlib would exit then. libX11 stays loaded, as SDL's X11 driver keeps it.
void CatchLostX11Display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!x11 || !*x11 || (driver && *driver && std::strcmp(driver, "x11") != 0)) return;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return;
    using Handler = int (*)(void*);
    auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(library, "XSetIOErrorHandler"));
    if (setHandler) setHandler([](void*) -> int { HostDisplayWentAway(); });
}

bool StartVideo() {
    if (sdl.videoUp) return true;
    // The default OpenGL probe of the window surface costs tens of milliseconds and of megabytes;
    // a driver without a surface then draws through a renderer instead.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A launcher waits for the user; it must not keep the screen from blanking.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Under Wayland our window always covers the output: no decorations, and none of libdecor's
    // fallback, whose callbacks crash SDL 2.26 when no decoration plugin is installed.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    CatchLostX11Display();
    sdl.videoUp = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    return sdl.videoUp;
}

HostDisplayKind OpenDisplay(int askedWidth, int askedHeight, HostScreenChoice* choice, std::string* why) {
    bool asked = askedWidth > 0 && askedHeight > 0;
    *choice = HostScreenWithoutDisplay(askedWidth, askedHeight);
    if (!StartVideo()) {
        *why = SDL_GetError();
        return HostDisplayKind::None;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    SDL_Rect usable{0, 0, desktop.w, desktop.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, desktop.w, desktop.h};
    bool invisible = name == "offscreen" || name == "dummy";
    // Only an X display can be managed; Wayland's compositor and a bare framebuffer place windows as they like.
    bool managed = invisible || (name == "x11" && HostX11HasWindowManager());
    sdl.unmanagedX11 = name == "x11" && !managed;
    HostDisplayOffer offer{desktop.w, desktop.h, usable.w, usable.h, managed};
    *choice = HostChooseScreen(offer, askedWidth, askedHeight);
    sdl.choice = *choice;
    sdl.placement = HostPlacement{choice->zoom, 0, 0};
    sdl.screenFollowsWindow = !choice->coverOutput || !asked || choice->replaced;
    if (invisible) {
        *why = "SDL's " + name + " video driver shows nothing";
        return HostDisplayKind::Invisible;
    }
    return HostDisplayKind::Real;
}

// A window whose frame the manager put partly outside the work area goes into its middle.
void KeepFramedInWorkArea(int left, int top, int right, int bottom, const SDL_Rect& usable) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(sdl.window, &x, &y);
    SDL_GetWindowSize(sdl.window, &width, &height);
    if (x - left < usable.x || y - top < usable.y || x + width + right > usable.x + usable.w ||
        y + height + bottom > usable.y + usable.h) {
        SDL_SetWindowPosition(sdl.window, usable.x + left + std::max(0, usable.w - left - right - width) / 2,
                              usable.y + top + std::max(0, usable.h - top - bottom - height) / 2);
    }
}

// The window manager's frame comes on top of the zoomed screen, and the manager places the window
// as it likes: a zoom at which the framed window would not fit the work area whole is lowered,
// and a window that the manager put partly outside is moved into the middle of it.
void FitFrameInWorkArea() {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable{};
    if (SDL_GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right) != 0 ||
        SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return;
    HostDisplayOffer framed{usable.w, usable.h, usable.w - left - right, usable.h - top - bottom, true};
    int sw = HostScreenWidth(), sh = HostScreenHeight();
    HostScreenChoice choice = HostChooseScreen(framed, sw, sh);
    if (!choice.replaced && choice.zoom < sdl.placement.zoom) {
        sdl.placement.zoom = sdl.choice.zoom = choice.zoom;
        SDL_SetWindowSize(sdl.window, sw * choice.zoom, sh * choice.zoom);
        SDL_SetWindowMinimumSize(sdl.window, 120 * choice.zoom, 120 * choice.zoom);
    }
    KeepFramedInWorkArea(left, top, right, bottom, usable);
}

// The installed icon on the window (_NET_WM_ICON under X11; Wayland takes the desktop entry's).
void SetIcon() {
    const int SIDE = 48;
    std::vector<uint32_t> pixels = HostIconPixels(SIDE);
    if (pixels.empty()) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), SIDE, SIDE, 32, SIDE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(sdl.window, icon);
    SDL_FreeSurface(icon);
}

bool Open() {
    if (sdl.window) return true;
    if (sdl.failed || sdl.drawings.empty()) return false;
    if (!StartVideo()) {
        std::fprintf(stderr, "tarvel: no display (%s); running headless\n", SDL_GetError());
        sdl.failed = true;
        HostPresenterFallBack();
        return false;
    }
    int sw, sh;
    HostScreenSize(&sw, &sh);
    // Mapped by the first present, with its first frame: never an empty window on the screen.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int width = sw * sdl.placement.zoom, height = sh * sdl.placement.zoom;
    if (sdl.choice.coverOutput) {
        SDL_DisplayMode desktop{};
        SDL_GetDesktopDisplayMode(0, &desktop);
        // Without a window manager nobody would honour a full-screen request: the window is put there.
        if (sdl.unmanagedX11) {
            flags |= SDL_WINDOW_BORDERLESS;
            x = y = 0;
            width = desktop.w;
            height = desktop.h;
        } else {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    sdl.window = SDL_CreateWindow("Tarvel", x, y, width, height, flags);
    if (!sdl.window) {
        std::fprintf(stderr, "tarvel: cannot open a window (%s)\n", SDL_GetError());
        std::exit(1);
    }
    // The smallest screen the programs lay out, at the zoom (SDL has no resize increments).
    if (flags & SDL_WINDOW_RESIZABLE) SDL_SetWindowMinimumSize(sdl.window, 120 * sdl.placement.zoom, 120 * sdl.placement.zoom);
    SetIcon();
    std::string reasons;
    for (const HostSdlDrawing* drawing : sdl.drawings) {
        if (drawing->open(sdl.window)) {
            sdl.drawing = drawing;
            break;
        }
        const char* error = SDL_GetError();
        reasons += std::string(reasons.empty() ? "" : "; ") + drawing->name + ": " + (*error ? error : "unavailable");
    }
    if (!sdl.drawing) {
        // Drawing nothing in silence would leave a window that never shows.
        std::fprintf(stderr, "tarvel: cannot present on the %s display (%s)\n", SDL_GetCurrentVideoDriver(),
                     reasons.c_str());
        std::exit(1);
    }
    sdl.thread = std::this_thread::get_id();
    sdl.wakeEvent = SDL_RegisterEvents(1);
    if (HCURSOR cursor = HostCurrentCursor()) sdl.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
    HostMarkScreenDirty();
    return true;
}

// Where a point of the SDL window lies on the device screen.
void ToScreen(int wx, int wy, int* x, int* y) {
    HostUnzoomPoint(sdl.placement, wx, wy, x, y);
}

unsigned VirtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_F3:
        return VK_TTALK;
    case SDLK_F4:
        return VK_TEND;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    default:
        if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
        if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
        return 0;
    }
}

// The window's client area changed: the device screen follows it, whole device pixels at the same
// zoom, and our windows that filled the screen or its work area fill the new one.
void FollowWindowSize(int width, int height) {
    if (sdl.screenFollowsWindow) HostScreenFollowWindow(width, height, sdl.placement.zoom);
}

// A touch panel needs no pointer: hidden at the first touch until a mouse moves.
void NotePointing(bool touch) {
    if (touch == sdl.pointerHidden) return;
    sdl.pointerHidden = touch;
    SDL_ShowCursor(touch ? SDL_DISABLE : SDL_ENABLE);
}

// A press on our window while every window of ours is minimised brings the last one back: the
// compositor may show a window that it was asked to minimise.
void RegainOnPress() {
    if (!HostAnyWindowShown()) HostRegainWindows();
}

void HandleEvent(const SDL_Event& event) {
    int x, y;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
        RegainOnPress();
        ToScreen(event.button.x, event.button.y, &x, &y);
        HostInjectStylus(HostStylusAction::Down, x, y);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        NotePointing(false);
        if (!(event.motion.state & SDL_BUTTON_LMASK)) break;
        ToScreen(event.motion.x, event.motion.y, &x, &y);
        HostInjectStylus(HostStylusAction::Move, x, y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
        ToScreen(event.button.x, event.button.y, &x, &y);
        HostInjectStylus(HostStylusAction::Up, x, y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        NotePointing(true);
        // One finger is the stylus; others are ignored until it lifts.
        if (event.type == SDL_FINGERDOWN) {
            if (sdl.fingerDown) break;
            RegainOnPress();
            sdl.fingerDown = true;
            sdl.finger = event.tfinger.fingerId;
        } else if (!sdl.fingerDown || event.tfinger.fingerId != sdl.finger) {
            break;
        }
        int ww, wh;
        SDL_GetWindowSize(sdl.window, &ww, &wh);
        ToScreen(static_cast<int>(event.tfinger.x * ww), static_cast<int>(event.tfinger.y * wh), &x, &y);
        HostStylusAction action = event.type == SDL_FINGERDOWN   ? HostStylusAction::Down
                                  : event.type == SDL_FINGERUP ? HostStylusAction::Up
                                                               : HostStylusAction::Move;
        if (event.type == SDL_FINGERUP) sdl.fingerDown = false;
        HostInjectStylus(action, x, y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Touchpads scroll in fractions of a notch.
        float turned = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turned = -turned;
        ToScreen(event.wheel.mouseX, event.wheel.mouseY, &x, &y);
        HostInjectWheelNotches(x, y, turned);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (unsigned key = VirtualKeyOf(event.key.keysym.sym)) {
            HostInjectKey(key, event.type == SDL_KEYDOWN, event.key.repeat != 0);
        }
        break;
    case SDL_TEXTINPUT:
        // SDL turns a press into text under the keyboard layout (its text input is on from the
        // start on a desktop), after the press's key event.
        HostInjectText(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!HostInMessageBox()) HostDeactivateForOtherProgram();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            HostRegainWindows();
            HostMarkScreenDirty();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FollowWindowSize(event.window.data1, event.window.data2);
            HostMarkScreenDirty();
            break;
        case SDL_WINDOWEVENT_MOVED:
            // Where the manager first put the window; later moves are the user's.
            if (!sdl.placedByManager && !sdl.choice.coverOutput) {
                sdl.placedByManager = true;
                FitFrameInWorkArea();
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            HostMarkScreenDirty();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (HostSdlWaylandConnectionBroken(sdl.window)) HostDisplayWentAway();
            HostCloseAllWindows();
            break;
        }
        break;
    case SDL_QUIT:
        if (HostSdlWaylandConnectionBroken(sdl.window)) HostDisplayWentAway();
        HostCloseAllWindows();
        break;
    default:
        break;
    }
}

void PollerMain(int wakeFd) {
    while (!sdl.stop) {
        std::vector<pollfd> fds;
        fds.push_back(pollfd{sdl.controlPipe[0], POLLIN, 0});
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
        for (int fd : HostWatchedFdsOf(sdl.thread)) fds.push_back(pollfd{fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) <= 0) continue;
        if (fds[0].revents) {
            char drain[64];
            ssize_t got = read(sdl.controlPipe[0], drain, sizeof drain);
            (void)got;
            continue;
        }
        // Something is ready for the window thread: wake SDL's wait, then let that thread read it
        // before looking again (the descriptor stays readable until it does). The push goes to the
        // display and may meet it gone, so it is made outside the lock that a stop takes.
        {
            std::lock_guard<std::mutex> guard(sdl.lock);
            sdl.wakePending = true;
        }
        SDL_Event wake{};
        wake.type = sdl.wakeEvent;
        SDL_PushEvent(&wake);
        std::unique_lock<std::mutex> guard(sdl.lock);
        sdl.serviced.wait(guard, [] { return !sdl.wakePending || sdl.stop; });
    }
    std::lock_guard<std::mutex> guard(sdl.lock);
    sdl.pollerEnded = true;
    sdl.serviced.notify_all();
}

void StopPoller() {
    if (!sdl.poller.joinable()) return;
    if (std::this_thread::get_id() == sdl.poller.get_id()) {
        sdl.poller.detach();  // the program ends on the poller itself
        return;
    }
    {
        std::lock_guard<std::mutex> guard(sdl.lock);
        sdl.stop = true;
    }
    char one = 1;
    ssize_t written = write(sdl.controlPipe[1], &one, 1);
    (void)written;
    sdl.serviced.notify_all();
    // A poller that met the display gone inside SDL waits there for the program's end.
    std::unique_lock<std::mutex> guard(sdl.lock);
    bool ended = sdl.serviced.wait_for(guard, std::chrono::milliseconds(250), [] { return sdl.pollerEnded; });
    guard.unlock();
    if (!ended) {
        sdl.poller.detach();
        return;
    }
    sdl.poller.join();
    close(sdl.controlPipe[0]);
    close(sdl.controlPipe[1]);
    sdl.controlPipe[0] = sdl.controlPipe[1] = -1;
}

void StartPoller() {
    if (sdl.poller.joinable()) return;
    if (pipe(sdl.controlPipe) != 0) return;
    sdl.stop = false;
    sdl.pollerEnded = false;
    HostAddThreadStop(StopPoller);
    sdl.poller = std::thread(PollerMain, HostLoopWakeFd());
}


bool OnPresenterThread() { return sdl.window && std::this_thread::get_id() == sdl.thread; }

// The cursor the program asked for last, set when the screen is next shown or the loop waits: a
// wait cursor set and cleared within one step (a page from its cache) is never loaded, and the
// wait cursor's theme file alone is megabytes to read.
void ApplyCursor() {
    if (sdl.cursorApplied && sdl.appliedWait == sdl.wantWait) return;
    if (!sdl.cursorApplied && !sdl.wantWait) return;  // SDL's own arrow is up
    SDL_Cursor*& cursor = sdl.wantWait ? sdl.wait : sdl.arrow;
    if (!cursor) cursor = SDL_CreateSystemCursor(sdl.wantWait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (cursor) SDL_SetCursor(cursor);
    sdl.cursorApplied = true;
    sdl.appliedWait = sdl.wantWait;
}

bool Active() { return OnPresenterThread(); }

void Present() {
    if (!OnPresenterThread()) return;
    if (sdl.restorePending) {
        sdl.restorePending = false;
        HostRegainWindows();
    }
    HostFollowBarClock(&sdl.lastMinute);
    ApplyCursor();
    RECT changed;
    HostScreenView view;
    if (!HostComposeScreenChanges(&changed, &view)) return;
    if (!sdl.mapped) {
        // Showing waits for the map; the frame follows at once.
        SDL_ShowWindow(sdl.window);
        sdl.mapped = true;
        if (!sdl.choice.coverOutput) FitFrameInWorkArea();
    }
    std::u16string title = HostActiveWindowTitle();
    if (!title.empty() && title != sdl.title) {
        sdl.title = title;
        SDL_SetWindowTitle(sdl.window, HostToUtf8(title.c_str()).c_str());
    }
    sdl.drawing->draw(sdl.window, view, HostScreenWidth(), HostScreenHeight(), changed, &sdl.placement);
}

void PumpEvents() {
    if (!OnPresenterThread()) return;
    {
        std::lock_guard<std::mutex> guard(sdl.lock);
        sdl.wakePending = false;
    }
    sdl.serviced.notify_all();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool Wait(long timeoutMs) {
    if (!OnPresenterThread()) return false;
    ApplyCursor();
    StartPoller();
    timeoutMs = HostUntilBarClockTurns(timeoutMs);
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long>(timeoutMs, 1)))) return false;
    if (event.type != sdl.wakeEvent) HandleEvent(event);
    return true;
}

void Close() {
    StopPoller();
    if (sdl.window) {
        sdl.drawing->close();
        sdl.drawing = nullptr;
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        if (sdl.arrow) SDL_FreeCursor(sdl.arrow);
        if (sdl.wait) SDL_FreeCursor(sdl.wait);
        sdl.arrow = sdl.wait = nullptr;
        sdl.cursorApplied = false;
        sdl.mapped = false;
        SDL_Quit();
    }
}

void ShowCursorOf(HCURSOR cursor) {
    // No cursor (the end of a wait) is the arrow again: a desktop pointer never disappears.
    sdl.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
}

bool ShowBox(const std::string& caption, const std::string& text) {
    // Before any window of ours is shown the box stands alone; SDL allows that before SDL_Init.
    if (sdl.failed) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), sdl.window) == 0;
}

void Minimize() {
    if (!OnPresenterThread()) return;
    // Nothing would take the window's place but a dead picture: it is shown again.
    if (sdl.unmanagedX11) sdl.restorePending = true;
    else SDL_MinimizeWindow(sdl.window);
}

void Raise() {
    bool opened = sdl.window != nullptr;
    if (!Open() || !OnPresenterThread()) return;
    if (opened && sdl.mapped) {
        if (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdl.window);
        SDL_RaiseWindow(sdl.window);
    }
    HostMarkScreenDirty();
}

}  // namespace

// SDL keeps an error text for each thread that called it.
void LeaveThread() { SDL_TLSCleanup(); }

HostPresenter HostSdlPresenter(const char* name) {
    return HostPresenter{
        .name = name,
        .openDisplay = OpenDisplay,
        .active = Active,
        .present = Present,
        .pumpEvents = PumpEvents,
        .wait = Wait,
        .close = Close,
        .setCursor = ShowCursorOf,
        .messageBox = ShowBox,
        .minimize = Minimize,
        .raise = Raise,
        .leaveThread = LeaveThread,
    };
}

void HostSdlUseDrawings(std::vector<const HostSdlDrawing*> drawings) { sdl.drawings = std::move(drawings); }

void HostSdlFit(SDL_Window* window, int targetWidth, int targetHeight, int width, int height, HostPlacement* placement) {
    if (sdl.choice.coverOutput) *placement = HostFitPlacement(targetWidth, targetHeight, width, height);
}
