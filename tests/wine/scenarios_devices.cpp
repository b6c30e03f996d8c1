// The device maker's wheel and tilt libraries, served by our stand-ins built for each build: a
// library without one of its entry points, a turned wheel, and tilt scrolling; and each build's
// own wheel library turning the mouse wheel into the same steps.
#include <filesystem>
#include <string>

#include "scenario.h"

namespace fs = std::filesystem;

namespace {

const char* const PROGRAM_FOLDER = "/Program Files/Tarvel/";

void Install(const std::string& root, const std::string& bin, const char* built, const char* name) {
    // Removed first: the entry may be a link to an installed library, never written through.
    fs::remove(root + PROGRAM_FOLDER + name);
    fs::copy_file(bin + "/standins/" + built, root + PROGRAM_FOLDER + name);
}

std::vector<std::string> WheelWithoutAnEntryPoint(const std::string& root, const std::string& bin) {
    Install(root, bin, "HTCAPI-incomplete.dll", "HTCAPI.dll");
    return {};
}

std::vector<std::string> SensorWithoutAnEntryPoint(const std::string& root, const std::string& bin) {
    Install(root, bin, "HTCSensorSDK-incomplete.dll", "HTCSensorSDK.dll");
    return {};
}

// Three steps down as soon as the wheel is opened.
std::vector<std::string> TurnedWheel(const std::string& root, const std::string& bin) {
    Install(root, bin, "HTCAPI.dll", "HTCAPI.dll");
    return {"TARVEL_WHEEL_STEPS=8,8,8"};
}

// Tilt scrolling starts with the sensor at 20 degrees; from then on it reads 0.
std::vector<std::string> TiltedDevice(const std::string& root, const std::string& bin) {
    Install(root, bin, "HTCSensorSDK.dll", "HTCSensorSDK.dll");
    LongApplications(root, bin);
    return {"TARVEL_TILT_START=0x5100", "TARVEL_TILT_ANGLES=20,0"};
}

const char* const CAPTURE_ONCE = "wait 500\ncapture shown.png\nquit\n";

}  // namespace

std::vector<Scenario> DeviceLibraryScenarios() {
    return {
        {"AWheelLibraryWithoutAnEntryPointIsReported",
         {{.program = "Tarvel.exe", .script = CAPTURE_ONCE}},
         {"shown.png"},
         {},
         WheelWithoutAnEntryPoint},
        {"ASensorLibraryWithoutAnEntryPointIsReported",
         {{.program = "Tarvel.exe", .script = CAPTURE_ONCE}},
         {"shown.png"},
         {},
         SensorWithoutAnEntryPoint},
        {"TheWheelStepsTheSelection", {{.program = "Tarvel.exe", .script = CAPTURE_ONCE}}, {"shown.png"}, {}, TurnedWheel},
        {"OurWheelLibraryStepsWithTheMouseWheel",
         {{.program = "Tarvel.exe", .script = "wait 500\nwheel @120 @160 3\ncapture down.png\nwheel @120 @160 -1\n"
                                              "capture up.png\nquit\n"}},
         {"down.png", "up.png"}},
        {"TiltingScrollsTheList",
         {{.program = "Tarvel.exe", .script = "wait 500\ncapture slid.png\nwait 600\ncapture tilted.png\nwait 600\n"
                                              "capture further.png\nquit\n"}},
         {"slid.png", "tilted.png", "further.png"},
         {},
         TiltedDevice},
    };
}
