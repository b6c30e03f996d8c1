// Stands in for the device maker's tilt sensor library: it reports a tilt angle and posts WM_TILT,
// the event that starts or ends tilt scrolling. Built once whole and once without
// HTCSensorGetDataOutput, to show what a library with a missing entry point does.
//
// A test in the program's process sets the angle with StandinSetTiltAngle and posts an event to
// the window in front with StandinTilt. A run of the real program tilts the device with two
// variables, read by HTCSensorOpen:
//   TARVEL_TILT_START   a WM_TILT wParam (0x5100 starts tilt scrolling) that HTCSensorOpen posts,
//                       before it returns, to the launcher's window (class "Tarvel"): no window is
//                       in front yet while the program starts;
//   TARVEL_TILT_ANGLES  comma-separated angles in degrees that successive HTCSensorGetDataOutput
//                       calls report in turn, the last one from then on ("40,30,30,40").
// A list that does not read is reported on stderr and taken as unset.
#include <cstring>
#include <vector>

#include "win32.h"

#include "tests/standins/scripted_list.h"

#define WM_TILT_MESSAGE 0x04D1
#define SENSOR_HANDLE reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5E50))
#define LAUNCHER_WINDOW_CLASS TEXT("Tarvel")

namespace {

LONG tiltAngle = 0;
std::vector<long> scriptedAngles;  // still to report, front first
size_t nextAngle = 0;
DWORD openedSensor = 0;
bool open = false;

void ReadScriptedTilt() {
    scriptedAngles = ScriptedList("TARVEL_TILT_ANGLES");
    nextAngle = 0;
    std::vector<long> start = ScriptedList("TARVEL_TILT_START");
    if (start.size() > 1) {
        std::fprintf(stderr, "TARVEL_TILT_START: one wParam, not a list\n");
        std::fflush(stderr);
    } else if (start.size() == 1) {
        HWND launcher = FindWindowW(LAUNCHER_WINDOW_CLASS, nullptr);
        if (launcher != nullptr) PostMessageW(launcher, WM_TILT_MESSAGE, static_cast<WPARAM>(start[0]), 0);
    }
}

}  // namespace

extern "C" {

STANDIN_EXPORT HANDLE WINAPI HTCSensorOpen(DWORD sensor) {
    openedSensor = sensor;
    open = true;
    ReadScriptedTilt();
    return SENSOR_HANDLE;
}

STANDIN_EXPORT DWORD WINAPI HTCSensorClose(HANDLE sensor) {
    if (sensor == SENSOR_HANDLE) open = false;
    return 1;
}

#ifndef STANDIN_WITHOUT_DATA_OUTPUT
// A 20-byte reading; the angle in degrees at byte offset 8.
STANDIN_EXPORT DWORD WINAPI HTCSensorGetDataOutput(HANDLE sensor, void* reading) {
    if (sensor != SENSOR_HANDLE || !open || reading == nullptr) return 0;
    if (nextAngle < scriptedAngles.size()) tiltAngle = static_cast<LONG>(scriptedAngles[nextAngle++]);
    unsigned char bytes[20] = {};
    std::memcpy(bytes + 8, &tiltAngle, sizeof(tiltAngle));
    std::memcpy(reading, bytes, sizeof(bytes));
    return 1;
}
#endif

// For tests: the angle the next readings report, in place of any scripted ones left.
STANDIN_EXPORT void StandinSetTiltAngle(LONG degrees) {
    tiltAngle = degrees;
    scriptedAngles.clear();
    nextAngle = 0;
}

// For tests: a tilt event with this wParam, sent as the device sends them, to the window in front.
STANDIN_EXPORT void StandinTilt(WPARAM code) { PostMessageW(GetForegroundWindow(), WM_TILT_MESSAGE, code, 0); }

// For tests: the sensor number it was opened with while it is open, else 0.
STANDIN_EXPORT DWORD StandinOpenSensor() { return open ? openedSensor : 0; }

}  // extern "C"
