// The settings window's areas, scroll limits, open/close state and back buffers, and its drawing.
#pragma once

#include "win32.h"

// Sizes in units of displayScale pixels.
#define OPTION_ROW_HEIGHT 36
#define ENTRY_HEIGHT 36
#define STRIP_HEIGHT 16
#define TEXT_INSET 8
#define CHOICE_LIST_INSET 8
#define ENTRY_TEXT_INSET 16
#define MARK_DIAMETER 8

#define ANIM_OPEN 0
#define ANIM_CLOSE 1

#define CREDIT_TEXT TEXT("Tarvel v0.3 (c) Morvane Works")

struct SettingsView {
    RECT windowArea;
    RECT stripArea;  // empty (bottom = top of windowArea) when FullScreen is off
    RECT listArea;
    int viewportHeight;
    int listContentHeight;
    int scrollPos;  // may lie beyond the limits while the user drags
    int scrollMin;
    int scrollMax;
    int openListHeight;
    bool animating;
    int animDirection;
    double animProgress;
    HDC composeBuffer;
    HBITMAP composeBitmap;
    HDC choiceListBuffer;
    HBITMAP choiceListBitmap;
};

extern SettingsView settingsView;

// Forgets the scroll position and the animation (start-up); the back buffers stay.
void ResetSettingsView();
void LayoutSettingsWindow(HWND window);
// WM_SIZE: the display scale, fonts, skin, buffers and layout of the screen as it is now, the open
// list and the scroll position kept within the new range; invalidates the window.
void FollowSettingsScreen(HWND window);
void UpdateScrollLimits();
void RenderSettingsFrame(HDC frame, HDC list, int paintLeft, int paintTop);
void DrawChoiceList(HDC target, const RECT* area, LPCWSTR currentValue);
void DrawToggleValue(HDC target, const RECT* row, bool on);
void DrawChoiceValue(HDC target, const RECT* row, LPCWSTR value);
// The text a row shows on its right: "ON", "OFF", the value, or "AUTO" for an empty choice.
LPCWSTR ShownValue(int row);
// The visible height of the open list in the current animation frame.
int VisibleListHeight();
