// Stands in for the device maker's tilt sensor library: it reports the angle a test sets and
// posts WM_TILT with the code a test gives to the program's window in front. Built once whole and
// once without HTCSensorGetDataOutput, to show what a library with a missing entry point does.
#include <cstring>

#include "win32.h"

#define WM_TILT_MESSAGE 0x04D1
#define SENSOR_HANDLE reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5E50))

namespace {

LONG tiltAngle = 0;
DWORD openedSensor = 0;
bool open = false;

}  // namespace

extern "C" {

HANDLE HTCSensorOpen(DWORD sensor) {
    openedSensor = sensor;
    open = true;
    return SENSOR_HANDLE;
}

DWORD HTCSensorClose(HANDLE sensor) {
    if (sensor == SENSOR_HANDLE) open = false;
    return 1;
}

#ifndef STANDIN_WITHOUT_DATA_OUTPUT
// A 20-byte reading; the angle in degrees at byte offset 8.
DWORD HTCSensorGetDataOutput(HANDLE sensor, void* reading) {
    if (sensor != SENSOR_HANDLE || !open || reading == nullptr) return 0;
    unsigned char bytes[20] = {};
    std::memcpy(bytes + 8, &tiltAngle, sizeof(tiltAngle));
    std::memcpy(reading, bytes, sizeof(bytes));
    return 1;
}
#endif

// For tests: the angle the next readings report.
void StandinSetTiltAngle(LONG degrees) { tiltAngle = degrees; }

// For tests: a tilt event with this wParam, sent as the device sends them, to the window in front.
void StandinTilt(WPARAM code) { PostMessageW(GetForegroundWindow(), WM_TILT_MESSAGE, code, 0); }

// For tests: the sensor number it was opened with while it is open, else 0.
DWORD StandinOpenSensor() { return open ? openedSensor : 0; }

}  // extern "C"
