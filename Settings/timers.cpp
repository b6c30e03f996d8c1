#include <cmath>

#include "Settings/interaction.h"
#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/skin/skin.h"

GlideState settingsGlide;
OpenCloseTiming settingsOpenClose;

double ElapsedAtLeastOne(DWORD from, DWORD to) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    DWORD elapsed = to - from;
    return elapsed == 0 ? 1.0 : (double)elapsed;
}

void StartScrollTo(HWND window, int target, int durationMs) {
    SettingsView& view = settingsView;
    // Only the target is clamped. The start may lie outside the limits after a drag, which is how
    // the list glides back.
    if (target < view.scrollMin) target = view.scrollMin;
    if (target > view.scrollMax) target = view.scrollMax;
    settingsGlide.glideFrom = view.scrollPos;
    settingsGlide.glideDistance = target - settingsGlide.glideFrom;
    settingsGlide.glideDuration = durationMs;
    settingsGlide.glideStartTime = GetTickCount();
    SetTimer(window, TIMER_SCROLL_TO, TIMER_PERIOD_MS, nullptr);
}

void StartOpenCloseAnimation(HWND window, int direction, int durationMs) {
    SettingsView& view = settingsView;
    view.animProgress = 0.0;
    view.animating = true;
    settingsOpenClose.animDuration = durationMs;
    view.animDirection = direction;
    settingsOpenClose.animStartTime = GetTickCount();
    InvalidateRect(window, &view.windowArea, FALSE);
    SetTimer(window, TIMER_OPEN_CLOSE, TIMER_PERIOD_MS, nullptr);
}

void OpenChoiceRow(HWND window, int row) {
    // The row must be a choice row, as toggle rows have no filler. This overwrites the shared
    // list, so another open list has to finish closing first; pendingRow holds the new row until
    // then.
    choiceCount = kOptionTable[row].fillChoices(choiceEntries, optionValues[row], &kOptionTable[row]);
    settingsView.openListHeight = displayScale * choiceCount * ENTRY_HEIGHT;
    expandedRow = row;
    StartOpenCloseAnimation(window, ANIM_OPEN, OPEN_DURATION_MS);
}

static void RepaintList(HWND window) {
    InvalidateRect(window, &settingsView.listArea, FALSE);
    UpdateWindow(window);
}

static void KineticStep(HWND window) {
    SettingsView& view = settingsView;
    TouchState& touch = settingsTouch;
    DWORD now = GetTickCount();
    // A tick in the same millisecond as the last move counts as one millisecond.
    double dt = ElapsedAtLeastOne(touch.lastMoveTime, now);
    if (view.scrollPos < view.scrollMin) {
        // Outside the limits each step takes back half the overshoot: at -20 with a minimum of 0
        // and 10 ms elapsed, the velocity is -1, the step is -10 and the position becomes -10.
        touch.scrollVelocity = (view.scrollPos - view.scrollMin) * 0.5 / dt;
    } else if (view.scrollPos > view.scrollMax) {
        touch.scrollVelocity = (view.scrollPos - view.scrollMax) * 0.5 / dt;
    } else {
        // Friction takes a thousandth of the speed per millisecond, so 2 pixels per ms loses 0.04
        // over 20 ms. A gap of more than a second would reverse the direction, so the speed is set
        // to 0 instead.
        double friction = touch.scrollVelocity * dt * 0.001;
        if (std::fabs(friction) > std::fabs(touch.scrollVelocity))
            touch.scrollVelocity = 0;
        else
            touch.scrollVelocity -= friction;
    }
    double step = dt * touch.scrollVelocity;
    // Half of a one-pixel overshoot would truncate to 0 and stop short of the limit, so the step
    // back is at least one whole pixel.
    if (step < 0 && step > -1.0 && view.scrollPos < view.scrollMin)
        step = -1.0;
    else if (step > 0 && step < 1.0 && view.scrollPos > view.scrollMax)
        step = 1.0;
    int moved = (int)step;
    // A step below one pixel ends the motion.
    if (moved == 0) {
        KillTimer(window, TIMER_KINETIC);
        touch.scrollVelocity = 0;
    }
    view.scrollPos -= moved;
    touch.lastMoveTime = now;
    RepaintList(window);
}

static void GlideStep(HWND window) {
    SettingsView& view = settingsView;
    GlideState& glide = settingsGlide;
    // Both timers write scrollPos, so the glide stops the kinetic one.
    KillTimer(window, TIMER_KINETIC);
    double elapsed = (double)(DWORD)(GetTickCount() - glide.glideStartTime);
    if (elapsed < glide.glideDuration) {
        double t = elapsed / glide.glideDuration;
        // Fast at first and slowing towards the end: halfway through the time the factor is 0.875,
        // so 70 of 80 pixels are done.
        double eased = (t - 1) * (t - 1) * (t - 1) + 1;
        view.scrollPos = glide.glideFrom + (int)(eased * glide.glideDistance);
    } else {
        settingsTouch.scrollVelocity = 0;
        KillTimer(window, TIMER_SCROLL_TO);
        // Sets the exact target, whatever the rounding of earlier steps.
        view.scrollPos = glide.glideFrom + glide.glideDistance;
    }
    RepaintList(window);
}

static void OpenCloseStep(HWND window) {
    SettingsView& view = settingsView;
    DWORD elapsed = GetTickCount() - settingsOpenClose.animStartTime;
    view.animProgress = (double)elapsed / (double)settingsOpenClose.animDuration;
    if (view.animProgress >= 1.0) {
        view.animating = false;
        view.animProgress = 1.0;
        KillTimer(window, TIMER_OPEN_CLOSE);
        if (pendingRow >= 0) {
            int row = pendingRow;
            pendingRow = -1;
            OpenChoiceRow(window, row);
        } else if (view.animDirection == ANIM_CLOSE) {
            view.openListHeight = 0;
            expandedRow = -1;
        }
        UpdateScrollLimits();
        // A list scrolled to its end leaves the view past the end of the shorter page: it glides
        // back as after a drag beyond the end, rather than stay on an empty screen.
        if (view.scrollPos > view.scrollMax || view.scrollPos < view.scrollMin)
            StartScrollTo(window, view.scrollPos, GLIDE_BACK_DURATION_MS);
    }
    InvalidateRect(window, &view.windowArea, FALSE);
    UpdateWindow(window);
}

LRESULT CALLBACK SettingsOnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
    case TIMER_KINETIC: KineticStep(window); break;
    case TIMER_SCROLL_TO: GlideStep(window); break;
    case TIMER_OPEN_CLOSE: OpenCloseStep(window); break;
    default: UpdateWindow(window); break;
    }
    return 0;
}

void ResetInteraction() {
    settingsTouch = TouchState{};
    settingsGlide = GlideState{};
    settingsOpenClose = OpenCloseTiming{};
}
