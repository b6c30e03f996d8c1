// The optional navigation wheel and tilt sensor libraries (opened and closed at start-up and
// shutdown; see message_map.h), and the tilt read the kinetic step uses.
#pragma once

#include "win32.h"

// The angle read when tilt scrolling began.
extern LONG tiltReference;

// Reads the sensor; true with the current tilt angle in degrees (the reading's 32-bit value at
// byte offset 8) when the sensor is open.
bool ReadTiltAngle(LONG* angle);
