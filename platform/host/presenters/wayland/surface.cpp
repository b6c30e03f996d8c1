// The toplevel and its buffers: the compositor sizes it (its configure), the buffer is the
// configured size times the output's scale (or the fractional scale, through the viewporter),
// and the device screen follows the buffer. A frame is drawn when the compositor asks for one,
// into the buffer it does not hold, only where something changed since that buffer was shown.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/host/api/user.h"
#include "platform/host/internal/utf.h"
#include "platform/host/presenters/identity.h"
#include "platform/host/presenters/shared_memory.h"
#include "platform/host/presenters/wayland/wayland.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Carries one toplevel from creation to destruction and feeds it frames. Listener callbacks store
// what the compositor says (size, scales, activation, released buffers, the wish for a frame) in
// the shared record, and SizeFromConfigure turns size and scale into a buffer size, marking both
// buffers stale when it changes. WaylandDraw then picks a buffer, brings it level with the other,
// commits it and asks for the next frame callback. It must run only after WaylandCanDraw has said
// yes, which needs an open window and its first configure.
void OnRelease(void* data, wl_buffer*) { static_cast<WaylandBuffer*>(data)->busy = false; }
const wl_buffer_listener BUFFER_LISTENER = {.release = OnRelease};

// The reset at the end leaves null pointers, so dropping an empty or already dropped buffer does
// nothing. It also clears busy, valid and missing, so a buffer made anew in this place starts with
// no history.
void DropBuffer(WaylandBuffer* buffer) {
    if (buffer->buffer) wl_buffer_destroy(buffer->buffer);
    if (buffer->pixels) munmap(buffer->pixels, buffer->bytes);
    *buffer = WaylandBuffer{};
}

// Replaces whatever the buffer held. A pixel takes 4 bytes: 1920 by 1080 maps 8294400. When no
// memory can be had the buffer stays empty and the result is false.
bool MakeBuffer(WaylandBuffer* buffer, int width, int height) {
    DropBuffer(buffer);
    size_t bytes = static_cast<size_t>(width) * height * 4;
    int fd = -1;
    void* memory = HostMapSharedMemory("tarvel-frame", bytes, &fd);
    if (!memory) return false;
    wl_shm_pool* pool = wl_shm_create_pool(wayland.shm, fd, static_cast<int32_t>(bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory in use and our mapping outlives its descriptor, so
    // both handles can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    // The listener keeps this address for OnRelease, so a WaylandBuffer must stay where it is
    // while its wl_buffer lives.
    wl_buffer_add_listener(buffer->buffer, &BUFFER_LISTENER, buffer);
    buffer->pixels = static_cast<uint32_t*>(memory);
    buffer->bytes = bytes;
    buffer->width = width;
    buffer->height = height;
    return true;
}

// The buffer's size from the configured one: the whole scale, or the fractional one rounded.
void SizeFromConfigure() {
    int width, height;
    if (wayland.scale120 > 0 && wayland.viewport) {
        // With scale120 at 180 (one and a half), 801 logical pixels make 1201.5, rounded to 1202.
        width = static_cast<int>(std::lround(wayland.logicalWidth * wayland.scale120 / 120.0));
        height = static_cast<int>(std::lround(wayland.logicalHeight * wayland.scale120 / 120.0));
    } else {
        width = wayland.logicalWidth * wayland.scale;
        height = wayland.logicalHeight * wayland.scale;
    }
    // An unchanged size leaves both buffers valid, so a configure that only repeats it forces no
    // full repaint from here.
    if (width == wayland.width && height == wayland.height) return;
    wayland.width = width;
    wayland.height = height;
    // Only marked here: WaylandDraw makes the memory anew once it finds the buffer's size
    // differing from the record's.
    for (WaylandBuffer& buffer : wayland.buffers) buffer.valid = false;
    HostMarkScreenDirty();
    // The device screen follows the buffer, whole device pixels at the same zoom.
    if (wayland.screenFollowsWindow) HostScreenFollowWindow(width, height, wayland.placement.zoom);
}

void OnSurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    if (wayland.logicalWidth <= 0 || wayland.logicalHeight <= 0) {
        // Ours to choose: the screen at its zoom, in the output's logical pixels.
        int sw, sh;
        HostScreenSize(&sw, &sh);
        int scale = std::max(1, wayland.scale);
        // At scale 2, a screen 320 wide at zoom 3 asks for 480 logical pixels, which
        // SizeFromConfigure turns back into 960 physical ones. A later configure without a size
        // keeps the one chosen here.
        wayland.logicalWidth = std::max(1, sw * wayland.placement.zoom / scale);
        wayland.logicalHeight = std::max(1, sh * wayland.placement.zoom / scale);
    }
    wayland.configured = true;
    SizeFromConfigure();
    HostMarkScreenDirty();
}
const xdg_surface_listener SURFACE_LISTENER = {.configure = OnSurfaceConfigure};

// Only takes notes: the xdg_surface configure that closes the sequence acknowledges it and applies
// the size. A width or height of 0 leaves the choice to us, so the earlier size stays.
void OnToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    bool activated = false;
    // A wl_array counts its size in bytes, not elements, hence the end compared through char
    // pointers.
    for (auto* state = static_cast<uint32_t*>(states->data);
         reinterpret_cast<char*>(state) < static_cast<char*>(states->data) + states->size; ++state)
        activated |= *state == XDG_TOPLEVEL_STATE_ACTIVATED;
    if (width > 0 && height > 0) {
        wayland.logicalWidth = width;
        wayland.logicalHeight = height;
    }
    // A minimise asked is seen done once the toplevel is active no more.
    if (!activated) wayland.minimizeDeadline = 0;
    // Brought back by the user: the window of ours active last comes forward.
    if (activated && !wayland.activated) {
        wayland.minimized = false;
        HostRegainWindows();
    }
    // Stored last, because the test above needs the previous value to see the change from inactive
    // to active.
    wayland.activated = activated;
}
void OnToplevelClose(void*, xdg_toplevel*) { HostCloseAllWindows(); }
const xdg_toplevel_listener TOPLEVEL_LISTENER = {.configure = OnToplevelConfigure, .close = OnToplevelClose};

// A surface can lie on several outputs at once, so each output keeps its own flag, and
// WaylandUpdateScale weighs them together.
void OnEnter(void*, wl_surface*, wl_output* output) {
    for (WaylandOutput& known : wayland.outputs)
        if (known.output == output) known.entered = true;
    WaylandUpdateScale();
}
void OnLeave(void*, wl_surface*, wl_output* output) {
    for (WaylandOutput& known : wayland.outputs)
        if (known.output == output) known.entered = false;
    WaylandUpdateScale();
}
const wl_surface_listener WL_SURFACE_LISTENER = {.enter = OnEnter, .leave = OnLeave};

void OnPreferredScale(void*, wp_fractional_scale_v1*, uint32_t scale) {
    wayland.scale120 = static_cast<int>(scale);
    // While no logical size is known yet this works out as 0 by 0, equal to the size stored at the
    // start, and changes nothing.
    SizeFromConfigure();
}
const wp_fractional_scale_v1_listener FRACTIONAL_LISTENER = {.preferred_scale = OnPreferredScale};

// A callback serves one frame only. Clearing the pointer is what lets WaylandCanDraw say yes
// again.
void OnFrame(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    // What changed meanwhile is drawn at the present that follows these events.
    wayland.frame = nullptr;
}
const wl_callback_listener FRAME_LISTENER = {.done = OnFrame};

}  // namespace

void WaylandUpdateScale() {
    // The largest scale of the outputs the surface is on; before it is on one, the first output's.
    int scale = 0;
    for (const WaylandOutput& output : wayland.outputs)
        if (output.entered) scale = std::max(scale, output.scale);
    // A scale of 0 means no output is entered, which also happens after the last leave. With no
    // outputs known at all the scale is 1.
    if (scale == 0) scale = wayland.outputs.empty() ? 1 : wayland.outputs[0].scale;
    if (scale == wayland.scale) return;
    wayland.scale = scale;
    // Before the first configure the scale is only stored; OnSurfaceConfigure sizes the buffer
    // with it.
    if (wayland.configured) SizeFromConfigure();
}

// Calling it with the window already open changes nothing and returns true. Each listener is added
// before the round trip, so that no event it brings is missed.
bool WaylandOpenWindow() {
    if (wayland.surface) return true;
    if (wayland.failed || !wayland.display) return false;
    wayland.surface = wl_compositor_create_surface(wayland.compositor);
    wl_surface_add_listener(wayland.surface, &WL_SURFACE_LISTENER, nullptr);
    if (wayland.viewporter) wayland.viewport = wp_viewporter_get_viewport(wayland.viewporter, wayland.surface);
    // A fractional scale is of use only with a viewport, since the buffer scale set on a surface
    // is a whole number.
    if (wayland.fractionalScales && wayland.viewport) {
        wayland.fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(wayland.fractionalScales, wayland.surface);
        wp_fractional_scale_v1_add_listener(wayland.fractionalScale, &FRACTIONAL_LISTENER, nullptr);
    }
    wayland.shellSurface = xdg_wm_base_get_xdg_surface(wayland.shell, wayland.surface);
    xdg_surface_add_listener(wayland.shellSurface, &SURFACE_LISTENER, nullptr);
    wayland.toplevel = xdg_surface_get_toplevel(wayland.shellSurface);
    xdg_toplevel_add_listener(wayland.toplevel, &TOPLEVEL_LISTENER, nullptr);
    xdg_toplevel_set_app_id(wayland.toplevel, HostDesktopId().c_str());
    WaylandSetTitle(u"Tarvel");
    // A screen that covers the output asks for it; the compositor decides.
    if (wayland.choice.coverOutput) xdg_toplevel_set_fullscreen(wayland.toplevel, nullptr);
    int sw, sh;
    HostScreenSize(&sw, &sh);
    wayland.thread = std::this_thread::get_id();
    // The first configure comes before anything is drawn.
    wl_surface_commit(wayland.surface);
    // The commit above carries no buffer: in xdg-shell that asks for the first configure, and the
    // round trip gives it time to arrive.
    WaylandRoundTrip();
    if (HCURSOR cursor = HostCurrentCursor()) wayland.wantWait = cursor == reinterpret_cast<HCURSOR>(IDC_WAIT);
    HostMarkScreenDirty();
    return true;
}

void WaylandSetTitle(const std::u16string& title) {
    if (wayland.toplevel) xdg_toplevel_set_title(wayland.toplevel, HostToUtf8(title.c_str()).c_str());
}

// A pending frame callback holds drawing back to the compositor's pace. With both buffers busy the
// answer stays no until OnRelease frees one.
bool WaylandCanDraw() {
    if (!wayland.configured || wayland.frame || wayland.width <= 0 || wayland.height <= 0) return false;
    for (const WaylandBuffer& buffer : wayland.buffers)
        if (!buffer.busy) return true;
    return false;
}

void WaylandDraw() {
    RECT changed;
    HostScreenView view;
    // Without a change nothing is committed and no callback is asked, so the next present is free
    // to try again.
    if (!HostComposeScreenChanges(&changed, &view)) return;
    // Prefers the buffer not shown last; at the start shown is -1 and gives buffer 0. If the
    // preferred one is busy the other is taken without a further test, relying on WaylandCanDraw.
    int index = wayland.shown == 0 ? 1 : 0;
    if (wayland.buffers[index].busy) index = 1 - index;
    WaylandBuffer& buffer = wayland.buffers[index];
    WaylandBuffer& other = wayland.buffers[1 - index];
    if (buffer.width != wayland.width || buffer.height != wayland.height || !buffer.pixels) {
        if (!MakeBuffer(&buffer, wayland.width, wayland.height)) {
            std::fprintf(stderr, "tarvel: no shared memory for a %dx%d frame\n", wayland.width, wayland.height);
            std::exit(1);
        }
    }
    int sw = HostScreenWidth(), sh = HostScreenHeight();
    HostPixels target{buffer.pixels, buffer.width, buffer.height, static_cast<size_t>(buffer.width) * 4};
    HostPlacement placement = wayland.choice.coverOutput || !wayland.screenFollowsWindow
                                  ? HostFitPlacement(buffer.width, buffer.height, sw, sh)
                                  : wayland.placement;
    // Both buffers hold the picture at its old place or zoom, so neither can be patched.
    if (placement != wayland.placement) {
        wayland.placement = placement;
        buffer.valid = other.valid = false;
    }
    RECT area = changed;
    RECT damage;
    bool fresh = !buffer.valid;
    // A stale buffer is painted whole: the surround first, then the full screen in place of the
    // changed part, with all of it reported as damage.
    if (fresh) {
        HostFillAround(target, sw, sh, placement);
        area = RECT{0, 0, sw, sh};
        view = HostScreenView{HostComposeScreen().data(), static_cast<size_t>(sw)};
        damage = RECT{0, 0, buffer.width, buffer.height};
        buffer.valid = true;
    } else {
        // What the other buffer was given since this one was shown comes over first.
        const RECT& missing = buffer.missing;
        // One rectangle fits both buffers: a valid one has the present size, and missing grows
        // only from drawing at that size.
        for (int y = missing.top; y < missing.bottom && other.pixels; ++y)
            std::memcpy(buffer.pixels + static_cast<size_t>(y) * buffer.width + missing.left,
                        other.pixels + static_cast<size_t>(y) * other.width + missing.left,
                        static_cast<size_t>(missing.right - missing.left) * 4);
        damage = HostZoomedArea(target, area, placement);
    }
    HostZoomInto(target, view, area, placement);
    RECT drawn = HostZoomedArea(target, area, placement);
    HostMakeOpaque(target, fresh ? damage : drawn);
    // The other buffer lacks what this one was given now.
    if (other.valid) {
        // If a frame drawn into buffer 0 changes rows 0 to 10, buffer 1 is owed those rows. The
        // next frame goes into buffer 1, copies them over and then draws its own change.
        if (fresh) other.missing = RECT{0, 0, other.width, other.height};
        else UnionRect(&other.missing, &other.missing, &drawn);
    }
    UnionRect(&damage, &damage, &buffer.missing);
    // Cleared only after the copy and the damage have used it; the buffer is now up to date.
    buffer.missing = RECT{};
    if (wayland.viewport && wayland.scale120 > 0) {
        // The destination gives the surface its logical size, so the buffer scale must be 1 or the
        // two would both apply.
        wl_surface_set_buffer_scale(wayland.surface, 1);
        wp_viewport_set_destination(wayland.viewport, wayland.logicalWidth, wayland.logicalHeight);
    } else {
        // The surface's size is the buffer's divided by this scale; SizeFromConfigure multiplies
        // by it, so the division leaves no remainder.
        wl_surface_set_buffer_scale(wayland.surface, wayland.scale);
    }
    wl_surface_attach(wayland.surface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(wayland.surface, damage.left, damage.top, damage.right - damage.left, damage.bottom - damage.top);
    // The callback belongs to the commit that follows, so it must be asked before it.
    wayland.frame = wl_surface_frame(wayland.surface);
    wl_callback_add_listener(wayland.frame, &FRAME_LISTENER, nullptr);
    wl_surface_commit(wayland.surface);
    buffer.busy = true;
    wayland.shown = index;
}

// The factor comes from the widths and serves both axes. With 480 logical and 960 physical pixels
// it is 2, and 100.5 becomes 201: cutting to whole numbers after the multiplication keeps the
// half.
void WaylandToScreen(double sx, double sy, int* x, int* y) {
    // Surface coordinates are the output's logical pixels; the buffer's are physical.
    double factor = wayland.logicalWidth > 0 ? static_cast<double>(wayland.width) / wayland.logicalWidth : 1.0;
    HostUnzoomPoint(wayland.placement, static_cast<int>(sx * factor), static_cast<int>(sy * factor), x, y);
}

void WaylandCloseWindow() {
    if (!wayland.surface) return;
    for (WaylandBuffer& buffer : wayland.buffers) DropBuffer(&buffer);
    if (wayland.frame) wl_callback_destroy(wayland.frame);
    if (wayland.fractionalScale) wp_fractional_scale_v1_destroy(wayland.fractionalScale);
    if (wayland.viewport) wp_viewport_destroy(wayland.viewport);
    // The protocol wants the role objects gone before their surface: toplevel, then xdg_surface,
    // then wl_surface.
    xdg_toplevel_destroy(wayland.toplevel);
    xdg_surface_destroy(wayland.shellSurface);
    wl_surface_destroy(wayland.surface);
    wayland.frame = nullptr;
    wayland.fractionalScale = nullptr;
    wayland.viewport = nullptr;
    wayland.toplevel = nullptr;
    wayland.shellSurface = nullptr;
    wayland.surface = nullptr;
    // A window opened again must wait for a first configure of its own before it draws.
    wayland.configured = false;
    // The destroy requests are only queued until this sends them.
    wl_display_flush(wayland.display);
}
