#include "Tarvel/presentation/transition.h"

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/presentation/compose_frame.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/shell/navigation.h"

PageTransition pageTransition = {};

void StartTransition(HWND window, LONG mode, LONG durationMs) {
    // Leaves active clear, so the next paint simply shows the new page.
    if (durationMs <= 0) {
        return;
    }
    pageTransition.active = 1;
    pageTransition.durationMs = durationMs;
    pageTransition.mode = mode;
    pageTransition.progress = 0.0;
    const RECT& client = screenLayout.clientRect;
    LONG width = client.right - client.left;
    LONG height = client.bottom - client.top;
    // The snapshot keeps any tint the last paint left, so a tapped row slides out tinted.
    BitBlt(oldFrameBuffer.dc, 0, 0, width, height, frameBuffer.dc, 0, 0, SRCCOPY);
    // active is already set, so the incoming title bar has no add button.
    ComposeFrame(newFrameBuffer.dc, client, CurrentFrame()->scroll);
    // Taken after both frames are ready, so the time spent composing does not shorten the slide.
    pageTransition.startTick = GetTickCount();
    InvalidateRect(window, &client, FALSE);
    SetTimer(window, TIMER_TRANSITION, TIMER_PERIOD_MS, NULL);
}

void DrawTransitionFrame(HWND window) {
    const RECT& client = screenLayout.clientRect;
    LONG w = client.right - client.left;
    LONG u = static_cast<LONG>(w * pageTransition.progress);
    if (u > w) {
        u = w;
    }
    if (u < 0) {
        u = 0;
    }
    LONG y0 = screenLayout.statusRect.bottom;
    LONG h = client.bottom - y0;
    HDC frame = frameBuffer.dc;
    if (pageTransition.mode == SlideBack) {
        BitBlt(frame, 0, y0, u, h, newFrameBuffer.dc, w - u, y0, SRCCOPY);
        BitBlt(frame, u, y0, w - u, h, oldFrameBuffer.dc, 0, y0, SRCCOPY);
    } else {
        BitBlt(frame, 0, y0, w - u, h, oldFrameBuffer.dc, u, y0, SRCCOPY);
        BitBlt(frame, w - u, y0, u, h, newFrameBuffer.dc, 0, y0, SRCCOPY);
    }
    // The status strip stays still, showing the old frame, for the whole slide.
    const RECT& strip = screenLayout.statusRect;
    BitBlt(frame, 0, strip.top, w, strip.bottom - strip.top, oldFrameBuffer.dc, 0, strip.top, SRCCOPY);
    if (pageTransition.progress == 1.0) {
        EndTransition(window);
    }
}

void EndTransition(HWND window) {
    pageTransition.active = 0;
    pageTransition.progress = 1.0;
    if (pageTransition.mode == SlideBack) {
        ClearSelection();
    }
    KillTimer(window, TIMER_TRANSITION);
    InvalidateRect(window, &screenLayout.clientRect, FALSE);
    ApplyTypingAfterTransition(window);
}
