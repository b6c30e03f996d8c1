// A window's remainder beside and below the zoomed screen takes the screen's edge pixels on: after
// a whole draw and after a draw of an area at an edge, no pixel of the window is left as it was
// (black), and an area away from the edges leaves the remainder alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/host/presenters/zoom.h"

namespace {

// A screen of 3 x 2 at zoom 3 in a window of 11 x 8: two columns and two rows to spare.
const int SW = 3, SH = 2, ZOOM = 3, WIDTH = 11, HEIGHT = 8;

uint32_t Pixel(int x, int y) { return 0x100000u * (y + 1) + 0x10u * (x + 1); }

struct Window {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(WIDTH * HEIGHT, 0);
    HostPixels target{pixels.data(), WIDTH, HEIGHT, WIDTH * sizeof(uint32_t)};
    uint32_t At(int x, int y) const { return pixels[y * WIDTH + x]; }
};

void Draw(Window* window, const std::vector<uint32_t>& screen, const RECT& area) {
    HostPlacement at{ZOOM, 0, 0};
    HostScreenView view{screen.data() + area.top * SW + area.left, SW};
    HostZoomInto(window->target, view, area, at);
    HostExtendEdges(window->target, SW, SH, at, area);
}

std::vector<uint32_t> Screen(uint32_t bump = 0) {
    std::vector<uint32_t> screen;
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) screen.push_back(Pixel(x, y) + bump);
    return screen;
}

// What each window pixel shows: the device pixel it zooms, or the nearest one at the edge.
uint32_t Expected(const std::vector<uint32_t>& screen, int wx, int wy) {
    int x = std::min(wx / ZOOM, SW - 1), y = std::min(wy / ZOOM, SH - 1);
    return screen[y * SW + x];
}

TEST(ZoomEdges, TheRemainderCarriesTheEdgesOnAfterWholeAndEdgeDraws) {
    struct Case {
        const char* name;
        RECT area;
        bool remainderChanges;
    } cases[] = {
        {.name = "the bottom right pixel", .area = {2, 1, 3, 2}, .remainderChanges = true},
        {.name = "the last column", .area = {2, 0, 3, 2}, .remainderChanges = true},
        {.name = "the last row", .area = {0, 1, 3, 2}, .remainderChanges = true},
        {.name = "the top left pixel", .area = {0, 0, 1, 1}, .remainderChanges = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        std::vector<uint32_t> first = Screen();
        Draw(&window, first, RECT{0, 0, SW, SH});
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(window.At(x, y), Expected(first, x, y)) << x << "," << y;

        std::vector<uint32_t> second = Screen(1);
        Draw(&window, second, c.area);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                int dx = std::min(x / ZOOM, SW - 1), dy = std::min(y / ZOOM, SH - 1);
                bool inArea = dx >= c.area.left && dx < c.area.right && dy >= c.area.top && dy < c.area.bottom;
                bool remainder = x >= SW * ZOOM || y >= SH * ZOOM;
                bool changed = inArea && (!remainder || c.remainderChanges);
                EXPECT_EQ(window.At(x, y), Expected(changed ? second : first, x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace
