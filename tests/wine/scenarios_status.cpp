// The status strip's scenarios: the registry's values drawn, and a change followed.
#include "scenario.h"

namespace {

const char* const BATTERY = "HKLM\\System\\State\\Battery";
const char* const NOTIFICATIONS = "HKCU\\ControlPanel\\Notifications\\ShellOverrides";

}  // namespace

std::vector<Scenario> StatusScenarios() {
    const std::vector<Value> values = {{BATTERY, "Main", "REG_DWORD", "0x00510000"},
                                       {"HKLM\\System\\State\\Phone", "Signal Strength Raw", "REG_DWORD", "3"},
                                       {"HKLM\\System\\State\\Phone", "Current Operator Name", "REG_SZ", "Nordnet"},
                                       {"HKLM\\System\\State\\Connections", "Count", "REG_DWORD", "1"},
                                       {"HKLM\\System\\State\\Hardware", "WiFi", "REG_DWORD", "2"},
                                       {"HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "9"},
                                       {NOTIFICATIONS, "Mode", "REG_DWORD", "1"}};
    return {
        {"TheStatusStripShowsTheRegistrysValues",
         {{.program = "Tarvel.exe", .script = "wait 500\ncapture status.png\nquit\n"}},
         {"status.png"},
         values},
        // The battery runs low while the launcher sleeps: the next capture shows it.
        {"TheStatusStripFollowsAChange",
         {{.program = "Tarvel.exe", .script = "wait 500\ncapture before.png\nsleep 3000\nwait 100\ncapture after.png\nquit\n",
           .background = true},
          {.after = "before.png", .change = {BATTERY, "Main", "REG_DWORD", "0x00100000"}}},
         {"before.png", "after.png"},
         values},
        // With Full Screen off the launcher neither draws the strip nor follows it. Its window then
        // takes the work area, which the device's shell bars narrow and desktop Windows does not:
        // the pictures differ by design and are not compared.
        {"WithFullScreenOffTheStripIsNotDrawn",
         {{.program = "Tarvel.exe", .script = "wait 500\ncapture before.png\nsleep 3000\nwait 100\ncapture after.png\nquit\n",
           .background = true},
          {.after = "before.png", .change = {BATTERY, "Main", "REG_DWORD", "0x00100000"}}},
         {},
         {values[0], {"HKCU\\Software\\Morvane\\Tarvel", "FullScreen", "REG_SZ", "0"}}},
    };
}
