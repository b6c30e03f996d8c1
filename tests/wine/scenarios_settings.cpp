// The settings program's scenarios: its start-up beside the launcher, its rows, its choice lists
// and download entries.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "process.h"
#include "scenario.h"

namespace {

const char* const SETTINGS_KEY = "HKCU\\Software\\Morvane\\Tarvel";

// Stands in for the desktop's opener of web addresses, on the path of both builds' runs: it notes
// each address it is given in the device.
std::vector<std::string> WebOpener(const std::string& root, const std::string&) {
    // Two language files, as two skins, so that each list's download entry is on the screen.
    std::filesystem::remove(root + "/Program Files/Tarvel/fran\u00e7ais.lng");
    std::string folder = root + ".opener";
    WriteHostFile(folder + "/xdg-open", "#!/bin/sh\nprintf 'opened %s\\n' \"$*\" >> " + Quote(root + "/Windows/opened.log") + "\n",
               true);
    const char* path = std::getenv("PATH");
    return {"PATH=" + folder + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
}

// Twelve language files more, so that the Language list must be dragged to reach its end.
std::vector<std::string> ManyLanguages(const std::string& root, const std::string&) {
    for (int i = 10; i < 22; ++i)
        WriteHostFile(root + "/Program Files/Tarvel/extra" + std::to_string(i) + ".lng", "office=Office " + std::to_string(i) + "\r\n");
    return {};
}

// The Language list opened, dragged to its end and closed by its last entry (the download entry,
// which opens nothing without an address): the rows glide back onto the screen.
std::string CloseAtTheEnd() {
    std::string script = "wait 300\ntap @120 @178\nwait 400\n";
    // Three drags of 200 units: past the end on every screen.
    for (int drag = 0; drag < 3; ++drag) {
        script += "down @120 @b20\n";
        for (int step = 1; step <= 10; ++step) script += "wait 12\nmove @120 @b" + std::to_string(20 + step * 20) + "\n";
        script += "up @120 @b220\nwait 400\n";
    }
    return script + "wait 400\ncapture end.png\ntap @120 @b54\nwait 700\ncapture closed.png\nquit\n";
}

}  // namespace

// Rows of 36 units below the 16-unit strip: Skin is row 3 (its centre at 142), Language row 4
// (178), Full Screen row 5 (214). A list opens directly below its row.
std::vector<Scenario> SettingsScenarios() {
    static const std::string CLOSE_AT_THE_END = CloseAtTheEnd();
    return {
        {"TheSettingsProgramClosesARunningLauncher",
         {{.program = "Tarvel.exe", .script = "wait 300\ncapture launcher.png\nsleep 60000\nquit\n", .background = true},
          {.program = "Settings.exe", .script = "wait 300\ncapture settings.png\nsleep 2000\nquit\n", .after = "launcher.png"}},
         {"launcher.png", "settings.png"}},
        {"ASecondSettingsStartEndsWith16AndTheFirstRunsOn",
         {{.program = "Settings.exe", .script = "wait 200\ncapture up.png\nsleep 3000\ncapture later.png\nquit\n",
           .background = true},
          {.program = "Settings.exe", .after = "up.png"}},
         {"up.png", "later.png"}},
        // The launcher started meanwhile comes to the front, which ends the settings program.
        {"SwitchingToAnotherProgramEndsTheSettings",
         {{.program = "Settings.exe", .script = "wait 200\ncapture up.png\nsleep 8000\ncapture late.png\nquit\n",
           .background = true},
          {.program = "Tarvel.exe", .script = "wait 300\ncapture launcher.png\nsleep 1000\nquit\n", .after = "up.png"}},
         {"up.png", "launcher.png"}},
        {"SettingsFirstRunAndFullScreenTap",
         {{.program = "Settings.exe", .script = "wait 400\ncapture rows.png\ntap @120 @214\nwait 100\ncapture after.png\nquit\n"}},
         {"rows.png", "after.png"}},
        // The Skin list's second entry chosen; the launcher started next draws with it.
        {"ASkinChosenInTheSettingsIsTheLaunchersNext",
         {{.program = "Settings.exe",
           .script = "wait 300\ntap @120 @142\nwait 400\ncapture list.png\ntap @120 @214\nwait 300\nquit\n"},
          {.program = "Tarvel.exe", .script = "wait 500\ncapture launcher.png\nquit\n"}},
         {"list.png", "launcher.png"}},
        // The Language list's first entry chosen; the launcher started next speaks it.
        {"ALanguageChosenInTheSettingsIsTheLaunchersNext",
         {{.program = "Settings.exe",
           .script = "wait 300\ntap @120 @178\nwait 400\ncapture list.png\ntap @120 @214\nwait 300\nquit\n"},
          {.program = "Tarvel.exe", .script = "wait 500\ncapture launcher.png\nquit\n"}},
         {"list.png", "launcher.png"}},
        // Each list's last entry, below the two files, opens its download page.
        {"TheDownloadEntriesOpenTheirPages",
         {{.program = "Settings.exe",
           .script = "wait 300\ntap @120 @142\nwait 400\ntap @120 @250\nwait 400\ncapture skins.png\n"
                     "tap @120 @178\nwait 400\ntap @120 @286\nwait 400\ncapture languages.png\nsleep 1500\nquit\n"}},
         {"skins.png", "languages.png"},
         {{SETTINGS_KEY, "DownloadAddress", "REG_SZ", "http://downloads.example/tarvel?from=settings"}},
         WebOpener,
         true},
        {"AListClosedAtItsEndGlidesBackToTheRows",
         {{.program = "Settings.exe", .script = CLOSE_AT_THE_END.c_str()}},
         {"closed.png"},
         {},
         ManyLanguages},
        // System Tools' Settings shortcut starts the settings program, which closes the launcher;
        // started with the launcher's environment, it runs the same script and captures what it shows.
        {"TheSettingsShortcutStartsItAndItClosesTheLauncher",
         {{.program = "Tarvel.exe",
           .script = "wait 600\ntap @tab4 @b20\nwait 600\ntap @120 @130\nsleep 5000\ncapture {OUT}/settings.png\nquit\n"}},
         {"settings.png"}},
    };
}
