// The tilt library's parts without the launcher: the gesture that switches tilt scrolling, fed
// readings at set times, and the accelerometer found and read in IIO trees of each kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/sensor/accelerometer.h"
#include "devices/sensor/tilt_gesture.h"
#include "tests/support/odd_files.h"
#include "tests/support/process_run.h"

namespace {

struct Reading {
    int64_t at;  // ms
    long angle;
};

// The events a run of readings gives, as "start@T" and "stop@T".
std::string Events(const std::vector<Reading>& readings) {
    TiltGesture gesture;
    std::string events;
    for (const Reading& r : readings) {
        TiltEvent event = StepTiltGesture(&gesture, r.angle, r.at);
        if (event == TiltEvent::None) continue;
        if (!events.empty()) events += " ";
        events += (event == TiltEvent::Start ? "start@" : "stop@") + std::to_string(r.at);
    }
    return events;
}

// Readings every 50 ms from `from` to `to` (inclusive) at one angle, then wobbling by `wobble`.
std::vector<Reading> Held(int64_t from, int64_t to, long angle, long wobble = 0) {
    std::vector<Reading> readings;
    for (int64_t t = from, i = 0; t <= to; t += 50, ++i) readings.push_back({t, angle + (i % 2 ? wobble : 0)});
    return readings;
}

std::vector<Reading> Then(std::vector<Reading> a, const std::vector<Reading>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TiltGesture, StartsWhenHeldStillInRangeAndStopsWhenLaidFlat) {
    struct Row {
        const char* name;
        std::vector<Reading> readings;
        const char* events;
    } rows[] = {
        {"held at 45 for half a second", Held(0, 600, 45), "start@500"},
        {"wobbling by 3 is still", Held(0, 600, 45, 3), "start@500"},
        {"wobbling by 4 is not", Held(0, 2000, 45, 4), ""},
        {"the range's ends", Then(Held(0, 600, 20), Then(Held(700, 1300, 0), Held(1400, 2000, 70))),
         "start@500 stop@1200 start@1900"},
        {"just outside the range", Then(Held(0, 1000, 19), Held(1050, 2000, 71)), ""},
        {"flat before a start ends nothing", Held(0, 1000, 0), ""},
        {"flat for half a second ends it", Then(Held(0, 500, 45), Held(550, 1200, 9)), "start@500 stop@1050"},
        {"top edge lowered is not flat", Then(Held(0, 500, 45), Held(550, 1500, -30)), "start@500"},
        {"flat broken off counts again",
         Then(Held(0, 500, 45), Then(Held(550, 900, 5), Then(Held(950, 950, 15), Held(1000, 2000, 0)))),
         "start@500 stop@1500"},
        {"held on while on starts nothing more", Held(0, 3000, 45), "start@500"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Events(row.readings), row.events);
    }
}

TEST(Accelerometer, FoundAndReadInTheScreensAxes) {
    std::string root = std::filesystem::temp_directory_path() / ("tarvel-iio-" + std::to_string(getpid()));
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // under root
        bool found;
        long pitch;
    } rows[] = {
        {"no folder", {}, false, 0},
        {"a device without the z axis", {{"a/in_accel_x_raw", "0"}, {"a/in_accel_y_raw", "5"}}, false, 0},
        {"flat", {{"a/in_accel_x_raw", "3"}, {"a/in_accel_y_raw", "0"}, {"a/in_accel_z_raw", "100"}}, true, 0},
        {"raised 30 degrees, one scale",
         {{"a/in_accel_x_raw", "0"}, {"a/in_accel_y_raw", "500"}, {"a/in_accel_z_raw", "866"},
          {"a/in_accel_scale", "0.0098\n"}},
         true, 30},
        {"a scale for each axis",
         {{"a/in_accel_x_raw", "0"}, {"a/in_accel_y_raw", "100"}, {"a/in_accel_z_raw", "100"},
          {"a/in_accel_y_scale", "2"}, {"a/in_accel_z_scale", "1"}},
         true, 63},
        {"upright, the sensor turned a quarter",
         {{"a/in_accel_x_raw", "-100"}, {"a/in_accel_y_raw", "0"}, {"a/in_accel_z_raw", "0"},
          {"a/in_accel_mount_matrix", "1, 0, 0; -1, 0, 0; 0, 0, 1\n"}},
         true, 90},
        {"an unreadable mount matrix leaves the device out",
         {{"a/in_accel_x_raw", "0"}, {"a/in_accel_y_raw", "1"}, {"a/in_accel_z_raw", "1"},
          {"a/in_accel_mount_matrix", "1, 0, 0; 0, 1"}},
         false, 0},
        {"the first device by name with the files",
         {{"b/in_accel_x_raw", "0"}, {"b/in_accel_y_raw", "1"}, {"b/in_accel_z_raw", "1"},
          {"a/in_anglvel_x_raw", "0"}, {"c/in_accel_x_raw", "0"}, {"c/in_accel_y_raw", "0"},
          {"c/in_accel_z_raw", "1"}},
         true, 45},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(root);
        for (const auto& [name, content] : row.files) WriteHostFile(root + "/" + name, content);
        Accelerometer accelerometer;
        ASSERT_EQ(FindAccelerometer(root, &accelerometer), row.found);
        if (!row.found) continue;
        long pitch = -1000;
        ASSERT_TRUE(ReadPitch(accelerometer, &pitch));
        EXPECT_EQ(pitch, row.pitch);
    }
    // A value that does not read gives no reading.
    WriteHostFile(root + "/b/in_accel_y_raw", "busy");
    Accelerometer accelerometer;
    ASSERT_TRUE(FindAccelerometer(root, &accelerometer));
    long pitch;
    EXPECT_FALSE(ReadPitch(accelerometer, &pitch));
    // Nor does one that is not a file, and none is waited on.
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        ASSERT_TRUE(odd.make(root + "/b/in_accel_y_raw"));
        EXPECT_FALSE(ReadPitch(accelerometer, &pitch));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
