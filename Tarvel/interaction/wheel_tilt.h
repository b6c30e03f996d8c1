// The optional navigation wheel and tilt sensor libraries (opened and closed at start-up and
// shutdown; see message_map.h), and the tilt read the kinetic step uses.
#pragma once

#include "win32.h"

#define WHEEL_LIBRARY TEXT("HTCAPI.dll")
#define SENSOR_LIBRARY TEXT("HTCSensorSDK.dll")

// What the sensor library fills; only the angle is used.
struct TiltReading {
    LONG reserved0;
    LONG reserved1;
    LONG angle;  // degrees
    LONG reserved3;
    LONG reserved4;
};
static_assert(sizeof(TiltReading) == 20, "the sensor fills a 20-byte reading");

// The angle read when tilt scrolling began.
extern LONG tiltReference;

// The sensor's own result (which no caller uses); 0 and nothing read when the sensor is not open.
DWORD ReadTiltSensor(TiltReading* reading);
// Reads the sensor; true with the current tilt angle in degrees when the sensor is open.
bool ReadTiltAngle(LONG* angle);
