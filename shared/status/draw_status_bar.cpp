#include "shared/status/status_bar.h"

namespace {

// Skin x of each picture of the strip row, in strip units.
#define SKIN_SIGNAL_LIT 0
#define SKIN_SIGNAL_DARK 20
#define SKIN_RING_OTHER 40
#define SKIN_RING_ZERO 61
#define SKIN_RING_ONE 84
#define SKIN_BLUETOOTH_ON 107
#define SKIN_WIFI 127
#define SKIN_BLUETOOTH_AUDIO 169
#define SKIN_DATA 188
#define SKIN_STRIP_BACKGROUND 208
#define SKIN_TEXT_COLOUR 212
#define SKIN_BATTERY_FRAME 219
#define SKIN_BATTERY_FILL 220
#define SKIN_BATTERY_EMPTY 236

struct Strip {
    HDC target;
    HDC skin;
    int top;
    int height;
    int u;
};

void CopyPicture(const Strip& s, int x, int skinX, int width) {
    BitBlt(s.target, x, s.top, width * s.u, s.height, s.skin, skinX * s.u, 0, SRCCOPY);
}

void StretchColumn(const Strip& s, int x, int width, int skinX) {
    StretchBlt(s.target, x, s.top, width, s.height, s.skin, skinX * s.u, 0, 1, 16 * s.u, SRCCOPY);
}

}  // namespace

void DrawStatusBar(HDC target, int left, int top, int right, int bottom, HDC skin, HFONT font, LPCWSTR overrideText) {
    const int height = bottom - top;
    const int u = height / 16;
    if (u <= 0) return;
    const Strip s = {target, skin, top, height, u};

    SetTextColor(target, GetPixel(skin, SKIN_TEXT_COLOUR * u, 0));
    SetBkMode(target, TRANSPARENT);
    HGDIOBJ previousFont = SelectObject(target, font);

    StretchBlt(target, left, top, right - left, height, skin, SKIN_STRIP_BACKGROUND * u, 0, 4 * u, height, SRCCOPY);

    // The first c units of the lit bars, then the rest of the dark ones.
    const int c = statusBar.signalLevel * 20 / 5;
    CopyPicture(s, left, SKIN_SIGNAL_LIT, c);
    CopyPicture(s, left + c * u, SKIN_SIGNAL_DARK + c, 20 - c);

    // The texts are placed from the strip's own corner, one unit below its top.
    SetTextAlign(target, TA_LEFT | TA_TOP);
    LPCWSTR name = (overrideText != NULL && overrideText[0] != 0) ? overrideText : statusBar.operatorName;
    RECT nameRect = {left + 22 * u, top + u, right, bottom};
    DrawTextW(target, name, -1, &nameRect, DT_NOPREFIX | DT_NOCLIP);

    const int d = right - 21 * u;
    CopyPicture(s, d, SKIN_BATTERY_FRAME, 21);
    StretchColumn(s, d + u, 17 * u, SKIN_BATTERY_EMPTY);
    if (statusBar.batteryLevel > 0) {
        // A full battery reaches one unit past the strip; it is cut at the strip's edge.
        int fillLeft = right - 20 * u;
        int fillWidth = statusBar.batteryLevel * u;
        if (fillWidth > right - fillLeft) fillWidth = right - fillLeft;
        StretchColumn(s, fillLeft, fillWidth, SKIN_BATTERY_FILL);
    }

    int x;
    if (statusBar.ringModeOne) {
        x = d - 20 * u;
        CopyPicture(s, x, SKIN_RING_ONE, 17);
    } else if (statusBar.ringModeZero) {
        x = d - 19 * u;
        CopyPicture(s, x, SKIN_RING_ZERO, 16);
    } else {
        x = d - 20 * u;
        CopyPicture(s, x, SKIN_RING_OTHER, 17);
    }
    if (statusBar.bluetoothBit0) {
        x -= 14 * u;
        CopyPicture(s, x, SKIN_BLUETOOTH_ON, 11);
    }
    if (statusBar.bluetoothBit2) {
        x -= 20 * u;
        CopyPicture(s, x, SKIN_BLUETOOTH_AUDIO, 17);
    }
    if (statusBar.wifiBit1) {
        x -= 24 * u;
        CopyPicture(s, x, SKIN_WIFI, 21);
    }
    if (statusBar.dataConnection) CopyPicture(s, x - 20 * u, SKIN_DATA, 17);

    // The time comes last and stays clear of the icons: centred while there is room, else ending
    // one unit left of the leftmost icon, so that a full row of icons never hides the clock.
    const int iconsLeft = statusBar.dataConnection ? x - 20 * u : x;
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(target, statusBar.timeText, static_cast<int>(wcslen(statusBar.timeText)), &extent);
    RECT timeRect = {left, top + u, right, bottom};
    UINT timeFormat = DT_CENTER | DT_NOCLIP;
    if (left + (right - left - extent.cx) / 2 + extent.cx > iconsLeft - u) {
        timeRect.right = iconsLeft - u;
        timeFormat = DT_RIGHT | DT_NOCLIP;
    }
    DrawTextW(target, statusBar.timeText, -1, &timeRect, timeFormat);

    SelectObject(target, previousFont);
}
