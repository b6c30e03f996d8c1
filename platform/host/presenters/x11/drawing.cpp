// The window's pixels and their way to the server: a memfd shared with it (MIT-SHM 1.2), or, where
// it cannot take one, PutImage requests of what changed. Only the changed rectangle is sent.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host/presenters/shared_memory.h"
#include "platform/host/presenters/x11/x11.h"

namespace {

std::vector<uint32_t> plainPixels;  // without shared memory

bool ShareBuffer(size_t bytes) {
    int fd = -1;
    void* memory = HostMapSharedMemory("tarvel-screen", bytes, &fd);
    if (!memory) return false;
    uint32_t segment = xcb_generate_id(x11.connection);
    // The server takes the descriptor; ours goes with the request.
    xcb_void_cookie_t attach = xcb_shm_attach_fd_checked(x11.connection, segment, fd, 1);
    if (xcb_generic_error_t* error = xcb_request_check(x11.connection, attach)) {
        std::free(error);
        munmap(memory, bytes);
        return false;
    }
    x11.buffer.pixels = static_cast<uint32_t*>(memory);
    x11.buffer.segment = segment;
    return true;
}

// The previous put from the shared pixels is done before they change: one round trip at most.
void AwaitPut() {
    if (!x11.buffer.inFlight) return;
    if (xcb_generic_event_t* done = X11WaitForEvent(x11.shmCompletion)) std::free(done);
    x11.buffer.inFlight = false;
}

// The rectangle in requests the server takes whole, strips of whole rows.
void PutPlain(const RECT& area) {
    int width = area.right - area.left;
    if (width <= 0) return;
    size_t most = static_cast<size_t>(xcb_get_maximum_request_length(x11.connection)) * 4 - 64;
    int rows = std::max<int>(1, static_cast<int>(most / (static_cast<size_t>(width) * 4)));
    std::vector<uint32_t> strip;
    for (int y = area.top; y < area.bottom; y += rows) {
        int count = std::min<int>(rows, area.bottom - y);
        strip.resize(static_cast<size_t>(width) * count);
        for (int row = 0; row < count; ++row)
            std::memcpy(strip.data() + static_cast<size_t>(row) * width,
                        x11.buffer.pixels + static_cast<size_t>(y + row) * x11.buffer.width + area.left,
                        static_cast<size_t>(width) * 4);
        xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.window, x11.gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(count), static_cast<int16_t>(area.left), static_cast<int16_t>(y), 0,
                      x11.screen->root_depth, static_cast<uint32_t>(strip.size() * 4),
                      reinterpret_cast<const uint8_t*>(strip.data()));
    }
}

}  // namespace

void X11DropBuffer() {
    AwaitPut();
    if (x11.buffer.segment) {
        xcb_shm_detach(x11.connection, x11.buffer.segment);
        munmap(x11.buffer.pixels, x11.buffer.bytes);
    }
    plainPixels = {};
    x11.buffer = X11Buffer{};
}

void X11SizeBuffer(int width, int height) {
    if (x11.buffer.pixels && x11.buffer.width == width && x11.buffer.height == height) return;
    X11DropBuffer();
    size_t bytes = static_cast<size_t>(std::max(width, 1)) * std::max(height, 1) * 4;
    if (!x11.shm || !ShareBuffer(bytes)) {
        plainPixels.assign(bytes / 4, 0);
        x11.buffer.pixels = plainPixels.data();
    }
    x11.buffer.width = width;
    x11.buffer.height = height;
    x11.buffer.bytes = bytes;
    x11.fresh = true;
}

void X11Draw(const HostScreenView& changedView, const RECT& changed) {
    int sw = HostScreenWidth(), sh = HostScreenHeight();
    X11SizeBuffer(x11.width, x11.height);
    HostPixels target{x11.buffer.pixels, x11.buffer.width, x11.buffer.height, static_cast<size_t>(x11.buffer.width) * 4};
    if (x11.choice.coverOutput) {
        HostPlacement fit = HostFitPlacement(target.width, target.height, sw, sh);
        if (fit != x11.placement) {
            x11.placement = fit;
            x11.fresh = true;
        }
    }
    RECT area = changed;
    HostScreenView view = changedView;
    AwaitPut();
    // A new window, size or placement holds nothing of the last draw: all of it again. A covered
    // output shows the screen centred on black; a window's remainder of less than the zoom, which
    // the manager may give it all the same, carries the screen's edges on.
    bool fresh = x11.fresh;
    if (fresh) {
        if (x11.choice.coverOutput) HostFillAround(target, sw, sh, x11.placement);
        area = RECT{0, 0, sw, sh};
        view = HostScreenView{HostComposeScreen().data(), static_cast<size_t>(sw)};
        x11.fresh = false;
    }
    HostZoomInto(target, view, area, x11.placement);
    RECT shown = fresh ? RECT{0, 0, target.width, target.height} : HostZoomedArea(target, area, x11.placement);
    if (!x11.choice.coverOutput) {
        HostExtendEdges(target, sw, sh, x11.placement, area);
        if (area.right >= sw) shown.right = target.width;
        if (area.bottom >= sh) shown.bottom = target.height;
    }
    if (shown.left >= shown.right || shown.top >= shown.bottom) return;
    if (x11.buffer.segment) {
        xcb_shm_put_image(x11.connection, x11.window, x11.gc, static_cast<uint16_t>(target.width),
                          static_cast<uint16_t>(target.height), static_cast<uint16_t>(shown.left),
                          static_cast<uint16_t>(shown.top), static_cast<uint16_t>(shown.right - shown.left),
                          static_cast<uint16_t>(shown.bottom - shown.top), static_cast<int16_t>(shown.left),
                          static_cast<int16_t>(shown.top), x11.screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1,
                          x11.buffer.segment, 0);
        x11.buffer.inFlight = true;
    } else {
        PutPlain(shown);
    }
    xcb_flush(x11.connection);
}
