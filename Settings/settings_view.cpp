/*
 * Works out the window's areas, back buffers and scroll limits in the shared settingsView, which
 * drawing, touch and timers rely on. LayoutSettingsWindow rebuilds them for the current client
 * size, and UpdateScrollLimits has to run again when the open list's height changes.
 */
#include "Settings/settings_view.h"

#include "Settings/option_model.h"
#include "Settings/settings_app.h"
#include "shared/skin/skin.h"

SettingsView settingsView;

void ResetSettingsView() { settingsView = SettingsView{}; }

// Deletes the old context and bitmap first; a failed delete leaves everything as it was.
static bool RebuildBackBuffer(HDC windowDC, int width, int height, HDC* buffer, HBITMAP* bitmap) {
    if (*buffer != nullptr && !DeleteDC(*buffer)) return false;
    *buffer = CreateCompatibleDC(windowDC);
    // A bitmap still selected into a context cannot be deleted, which is why the context goes
    // first.
    if (*bitmap != nullptr && !DeleteObject(*bitmap)) return false;
    *bitmap = CreateCompatibleBitmap(windowDC, width, height);
    SelectObject(*buffer, *bitmap);
    return true;
}

// The open list is drawn whole before a slice of it is shown, so its buffer holds the longest
// list even when that is taller than the window.
static int ChoiceListBufferHeight(int clientHeight) {
    // At scale 2 this is 32 entries of 72 pixels, or 2304.
    int longest = CHOICE_CAPACITY * ENTRY_HEIGHT * displayScale;
    return clientHeight > longest ? clientHeight : longest;
}

void LayoutSettingsWindow(HWND window) {
    SettingsView& view = settingsView;
    HDC windowDC = GetDC(window);
    GetClientRect(window, &view.windowArea);
    view.stripArea = view.windowArea;
    view.listArea = view.windowArea;
    int stripHeight = SettingsFullScreen() ? STRIP_HEIGHT * displayScale : 0;
    view.listArea.top = view.windowArea.top + stripHeight;
    // In full screen at scale 2 the strip takes 32 pixels; otherwise it has no height and the list
    // fills the window.
    view.stripArea.bottom = view.listArea.top;
    view.viewportHeight = view.listArea.bottom - view.listArea.top;

    int width = view.windowArea.right - view.windowArea.left;
    int height = view.windowArea.bottom - view.windowArea.top;
    if (RebuildBackBuffer(windowDC, width, height, &view.composeBuffer, &view.composeBitmap) &&
        RebuildBackBuffer(windowDC, width, ChoiceListBufferHeight(height), &view.choiceListBuffer,
                          &view.choiceListBitmap)) {
        // The skin is loaded only while there is no skin bitmap, so a later resize reuses it.
        if (skinImage.bitmap == nullptr) LoadSkin(windowDC, view.choiceListBuffer, SettingsSkinPath());
        BuildBackgroundStrip(STRIP_REPEAT_SETTINGS);
        UpdateScrollLimits();
    }
    ReleaseDC(window, windowDC);
}

void UpdateScrollLimits() {
    SettingsView& view = settingsView;
    int content = OPTION_COUNT * OPTION_ROW_HEIGHT * displayScale;
    if (expandedRow >= 0)
        content += view.animating ? (int)(view.openListHeight * view.animProgress) : view.openListHeight;
    view.listContentHeight = content;
    view.scrollMin = 0;
    // At scale 1 six rows make 216 pixels and an open list of five entries adds 180. In a viewport
    // of 304 that leaves a scrollMax of 92; content that fits gives 0.
    int overflow = content - view.viewportHeight;
    view.scrollMax = overflow > 0 ? overflow : 0;
}

int VisibleListHeight() {
    const SettingsView& view = settingsView;
    // Progress runs from 0 to 1 in both directions, so closing uses the remainder. At 0.25 a list
    // of 180 pixels shows 45 while opening and 135 while closing.
    if (view.animDirection == ANIM_OPEN) return (int)(view.openListHeight * view.animProgress);
    return (int)((1.0 - view.animProgress) * view.openListHeight);
}
