// The tilt library's parts without the launcher: the gesture that switches tilt scrolling, fed
// readings at set times (recorded or generated traces), and the accelerometer found and read in IIO trees of each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/sensor/accelerometer.h"
#include "devices/sensor/tilt_gesture.h"
#include "tests/support/odd_files.h"
#include "tests/support/process_run.h"

namespace {

// One sensor sample for the gesture tests. The gesture judges by these times alone and no clock is
// read, so a trace of 30 s runs at once and gives the same result each time.
struct Reading {
    int64_t at;  // ms
    // Whole degrees: 0 is lying flat, and a negative angle has the top edge lowered.
    long angle;
};

// The events a run of readings gives, as "start@T" and "stop@T".
std::string Events(const std::vector<Reading>& readings) {
    // A new gesture for each trace, so no rest or running state carries over from one table row to
    // the next.
    TiltGesture gesture;
    std::string events;
    for (const Reading& r : readings) {
        TiltEvent event = StepTiltGesture(&gesture, r.angle, r.at);
        if (event == TiltEvent::None) continue;
        if (!events.empty()) events += " ";
        // Events are joined by single spaces in the order they came, so comparing the whole string
        // also catches an extra, missing or late event.
        events += (event == TiltEvent::Start ? "start@" : "stop@") + std::to_string(r.at);
    }
    return events;
}

// Readings every 50 ms from `from` to `to` (inclusive) at one angle, then wobbling by `wobble`.
std::vector<Reading> Held(int64_t from, int64_t to, long angle, long wobble = 0) {
    // The wobble goes to one side only: every second reading is angle + wobble. Held(1550, 2500,
    // 35, 3) gives 35, 38, 35 and so on. With from equal to to there is a single reading.
    std::vector<Reading> readings;
    for (int64_t t = from, i = 0; t <= to; t += 50, ++i) readings.push_back({t, angle + (i % 2 ? wobble : 0)});
    return readings;
}

// Readings every 50 ms from `from` to `to`, moving evenly from one angle to another.
std::vector<Reading> Turned(int64_t from, int64_t to, long angle, long toAngle) {
    std::vector<Reading> readings;
    // The product is taken before the whole-number division, or the steps would be lost: from 46
    // to 70 over 400 ms, the reading at 50 ms is 46 + 24 * 50 / 400 = 49. The max keeps the
    // divisor from being zero when from equals to.
    for (int64_t t = from; t <= to; t += 50)
        readings.push_back({t, angle + (toAngle - angle) * (t - from) / std::max<int64_t>(to - from, 1)});
    return readings;
}

// Joins two traces without shifting their times, so b has to begin after a ends. The callers leave
// the usual 50 ms, as in 1500 and then 1550.
std::vector<Reading> Then(std::vector<Reading> a, const std::vector<Reading>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A tablet read in two hands at about 45 degrees, as its accelerometer gives it at 30 readings a
// second for 30 s: a slow sway of a few degrees, a shift of grip now and then, and the sensor's noise.
std::vector<Reading> HeldTabletTrace() {
    std::vector<Reading> readings;
    // A fixed seed and unsigned arithmetic that wraps make the noise the same on every run, so a
    // failure can be repeated.
    uint32_t noise = 12345;
    for (int64_t t = 0; t <= 30000; t += 33) {
        noise = noise * 1103515245u + 12345u;
        // The upper half of the state is used because the low bits of such a generator repeat
        // after a short period.
        double jitter = static_cast<double>((noise >> 16) % 5) - 2.0;  // -2..2
        double sway = 4.0 * std::sin(t * 2.0 * 3.14159265358979323846 / 7000.0);
        double grip = (t / 6000) % 2 ? 6.0 : 0.0;  // another grip every six seconds
        // The angle stays between 45 - 4 - 2 = 39 and 45 + 4 + 6 + 2 = 57. That span of 18 degrees
        // is below the tilt of 20 that the table calls not enough, so the trace must give no
        // event.
        readings.push_back({t, std::lround(45.0 + sway + grip + jitter)});
    }
    return readings;
}

// Each expected time is the first reading of the new position plus the default hold of 500 ms. A
// jump to 20 degrees at 1550 starts at 2050, and lying at 9 degrees from 2150 stops at 2650. In
// the turn from 46 to 70, the reading of 67 at 1900 is already within 3 degrees of the end, so the
// start comes at 2400 and not 2450.
TEST(TiltGesture, ADeliberateTiltFromTheRestStartsItAndLyingFlatStopsIt) {
    struct Row {
        const char* name;
        std::vector<Reading> readings;
        const char* events;
    } rows[] = {
        {"a tablet held at 45 degrees for 30 s", HeldTabletTrace(), ""},
        {"held still at 45 degrees", Held(0, 30000, 45), ""},
        {"held still at 20", Held(0, 3000, 20), ""},
        {"held at 70, wobbling by 3", Held(0, 3000, 70, 3), ""},
        {"tilted from 45 to 20 and held", Then(Held(0, 1500, 45), Held(1550, 2500, 20)), "start@2050"},
        {"tilted within half a second", Then(Held(0, 1500, 45), Then(Turned(1550, 1950, 46, 70), Held(2000, 2600, 70))),
         "start@2400"},
        {"wobbling by 3 at the new angle is still",
         Then(Held(0, 1500, 60), Held(1550, 2500, 35, 3)), "start@2050"},
        {"wobbling by 4 is not", Then(Held(0, 1500, 60), Held(1550, 4000, 35, 4)), ""},
        {"a tilt of 20 degrees is not enough", Then(Held(0, 1500, 45), Held(1550, 3000, 25)), ""},
        {"too slow a tilt is none", Then(Held(0, 1500, 45), Then(Turned(1550, 2550, 44, 20), Held(2600, 4000, 20))),
         ""},
        {"not held at the new angle", Then(Held(0, 1500, 45), Then(Held(1550, 1900, 20), Held(1950, 4000, 45))), ""},
        {"a rest shorter than a second", Then(Held(0, 900, 45), Held(950, 2500, 20)), ""},
        {"beyond the range", Then(Held(0, 1500, 45), Held(1550, 3000, 75)), ""},
        {"laid down flat is no tilt", Then(Held(0, 1500, 45), Held(1550, 3000, 0)), ""},
        {"lifted from a table", Then(Held(0, 3000, 0), Held(3050, 5000, 45)), ""},
        {"lifted, held, then tilted",
         Then(Held(0, 3000, 0), Then(Held(3050, 5000, 45), Held(5050, 6000, 20))), "start@5550"},
        {"flat for half a second ends it",
         Then(Held(0, 1500, 45), Then(Held(1550, 2100, 20), Held(2150, 3000, 9))), "start@2050 stop@2650"},
        {"top edge lowered is not flat", Then(Held(0, 1500, 45), Then(Held(1550, 2100, 20), Held(2150, 4000, -30))),
         "start@2050"},
        {"flat broken off counts again",
         Then(Held(0, 1500, 45),
              Then(Held(1550, 2100, 20), Then(Held(2150, 2400, 5), Then(Held(2450, 2450, 15), Held(2500, 4000, 0))))),
         "start@2050 stop@3000"},
        {"after the end, a rest of its own first",
         Then(Held(0, 1500, 45),
              Then(Held(1550, 2100, 20), Then(Held(2150, 2700, 0), Then(Held(2750, 3000, 40), Held(3050, 4000, 65))))),
         "start@2050 stop@2650"},
        {"held on while on starts nothing more", Then(Held(0, 1500, 45), Held(1550, 9000, 20)), "start@2050"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Events(row.readings), row.events);
    }
}

// Tests shorten the hold; the rest and the swing follow it.
TEST(TiltGesture, AShortenedHoldShortensEveryTime) {
    // The rest is twice the hold and the swing equals it. The 300 ms at 45 degrees below are
    // enough for this rest of 200 ms, though not for the default of a second, and the start falls
    // at 350 + 100 = 450.
    TiltGesture gesture = TiltGestureOfHold(100);
    EXPECT_EQ(gesture.restMs, 200);
    EXPECT_EQ(gesture.swingMs, 100);
    std::vector<Reading> readings = Then(Held(0, 300, 45), Held(350, 600, 20));
    std::string events;
    // Events() makes a gesture with the default times, so this one is stepped here.
    for (const Reading& r : readings) {
        if (StepTiltGesture(&gesture, r.angle, r.at) == TiltEvent::Start) events += "start@" + std::to_string(r.at);
    }
    EXPECT_EQ(events, "start@450");
}

// The expected pitch is the angle whose tangent is y over z, after scale and mount matrix. With
// scales 2 and 1, raw values of 100 and 100 become 200 and 100, which gives 63 degrees. In the
// quarter-turned row the matrix makes y the negative of x, so -100 becomes 100 with z at 0, which
// is 90.
TEST(Accelerometer, FoundAndReadInTheScreensAxes) {
    // The process id keeps test processes that run at the same time out of each other's tree.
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
        // Without this a scale or mount matrix from an earlier row would change the next one's
        // pitch. It also makes the first row a root that does not exist.
        std::filesystem::remove_all(root);
        for (const auto& [name, content] : row.files) WriteHostFile(root + "/" + name, content);
        Accelerometer accelerometer;
        ASSERT_EQ(FindAccelerometer(root, &accelerometer), row.found);
        if (!row.found) continue;
        // A value no pitch can have, so a read that reports success without setting it fails the
        // comparison.
        long pitch = -1000;
        ASSERT_TRUE(ReadPitch(accelerometer, &pitch));
        EXPECT_EQ(pitch, row.pitch);
    }
    // A value that does not read gives no reading.
    WriteHostFile(root + "/b/in_accel_y_raw", "busy");
    // The tree is still the last row's, where b is the device chosen, so that row has to stay
    // last. The device is found although its y value is now unreadable; only the reading fails.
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
