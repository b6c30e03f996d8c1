#include "platform/host/internal/display.h"

#include <algorithm>

namespace {

const int SMALLEST_SIDE = 64;

// The largest whole zoom at which a screen fits an area, 0 when it does not fit at 1.
int FittingZoom(int width, int height, int areaWidth, int areaHeight) {
    if (width <= 0 || height <= 0) return 0;
    // The tighter direction decides: 240x320 in 1000x700 gives min(4, 2) = 2. An area smaller than
    // the screen divides to 0.
    return std::min(areaWidth / width, areaHeight / height);
}

}  // namespace

HostScreenChoice HostChooseScreen(const HostDisplayOffer& offer, int askedWidth, int askedHeight) {
    bool managed = offer.windowManager;
    int areaWidth = managed ? offer.workWidth : offer.outputWidth;
    int areaHeight = managed ? offer.workHeight : offer.outputHeight;
    bool asked = askedWidth > 0 && askedHeight > 0;
    if (asked) {
        if (int zoom = FittingZoom(askedWidth, askedHeight, areaWidth, areaHeight); zoom > 0)
            return HostScreenChoice{askedWidth, askedHeight, zoom, !managed, false};
    }
    if (managed) {
        // The window the device's screen would make at the largest zoom, drawn at zoom 1: the
        // programs' display scale grows with it, so text and skin are sharp instead of magnified.
        if (int zoom = FittingZoom(HOST_DEVICE_WIDTH, HOST_DEVICE_HEIGHT, areaWidth, areaHeight); zoom > 0)
            return HostScreenChoice{HOST_DEVICE_WIDTH * zoom, HOST_DEVICE_HEIGHT * zoom, 1, false, asked};
    }
    return HostScreenChoice{std::max(offer.outputWidth, SMALLEST_SIDE), std::max(offer.outputHeight, SMALLEST_SIDE), 1,
                            true, asked};
}

void HostScreenAfterResize(int clientWidth, int clientHeight, int zoom, int* width, int* height) {
    zoom = std::max(zoom, 1);
    *width = std::max(clientWidth / zoom, SMALLEST_SIDE);
    *height = std::max(clientHeight / zoom, SMALLEST_SIDE);
}

int HostDisplayScale(int width, int height) {
    int shorter = std::min(width, height);
    // Rounds to the nearest multiple of 240: a shorter side of 359 gives 1, 360 gives 2.
    return std::max((shorter + 120) / 240, 1);
}
