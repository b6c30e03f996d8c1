/*
 * Mirrors the device's status values, most of them registry values, into the one statusBar record
 * that DrawStatusBar paints from. RegisterStatusNotifications asks the platform to post
 * WM_STATUSCHANGE to the window when a listed value changes, then fills the record with a full
 * read. The posted mask bit tells ReadDeviceStatus which values to read again. The operator name
 * has no row in the table, so it is read when a caller's mask holds STATUS_OPERATOR, as STATUS_ALL
 * does. CloseStatusNotifications ends the registrations.
 */
#include "shared/status/status_bar.h"

StatusBar statusBar;

namespace {

#define PHONE_KEY TEXT("System\\State\\Phone")
#define HARDWARE_KEY TEXT("System\\State\\Hardware")

struct NotificationRow {
    HKEY root;
    LPCWSTR path;
    LPCWSTR value;
    // The two STATUS_WIFI_DATA rows share a bit, so a change in either value reads both again.
    DWORD maskBit;
};

// The registration order is the slot order of notifyHandles.
const NotificationRow NOTIFICATIONS[STATUS_NOTIFY_SLOTS] = {
    {HKEY_LOCAL_MACHINE, PHONE_KEY, TEXT("Signal Strength Raw"), STATUS_SIGNAL},
    {HKEY_LOCAL_MACHINE, TEXT("System\\State\\DateTime"), TEXT("Time"), STATUS_TIME},
    {HKEY_LOCAL_MACHINE, TEXT("System\\State\\Battery"), TEXT("Main"), STATUS_BATTERY},
    {HKEY_LOCAL_MACHINE, HARDWARE_KEY, TEXT("Bluetooth"), STATUS_BLUETOOTH},
    {HKEY_CURRENT_USER, TEXT("ControlPanel\\Notifications\\ShellOverrides"), TEXT("Mode"), STATUS_RINGMODE},
    {HKEY_LOCAL_MACHINE, HARDWARE_KEY, TEXT("WiFi"), STATUS_WIFI_DATA},
    {HKEY_LOCAL_MACHINE, TEXT("System\\State\\Connections"), TEXT("Count"), STATUS_WIFI_DATA},
};

bool ReadValue(HKEY root, LPCWSTR path, LPCWSTR name, DWORD* value) {
    return SUCCEEDED(RegistryGetDWORD(root, path, name, value));
}

}  // namespace

// Values above the platform's 0 to 100 would otherwise give bars wider than the picture.
int SignalLevelFromRaw(DWORD raw) {
    // The fraction is dropped: 99 gives 4.95 and so 4 bars, 19 gives none. Even the largest DWORD
    // stays within an int here, so the clamp below sees no negative number.
    int level = static_cast<int>(raw * 0.05);
    return level > STATUS_SIGNAL_LEVELS ? STATUS_SIGNAL_LEVELS : level;
}

int BatteryUnitsFromMain(DWORD main) {
    // The charge is in the high word alone. 40 percent gives 8.4 + 0.5, cut to 8 units, and 100
    // gives 21; 2 percent or less gives 0, for which DrawStatusBar draws no fill.
    DWORD percent = HIWORD(main);
    if (percent > 100) percent = 100;
    return static_cast<int>(percent * 0.21 + 0.5);
}

void ReadDeviceStatus(DWORD mask) {
    DWORD value = 0;
    if ((mask & STATUS_SIGNAL) && ReadValue(HKEY_LOCAL_MACHINE, PHONE_KEY, TEXT("Signal Strength Raw"), &value)) {
        statusBar.signalLevel = SignalLevelFromRaw(value);
    }
    if (mask & STATUS_OPERATOR) {
        // Read into a local buffer first, so that a failed read leaves the name on show untouched.
        WCHAR name[STATUS_OPERATOR_CCH] = {};
        if (SUCCEEDED(RegistryGetString(HKEY_LOCAL_MACHINE, PHONE_KEY, TEXT("Current Operator Name"), name,
                                        STATUS_OPERATOR_CCH))) {
            CopyText(statusBar.operatorName, name);
        }
    }
    if (mask & STATUS_TIME) {
        WCHAR text[STATUS_TIME_CCH] = {};
        // With no time passed, this formats the current local time; the registry's time value
        // serves only as the trigger.
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, NULL, NULL, text, STATUS_TIME_CCH) > 0) {
            CopyText(statusBar.timeText, text);
        }
    }
    if ((mask & STATUS_BATTERY) && ReadValue(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Battery"), TEXT("Main"), &value)) {
        statusBar.batteryLevel = BatteryUnitsFromMain(value);
    }
    if ((mask & STATUS_BLUETOOTH) && ReadValue(HKEY_LOCAL_MACHINE, HARDWARE_KEY, TEXT("Bluetooth"), &value)) {
        statusBar.bluetoothBit0 = (value & 1) != 0;
        statusBar.bluetoothBit2 = (value & 4) != 0;
    }
    if ((mask & STATUS_RINGMODE) &&
        ReadValue(HKEY_CURRENT_USER, TEXT("ControlPanel\\Notifications\\ShellOverrides"), TEXT("Mode"), &value)) {
        // Any value but 0 and 1 clears both flags, and DrawStatusBar then takes its third ring
        // picture.
        statusBar.ringModeZero = value == 0;
        statusBar.ringModeOne = value == 1;
    }
    if (mask & STATUS_WIFI_DATA) {
        if (ReadValue(HKEY_LOCAL_MACHINE, HARDWARE_KEY, TEXT("WiFi"), &value)) statusBar.wifiBit1 = (value & 2) != 0;
        if (ReadValue(HKEY_LOCAL_MACHINE, TEXT("System\\State\\Connections"), TEXT("Count"), &value)) {
            statusBar.dataConnection = value != 0;
        }
    }
}

void RegisterStatusNotifications(HWND window) {
    for (int i = 0; i < STATUS_NOTIFY_SLOTS; ++i) {
        const NotificationRow& row = NOTIFICATIONS[i];
        RegistryNotifyWindow(row.root, row.path, row.value, window, WM_STATUSCHANGE, row.maskBit, NULL,
                             &statusBar.notifyHandles[i]);
    }
    // Read after registering, so that a change between the two steps still posts a message.
    ReadDeviceStatus(STATUS_ALL);
}

void CloseStatusNotifications() {
    for (int i = 0; i < STATUS_NOTIFY_SLOTS; ++i) {
        if (statusBar.notifyHandles[i] != 0) {
            RegistryCloseNotification(statusBar.notifyHandles[i]);
            // Zero marks a slot as closed, so a second call skips it.
            statusBar.notifyHandles[i] = 0;
        }
    }
}
