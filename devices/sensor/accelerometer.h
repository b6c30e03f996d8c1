// The accelerometer of the Linux IIO devices in sysfs, read as the device's pitch.
#pragma once

#include <string>

struct Accelerometer {
    std::string folder;  // the IIO device's folder
    double scale[3] = {1.0, 1.0, 1.0};
    // Sensor axes to the screen's (x to the right, y to the top, z out of the screen), by rows.
    double mount[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The first IIO device under root (in name order) with the three raw axes; false when none has.
bool FindAccelerometer(const std::string& root, Accelerometer* found);
// How far the top edge is raised from lying flat, in whole degrees; false when a file does not read.
bool ReadPitch(const Accelerometer& accelerometer, long* degrees);
