// The three motions of the launcher window, each advanced by the real time since its last step
// (tick differences are unsigned 32-bit, so a wrap of the counter changes nothing).
#include <cmath>

#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/interaction/type_find.h"
#include "Tarvel/interaction/wheel_tilt.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"

#define FRICTION_PER_MS 0.001
#define ELASTIC_FACTOR 0.5
#define MIN_OVERSHOOT_STEP 1.0
#define TILT_GAIN 0.2
#define DEGREES_TO_RADIANS (3.141592654 / 180)
#define EASE_EXPONENT 3.0

static double Elapsed(DWORD now, DWORD since) { return static_cast<double>(static_cast<DWORD>(now - since)); }

static void RepaintList(HWND window) {
    InvalidateRect(window, &screenLayout.listRect, FALSE);
    UpdateWindow(window);
}

static void KineticStep(HWND window, DWORD now) {
    LONG s = CurrentFrame()->scroll;
    LONG maxScroll = listGeometry.maxScroll;
    // A step in the same millisecond as the previous one counts as one millisecond, so the
    // overshoot speed stays finite and the step still moves.
    double dt = Elapsed(now, scrollState.lastTick);
    if (dt <= 0.0) {
        dt = 1.0;
    }
    double& velocity = scrollState.velocity;
    if (s < 0) {
        velocity = (s * ELASTIC_FACTOR) / dt;
    } else if (s > maxScroll) {
        velocity = ((s - maxScroll) * ELASTIC_FACTOR) / dt;
    } else {
        double f = dt * velocity * FRICTION_PER_MS;
        velocity = std::fabs(f) > std::fabs(velocity) ? 0.0 : velocity - f;
        LONG angle = 0;
        if (scrollState.tiltActive && ReadTiltAngle(&angle)) {
            LONG difference = static_cast<LONG>(static_cast<DWORD>(angle) - static_cast<DWORD>(tiltReference));
            double magnitude = std::fabs(static_cast<double>(difference));
            // Signed, so that a sensor reporting angles below zero still turns the list round.
            double sign = difference < 0 ? -1.0 : 1.0;
            velocity += sign * std::sin(magnitude * DEGREES_TO_RADIANS) * TILT_GAIN;
        }
    }
    double d = dt * velocity;
    if (d > -MIN_OVERSHOOT_STEP && d < 0.0 && s < 0) {
        d = -MIN_OVERSHOOT_STEP;
    }
    if (d > 0.0 && d < MIN_OVERSHOOT_STEP && s > maxScroll) {
        d = MIN_OVERSHOOT_STEP;
    }
    LONG m = static_cast<LONG>(d);
    if (m == 0 && !scrollState.tiltActive) {
        KillTimer(window, TIMER_KINETIC);
        scrollState.scrollActive = false;
        velocity = 0.0;
    }
    scrollState.lastTick = now;
    CurrentFrame()->scroll = s - m;
    RepaintList(window);
}

static void ScrollToStep(HWND window, DWORD now) {
    KillTimer(window, TIMER_KINETIC);
    double t = Elapsed(now, scrollState.scrollStartTick);
    scrollState.scrollElapsed = t;
    if (t < scrollState.scrollDuration) {
        scrollState.scrollActive = true;
        double x = t / scrollState.scrollDuration;
        double e = std::pow(x - 1.0, EASE_EXPONENT) + 1.0;
        // Only a press reads this speed; the first step may come in the starting millisecond.
        double divisor = t > 0.0 ? t : 1.0;
        scrollState.velocity = (e * scrollState.scrollDistance - scrollState.scrollFrom) / divisor;
        CurrentFrame()->scroll = scrollState.scrollFrom + static_cast<LONG>(e * scrollState.scrollDistance);
    } else {
        scrollState.velocity = 0.0;
        scrollState.scrollActive = false;
        KillTimer(window, TIMER_SCROLL_TO);
        CurrentFrame()->scroll = scrollState.scrollFrom + scrollState.scrollDistance;
        // The steps above stopped the kinetic timer; tilt scrolling that is on needs it back.
        if (scrollState.tiltActive) {
            scrollState.lastTick = now;
            SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
        }
    }
    RepaintList(window);
}

static void TransitionStep(HWND window, DWORD now) {
    double p = pageTransition.durationMs > 0
                   ? Elapsed(now, pageTransition.startTick) / static_cast<double>(pageTransition.durationMs)
                   : 1.0;
    if (p > 1.0) {
        p = 1.0;
    }
    pageTransition.progress = p;
    // The paint that draws progress 1.0 ends the transition and kills this timer.
    InvalidateRect(window, &screenLayout.clientRect, FALSE);
    UpdateWindow(window);
}

LRESULT CALLBACK OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD now = GetTickCount();
    switch (wParam) {
    case TIMER_KINETIC:
        KineticStep(window, now);
        break;
    case TIMER_SCROLL_TO:
        ScrollToStep(window, now);
        break;
    case TIMER_TRANSITION:
        TransitionStep(window, now);
        break;
    case TIMER_TYPE_TO_FIND:
        EndTyping(window);
        UpdateWindow(window);
        break;
    default:
        UpdateWindow(window);
        break;
    }
    return 0;
}
