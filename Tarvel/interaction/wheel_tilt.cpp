// The navigation wheel and tilt sensor; their behaviour comes with the touch and key work.
#include "Tarvel/interaction/wheel_tilt.h"
#include "Tarvel/shell/message_map.h"

LONG tiltReference = 0;

LRESULT CALLBACK OnTilt(HWND, UINT, WPARAM, LPARAM) { return 0; }
LONG OpenNavWheel(HWND) { return 0; }
LONG OpenTiltSensor(HWND) { return 0; }
void CloseNavWheel() {}
void CloseTiltSensor() {}
bool ReadTiltAngle(LONG*) { return false; }
