/*
 * Turns the client size and display scale into the bands used for drawing and hit-testing, and
 * rebuilds the back buffers to match. BuildScreen computes the layout first because the buffers
 * take their size from it, and prepares the skin last because loading it borrows a buffer's
 * context.
 */
#include "Tarvel/presentation/screen_layout.h"

#include "Tarvel/shell/launcher_app.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

ScreenLayout screenLayout = {};
BackBuffer frameBuffer = {};
BackBuffer scratchBuffer = {};
BackBuffer oldFrameBuffer = {};
BackBuffer newFrameBuffer = {};

static RECT MakeRect(LONG left, LONG top, LONG right, LONG bottom) { return RECT{left, top, right, bottom}; }

void ComputeScreenLayout(LONG width, LONG height, bool fullScreen, int scale) {
    LONG s = scale;
    // At scale 2 in a full-screen client 800 high, the strip is 32, listTop 80, barTop 720 and the
    // list area 640. Without full screen the strip is 0, so statusRect and serviceRect are empty
    // and neither drawn nor hit.
    LONG strip = fullScreen ? STATUS_STRIP_UNITS * s : 0;
    LONG listTop = strip + TITLE_BAR_UNITS * s;
    LONG barTop = height - CATEGORY_BAR_UNITS * s;
    ScreenLayout& l = screenLayout;
    l.clientRect = MakeRect(0, 0, width, height);
    l.clientHeight = height;
    l.statusRect = MakeRect(0, 0, width, strip);
    l.serviceRect = fullScreen ? MakeRect(20 * s, 0, width / 2 - 20 * s, 32 * s) : MakeRect(0, 0, width, 0);
    l.pageRect = MakeRect(0, listTop, width, height);
    l.listRect = MakeRect(0, listTop, width, barTop);
    l.titleRect = MakeRect(0, strip, width, listTop);
    l.categoryBarRect = MakeRect(0, barTop, width, height);
    l.listAreaHeight = barTop - listTop;
}

// Replaces one buffer's objects with new ones of the client's size. False when an old object
// cannot be deleted; that buffer and the ones after it then keep what they had.
static bool RebuildBuffer(BackBuffer& buffer, HDC windowDC, LONG width, LONG height) {
    // The context goes before its bitmap, because a bitmap should not be deleted while it is
    // selected into a context.
    if (buffer.dc) {
        if (!DeleteDC(buffer.dc)) {
            return false;
        }
        // Cleared at once, so a later rebuild after an early return does not delete the same
        // handle twice.
        buffer.dc = NULL;
    }
    buffer.dc = CreateCompatibleDC(windowDC);
    if (buffer.bitmap) {
        if (!DeleteObject(buffer.bitmap)) {
            return false;
        }
        buffer.bitmap = NULL;
    }
    buffer.bitmap = CreateCompatibleBitmap(windowDC, width, height);
    if (buffer.dc && buffer.bitmap) {
        SelectObject(buffer.dc, buffer.bitmap);
    }
    return true;
}

void BuildScreen(HWND window) {
    HDC windowDC = GetDC(window);
    RECT client = {};
    GetClientRect(window, &client);
    bool fullScreen = appSettings && appSettings->fullScreen;
    ComputeScreenLayout(client.right - client.left, client.bottom - client.top, fullScreen, displayScale);
    LONG width = screenLayout.clientRect.right;
    LONG height = screenLayout.clientRect.bottom;
    BackBuffer* buffers[] = {&frameBuffer, &scratchBuffer, &oldFrameBuffer, &newFrameBuffer};
    for (BackBuffer* buffer : buffers) {
        if (!RebuildBuffer(*buffer, windowDC, width, height)) {
            ReleaseDC(window, windowDC);
            return;
        }
    }
    // A later resize keeps the skin already loaded and only rebuilds the strip below.
    if (!skinImage.bitmap) {
        LoadSkin(windowDC, scratchBuffer.dc, appSettings ? appSettings->skinPath : TEXT(""));
    }
    BuildBackgroundStrip(STRIP_REPEAT_LAUNCHER);
    ReleaseDC(window, windowDC);
}
