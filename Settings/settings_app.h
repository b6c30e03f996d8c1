// The settings process: its instance, its settings record, its window procedure and handlers.
#pragma once

#include "win32.h"
#include "shared/skin/display_scale.h"

struct AppSettings;

#define SETTINGS_CLASS_NAME TEXT("Tarvel Settings")
#define SETTINGS_TITLE TEXT("Tarvel Settings")
#define LAUNCHER_CLASS_NAME TEXT("Tarvel")
// A second copy brings the running one forward and ends with this code.
#define EXIT_ALREADY_RUNNING 16

extern HINSTANCE settingsInstance;
extern AppSettings* settingsRecord;  // loaded once at start-up, kept until the process ends

// Returns the settings window, or none when this copy must end.
HWND SettingsInitInstance(HINSTANCE instance, int showCommand);
// The FullScreen option as read at start; it governs this program until it ends.
bool SettingsFullScreen();
// The skin picture's path as read at start (empty before).
LPCWSTR SettingsSkinPath();

struct SettingsMessageRow {
    UINT message;
    WNDPROC handler;
};

#define SETTINGS_MESSAGE_ROWS 10
extern const SettingsMessageRow settingsMessageMap[SETTINGS_MESSAGE_ROWS];

LRESULT CALLBACK SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- handlers ------------------------------------------------------------------------------------
LRESULT CALLBACK SettingsOnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsOnStatusChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
