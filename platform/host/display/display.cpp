// The device screen's size: set by a test, or read once from TARVEL_SCREEN.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/internal/display.h"

namespace {

const int DEFAULT_WIDTH = 240, DEFAULT_HEIGHT = 320;
const int MIN_SIDE = 64, MAX_SIDE = 8192;
// Below this the programs' display scale (the shorter side over 240, rounded) is 0.
const int MIN_SHORTER_SIDE = 120;

// The single state behind all the functions here. width and height are the current size and change
// with HostSetScreenSize; askedWidth and askedHeight keep what the variable named, whatever is set
// later.
struct Screen {
    std::once_flag read;
    bool set = false;
    bool asked = false;  // TARVEL_SCREEN names a size: this one
    int askedWidth = 0, askedHeight = 0;
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    std::atomic<void (*)()> await{nullptr};
};

Screen screen;

// Digits only, at most five of them (no sign, no blanks); 0 for none.
int ReadSide(const char** text) {
    const char* c = *text;
    int value = 0, digits = 0;
    while (*c >= '0' && *c <= '9') {
        // Stopping at the sixth digit keeps value at 99999 or less, so it cannot overflow. *text
        // is then still on the first digit, which fails the caller's test for x or for the end.
        if (++digits > 5) return 0;
        value = value * 10 + (*c++ - '0');
    }
    *text = c;
    return digits ? value : 0;
}

void ReadEnvironment() {
    const char* text = std::getenv("TARVEL_SCREEN");
    if (screen.set || !text || !*text || std::strcmp(text, "auto") == 0) return;
    int width, height;
    if (!HostParseScreen(text, &width, &height)) {
        std::fprintf(stderr, "TARVEL_SCREEN=%s is neither auto nor a size like %dx%d (each side %d to %d, the shorter at least %d); using auto\n",
                     text, DEFAULT_WIDTH, DEFAULT_HEIGHT, MIN_SIDE, MAX_SIDE, MIN_SHORTER_SIDE);
        return;
    }
    screen.width = width;
    screen.height = height;
    screen.asked = true;
    screen.askedWidth = width;
    screen.askedHeight = height;
}

}  // namespace

// Accepts a size such as 240x320 or 240X320 with nothing after it. 100x200 fails: both sides are
// over 64, but the shorter is under 120. The outputs are written only on success.
bool HostParseScreen(const char* text, int* width, int* height) {
    if (!text) return false;
    int w = ReadSide(&text);
    if (*text != 'x' && *text != 'X') return false;
    ++text;
    int h = ReadSide(&text);
    if (*text) return false;
    if (w < MIN_SIDE || h < MIN_SIDE || w > MAX_SIDE || h > MAX_SIDE) return false;
    if (std::min(w, h) < MIN_SHORTER_SIDE) return false;
    *width = w;
    *height = h;
    return true;
}

void HostScreenSize(int* width, int* height) {
    std::call_once(screen.read, ReadEnvironment);
    // The hook runs before the fields are read, so a size it sets is the one returned. A hook that
    // calls HostScreenSize enters itself again unless it has cleared await first.
    if (void (*await)() = screen.await.load(std::memory_order_acquire)) await();
    if (width) *width = screen.width;
    if (height) *height = screen.height;
}

int HostScreenWidth() {
    int width;
    HostScreenSize(&width, nullptr);
    return width;
}

int HostScreenHeight() {
    int height;
    HostScreenSize(nullptr, &height);
    return height;
}

// The environment is read first, so that a later first query cannot replace this size with
// TARVEL_SCREEN. Sides below 1 are ignored; the limits of HostParseScreen are not applied.
void HostSetScreenSize(int width, int height) {
    std::call_once(screen.read, ReadEnvironment);
    if (width < 1 || height < 1) return;
    screen.width = width;
    screen.height = height;
    screen.set = true;
}

// Release pairs with the acquire in HostScreenSize: what the installing thread wrote before this
// call is visible to the thread that runs the hook. A null pointer removes it.
void HostSetScreenAwait(void (*await)()) { screen.await.store(await, std::memory_order_release); }

bool HostAskedScreenSize(int* width, int* height) {
    std::call_once(screen.read, ReadEnvironment);
    if (!screen.asked) return false;
    *width = screen.askedWidth;
    *height = screen.askedHeight;
    return true;
}

int HostDisplayUnit() {
    int width, height;
    HostScreenSize(&width, &height);
    return HostDisplayScale(width, height);
}
