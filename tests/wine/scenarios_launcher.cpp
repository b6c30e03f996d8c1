// The launcher's scenarios: start-up, the second start, taps, keys, drags, the talk key, the
// dialer's services and a large folder.
#include <cstdio>
#include <string>

#include "process.h"
#include "scenario.h"

namespace {

const std::string APPLICATIONS = "/Windows/Start Menu/Programs/Applications/";

void WriteShortcut(const std::string& path, const std::string& target) {
    WriteHostFile(path, std::to_string(target.size()) + "#" + target);
}

// Applications of 3000 shortcuts, written in the reverse of their order.
std::vector<std::string> LargeApplications(const std::string& root, const std::string&) {
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "App %04d.lnk", 2999 - i);
        WriteShortcut(root + APPLICATIONS + name, "\\Windows\\cprog.exe");
    }
    return {};
}

// A dialer beside the launcher's folder, which notes its starts and the folder it works in: the
// launcher's own, as the platform starts programs.
std::vector<std::string> Dialer(const std::string& root, const std::string&) {
    WriteHostFile(root + "/Program Files/Callisk/Callisk.exe",
                  "#!/bin/sh\nprintf 'callisk %s in %s\\n' \"$*\" \"$(basename \"$PWD\")\" >> \"$(dirname \"$0\")/callisk.log\"\n",
                  true);
    return {};
}

const char* const FLING =
    "wait 1000\ncapture f-0.png\ndown @120 @180\n"
    "wait 12\nmove @120 @174\nwait 12\nmove @120 @168\nwait 12\nmove @120 @162\nwait 12\nmove @120 @156\n"
    "wait 12\nmove @120 @150\nwait 12\nmove @120 @144\nwait 12\nmove @120 @138\nwait 12\nmove @120 @132\n"
    "wait 12\nmove @120 @126\nwait 12\nmove @120 @120\nup @120 @120\ncapture f-1.png\n"
    "wait 110\ncapture f-2.png\nwait 110\ncapture f-3.png\nwait 330\ncapture f-4.png\nwait 660\ncapture f-5.png\n"
    "wait 1500\ncapture f-6.png\nquit\n";

// Applications with Alpha..Zulu beside the samples, each a program that notes its start in
// words.log.
std::vector<std::string> WordApplications(const std::string& root, const std::string&) {
    const char* const words[] = {"Alpha",  "Bravo",   "Charlie", "Delta",  "Echo",    "Foxtrot", "Golf",
                                 "Hotel",  "India",   "Juliett", "Kilo",   "Lima",    "Mike",    "November",
                                 "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra",  "Tango",   "Uniform",
                                 "Victor", "Whiskey", "Xray",    "Yankee", "Zulu"};
    for (const char* word : words) {
        std::string lower = word;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        WriteHostFile(root + "/Program Files/Words/" + lower + ".exe",
                      "#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\")\" >> \"$(dirname \"$0\")/words.log\"\n", true);
        // Quoted: the path holds a blank.
        WriteShortcut(root + APPLICATIONS + word + ".lnk", "\"\\Program Files\\Words\\" + lower + ".exe\"");
    }
    return {};
}

}  // namespace

std::vector<std::string> LongApplications(const std::string& root, const std::string&) {
    for (int i = 10; i < 60; ++i)
        WriteShortcut(root + APPLICATIONS + "Extra " + std::to_string(i) + ".lnk", "\\Windows\\cprog.exe");
    return {};
}

std::vector<Scenario> LauncherScenarios() {
    return {
        {"LauncherFirstRun", {{.program = "Tarvel.exe", .script = "wait 500\ncapture apps.png\nquit\n"}}, {"apps.png"}},
        {"ASecondLauncherStartEndsWith16",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ncapture before.png\nsleep 6000\nwait 500\ncapture after.png\nquit\n",
           .background = true},
          {.program = "Tarvel.exe", .arguments = {"-system"}, .after = "before.png"}},
         {"before.png", "after.png"}},
        // System Tools, then its second row: Phone, the stand-in \Windows\cprog.exe.
        {"ATapOnARowStartsItsProgram",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ntap @tab4 @b20\nwait 500\ncapture tools.png\ntap @120 @94\nsleep 1500\nquit\n"}},
         {"tools.png"}},
        {"KeysMoveTheSelectionAndSwitchTabs",
         {{.program = "Tarvel.exe",
           .script = "wait 500\nkey DOWN\nkey DOWN\nwait 300\ncapture down.png\nkey RIGHT\nwait 600\ncapture right.png\n"
                     "key DOWN\nkey DOWN repeat\nkey DOWN repeat\nwait 300\ncapture held.png\nquit\n"}},
         {"down.png", "right.png", "held.png"}},
        {"ADragPullsTheListAndItSettles",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ndown @120 @120\nmove @120 @150\nmove @120 @190\nwait 50\ncapture pulled.png\n"
                     "up @120 @190\nwait 120\ncapture released.png\nwait 1500\ncapture settled.png\nquit\n"}},
         {"pulled.png", "released.png", "settled.png"}},
        {"AFlingRunsOnSlowsDownAndStops",
         {{.program = "Tarvel.exe", .script = FLING}},
         {"f-0.png", "f-1.png", "f-2.png", "f-3.png", "f-4.png", "f-5.png", "f-6.png"},
         {},
         LongApplications},
        {"TheTalkKeyStartsThePhone", {{.program = "Tarvel.exe", .script = "wait 500\nkey TTALK\nsleep 1500\nquit\n"}}, {}},
        {"TheTalkKeyStartsTheDialer",
         {{.program = "Tarvel.exe", .script = "wait 500\nkey TTALK\nsleep 1500\nquit\n"}},
         {},
         {},
         Dialer},
        // Taps on the strip's service zone switch the service; the title follows, also when
        // another program switches it. The title is drawn when the registry's notice of the new
        // value arrives, which takes real time on Windows: each capture comes after a sleep.
        {"TapsSwitchTheDialerServiceAndTheStripFollows",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ncapture s-0.png\ntap @60 @8\nsleep 1000\nwait 100\ncapture s-1.png\n"
                     "tap @60 @8\nsleep 1000\nwait 100\ncapture s-2.png\nsleep 4000\nwait 100\ncapture s-3.png\nquit\n",
           .background = true},
          {.after = "s-2.png", .change = {"HKCU\\Software\\Orbelin\\Callisk", "service", "REG_SZ", "1"}}},
         {"s-0.png", "s-1.png", "s-2.png", "s-3.png"},
         {{"HKCU\\Software\\Orbelin\\Callisk", "service", "REG_SZ", "0"},
          {"HKCU\\Software\\Orbelin\\Callisk", "service1type", "REG_SZ", "gsm"},
          {"HKCU\\Software\\Orbelin\\Callisk", "service2type", "REG_SZ", "sip"},
          {"HKCU\\Software\\Orbelin\\Callisk", "service1title", "REG_SZ", "Cellular"},
          {"HKCU\\Software\\Orbelin\\Callisk", "service2title", "REG_SZ", "Internet call"}},
         Dialer},
        // A new device indexes the strip's letters: a touch at a letter's height shows the letter
        // large while held and brings its first row to the top, where a tap starts it.
        {"TheIndexStripLeadsToALettersFirstRow",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ndown @230 @164\nwait 50\ncapture held.png\nup @230 @164\nwait 100\n"
                     "capture letter.png\ntap @120 @58\nsleep 1000\ndown @230 @60\nmove @230 @136\nwait 50\n"
                     "capture moved.png\nup @230 @136\ntap @120 @58\nsleep 1000\nquit\n"}},
         {"held.png", "letter.png", "moved.png"},
         {},
         WordApplications,
         true},
        // Typed letters select across the categories; Return starts the selection; Home, End
        // and the page keys move it.
        {"TypedLettersFindAndReturnStarts",
         {{.program = "Tarvel.exe",
           .script = "wait 500\ntype zu\nwait 100\ncapture typed.png\nkey RETURN\nsleep 1000\ntype ph\nwait 400\n"
                     "capture found.png\nkey ESCAPE\nkey LEFT\nkey LEFT\nwait 400\nkey END\nwait 50\ncapture end.png\n"
                     "key PRIOR\nwait 50\ncapture prior.png\nkey HOME\nkey NEXT\nwait 50\ncapture next.png\nquit\n"}},
         {"typed.png", "found.png", "end.png", "prior.png", "next.png"},
         {},
         WordApplications},
        // The first start scans and caches the folder, the second reads the cache.
        {"AFolderOf3000ShortcutsIsCachedAndReadBack",
         {{.program = "Tarvel.exe", .script = "wait 1000\ncapture scanned.png\nquit\n"},
          {.program = "Tarvel.exe", .script = "wait 1000\ncapture cached.png\nquit\n"}},
         {"scanned.png", "cached.png"},
         {},
         LargeApplications},
    };
}
