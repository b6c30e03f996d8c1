// The navigation wheel and the tilt sensor, served by the device maker's libraries when the device
// has them. Both libraries stay loaded until the process ends.
#include "Tarvel/interaction/wheel_tilt.h"

#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/shell/message_map.h"

// The mode numbers belong to the wheel library: open with 1, then ask for 4 and 5.
#define NAV_OPEN_MODE 1
#define NAV_MODE_FIRST 4
#define NAV_MODE_SECOND 5
#define SENSOR_TILT 1

// Start codes of WM_TILT in bits 8 to 15 of wParam; a low byte other than 0 ends tilt scrolling.
#define TILT_START_CODE 0x51
#define TILT_START_CODE_ALT 0x11

#define ENTRY_POINT_MISSING TEXT("Unable to find entry point")
#define ENTRY_POINT_CAPTION TEXT("Error")

typedef DWORD(WINAPI* NavOpenProc)(HWND window, DWORD mode);
typedef DWORD(WINAPI* NavSetModeProc)(HWND window, DWORD mode);
typedef DWORD(WINAPI* NavCloseProc)(DWORD mode);
typedef HANDLE(WINAPI* SensorOpenProc)(DWORD sensor);
typedef DWORD(WINAPI* SensorCloseProc)(HANDLE sensor);
// The reading as the library declares it: untyped bytes.
typedef DWORD(WINAPI* SensorGetDataProc)(HANDLE sensor, void* reading);

LONG tiltReference = 0;

namespace {

NavOpenProc navOpen = nullptr;
NavSetModeProc navSetMode = nullptr;
NavCloseProc navClose = nullptr;
SensorOpenProc sensorOpen = nullptr;
SensorCloseProc sensorClose = nullptr;
SensorGetDataProc sensorGetData = nullptr;
HANDLE sensorHandle = nullptr;

template <typename Proc>
Proc EntryPoint(HMODULE library, const WCHAR* name) {
    // Through the generic function type, which every entry point may be cast from.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddressW(library, name)));
}

void ForgetWheel() {
    navOpen = nullptr;
    navSetMode = nullptr;
    navClose = nullptr;
}

void ForgetSensor() {
    sensorOpen = nullptr;
    sensorClose = nullptr;
    sensorGetData = nullptr;
}

}  // namespace

LONG OpenNavWheel(HWND window) {
    ForgetWheel();
    HMODULE library = LoadLibraryW(WHEEL_LIBRARY);
    if (library == nullptr) return 0;
    navOpen = EntryPoint<NavOpenProc>(library, TEXT("HTCNavOpen"));
    navSetMode = EntryPoint<NavSetModeProc>(library, TEXT("HTCNavSetMode"));
    navClose = EntryPoint<NavCloseProc>(library, TEXT("HTCNavClose"));
    if (navOpen == nullptr || navSetMode == nullptr || navClose == nullptr) {
        MessageBoxW(window, ENTRY_POINT_MISSING, ENTRY_POINT_CAPTION, MB_TOPMOST);
        ForgetWheel();
        return 0;
    }
    navOpen(window, NAV_OPEN_MODE);
    navSetMode(window, NAV_MODE_FIRST);
    navSetMode(window, NAV_MODE_SECOND);
    return 1;
}

LONG OpenTiltSensor(HWND) {
    ForgetSensor();
    HMODULE library = LoadLibraryW(SENSOR_LIBRARY);
    if (library == nullptr) return 0;
    sensorOpen = EntryPoint<SensorOpenProc>(library, TEXT("HTCSensorOpen"));
    sensorClose = EntryPoint<SensorCloseProc>(library, TEXT("HTCSensorClose"));
    sensorGetData = EntryPoint<SensorGetDataProc>(library, TEXT("HTCSensorGetDataOutput"));
    if (sensorOpen == nullptr || sensorClose == nullptr || sensorGetData == nullptr) {
        // The sensor's message has no owner window.
        MessageBoxW(nullptr, ENTRY_POINT_MISSING, ENTRY_POINT_CAPTION, MB_TOPMOST);
        ForgetSensor();
        return 0;
    }
    sensorHandle = sensorOpen(SENSOR_TILT);
    return 1;
}

// Closed once, at the window's end; what is closed is forgotten, so nothing is closed twice.
void CloseNavWheel() {
    if (navClose != nullptr) {
        navClose(NAV_MODE_SECOND);
        navClose(NAV_MODE_FIRST);
    }
    ForgetWheel();
}

void CloseTiltSensor() {
    if (sensorClose != nullptr) sensorClose(sensorHandle);
    ForgetSensor();
    sensorHandle = nullptr;
}

DWORD ReadTiltSensor(TiltReading* reading) {
    if (sensorGetData == nullptr) return 0;
    return sensorGetData(sensorHandle, reading);
}

bool ReadTiltAngle(LONG* angle) {
    if (sensorGetData == nullptr) return false;
    TiltReading reading = {};
    ReadTiltSensor(&reading);
    *angle = reading.angle;
    return true;
}

LRESULT CALLBACK OnTilt(HWND window, UINT, WPARAM wParam, LPARAM) {
    if ((wParam & 0xFF) != 0) {
        // The list keeps its speed and comes to rest under friction.
        scrollState.tiltActive = false;
        return 0;
    }
    WPARAM code = (wParam >> 8) & 0xFF;
    if ((code == TILT_START_CODE || code == TILT_START_CODE_ALT) && sensorGetData != nullptr) {
        TiltReading reading = {};
        ReadTiltSensor(&reading);
        tiltReference = reading.angle;
        // With no motion under way the last step is long past: the first tilt step must count from
        // now, or it would carry the list by all the time since then.
        if (!scrollState.scrollActive && !scrollState.tiltActive) scrollState.lastTick = GetTickCount();
        SetTimer(window, TIMER_KINETIC, TIMER_PERIOD_MS, NULL);
        scrollState.tiltActive = true;
    }
    return 0;
}
