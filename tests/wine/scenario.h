// A scenario: runs of the real programs on a fresh device, the same on both builds.
#pragma once
#include <string>
#include <vector>

struct Screen {
    int width, height;
    int Scale() const { return (width < height ? width : height) / 240; }
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// A registry value, as tarvel-reg and reg take it.
struct Value {
    const char* key = nullptr;
    const char* name = "";
    const char* type = "REG_SZ";
    const char* data = "";
};

// One step of a scenario: a program run, or a value set while earlier runs go on.
//
// Scripts are the programs' own language with a few marks, worked out for the screen:
//   @N     N units of 240 x 320, multiplied by the scale
//   @bN    N units up from the bottom edge
//   @tabN  the middle of the bottom bar's tab N (0 to 4)
//   {OUT}  the scenario's capture folder, for a program started elsewhere
// Capture names are relative: each build captures into its own folder.
struct Run {
    const char* program = "";    // in the device's program folder
    std::vector<const char*> arguments = {};
    const char* script = "";
    bool background = false;     // runs on while the next steps start
    const char* after = "";      // a capture of an earlier run that must exist before this step
    Value change = {};           // set instead of running a program when it names a key
};

struct Scenario {
    const char* name;
    std::vector<Run> runs;
    std::vector<const char*> captures;
    std::vector<Value> values = {};  // set before the first run
    // Lays out more of the device, alike for both builds (bin: the folder of the build's programs);
    // returns environment entries the runs get.
    std::vector<std::string> (*prepare)(const std::string& root, const std::string& bin) = nullptr;
    bool portraitOnly = false;  // taps below a landscape screen's 240 units
};

// Applications of 50 rows more, long enough to fling or tilt: a preparation of launcher scenarios.
std::vector<std::string> LongApplications(const std::string& root, const std::string& bin);

std::vector<Scenario> LauncherScenarios();
std::vector<Scenario> SettingsScenarios();
std::vector<Scenario> StatusScenarios();
std::vector<Scenario> DeviceLibraryScenarios();
std::vector<Scenario> PeerScenarios();
std::vector<Scenario> ShortcutScenarios();
