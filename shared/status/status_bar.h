// The device status strip both programs draw across the top of their window when FullScreen is
// on: signal, operator, time, battery, ring mode, Bluetooth, Wi-Fi and data connection, read from
// the platform's status values and kept current by change notifications.
#pragma once

#include "win32.h"

// Posted for each registered change, with the change-mask bit of that value as lParam.
#define WM_STATUSCHANGE (WM_USER + 99)  // 0x463

// Change mask: which values ReadDeviceStatus reads.
#define STATUS_SIGNAL 1
#define STATUS_OPERATOR 2
#define STATUS_TIME 4
#define STATUS_BATTERY 8
#define STATUS_BLUETOOTH 16
#define STATUS_RINGMODE 32
#define STATUS_WIFI_DATA 64
#define STATUS_ALL 255

#define STATUS_NOTIFY_SLOTS 7
#define STATUS_OPERATOR_CCH 50
#define STATUS_TIME_CCH 12
#define STATUS_BATTERY_UNITS 21  // fill width of a full battery
#define STATUS_SIGNAL_LEVELS 5

// One per process, zero until the first read.
struct StatusBar {
    int signalLevel;  // 0 to 5
    WCHAR operatorName[STATUS_OPERATOR_CCH];
    WCHAR timeText[STATUS_TIME_CCH];
    int batteryLevel;  // fill width in strip units, 0 to 21
    bool bluetoothBit0;  // Bluetooth bit value 1: radio on
    bool bluetoothBit2;  // Bluetooth bit value 4: audio device connected
    bool wifiBit1;       // Wi-Fi bit value 2: connected
    bool ringModeZero;   // ring mode 0: sound
    bool ringModeOne;    // ring mode 1: vibrate
    bool dataConnection;
    HREGNOTIFY notifyHandles[STATUS_NOTIFY_SLOTS];
};
extern StatusBar statusBar;

// Registers the seven status notifications for the window, then reads every value once.
void RegisterStatusNotifications(HWND window);
void CloseStatusNotifications();
// Reads the values whose mask bits are set; a value that cannot be read keeps its last state.
void ReadDeviceStatus(DWORD mask);
// Draws the strip into (left, top, right, bottom) of target from the skin's top band. A non-empty
// overrideText is shown in place of the operator name.
void DrawStatusBar(HDC target, int left, int top, int right, int bottom, HDC skin, HFONT font, LPCWSTR overrideText);

// The status values' conversions, as ReadDeviceStatus applies them.
int SignalLevelFromRaw(DWORD raw);
int BatteryUnitsFromMain(DWORD main);
