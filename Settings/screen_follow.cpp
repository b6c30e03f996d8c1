// A screen of another size lays the settings list out as a start on that screen would, keeping
// the values, the open list and as much of the scroll position as the new range allows.
#include "Settings/interaction.h"
#include "Settings/settings_app.h"
#include "Settings/settings_view.h"
#include "shared/skin/skin.h"

namespace {

int Rescaled(int pixels, int from, int to) { return MulDiv(pixels, to, from); }

// Pixel positions of one scale in the other, so that the same rows stay in view.
void RescaleMotion(int from, int to) {
    settingsView.scrollPos = Rescaled(settingsView.scrollPos, from, to);
    settingsView.openListHeight = Rescaled(settingsView.openListHeight, from, to);
    settingsGlide.glideFrom = Rescaled(settingsGlide.glideFrom, from, to);
    settingsGlide.glideDistance = Rescaled(settingsGlide.glideDistance, from, to);
    settingsTouch.scrollVelocity = settingsTouch.scrollVelocity * to / from;
}

// A list held by the finger is pulled back when released, and one that opens or closes glides
// back at the animation's end; otherwise the list is put within its range at once.
void KeepScrollInRange() {
    SettingsView& view = settingsView;
    int end = settingsGlide.glideFrom + settingsGlide.glideDistance;
    if (end > view.scrollMax) settingsGlide.glideDistance = view.scrollMax - settingsGlide.glideFrom;
    if (settingsTouch.dragActive || view.animating) return;
    if (view.scrollPos > view.scrollMax) view.scrollPos = view.scrollMax;
    if (view.scrollPos < view.scrollMin) view.scrollPos = view.scrollMin;
}

}  // namespace

void FollowSettingsScreen(HWND window) {
    FollowDisplayScale(window, RescaleMotion, LayoutSettingsWindow);
    KeepScrollInRange();
    InvalidateRect(window, &settingsView.windowArea, FALSE);
}
