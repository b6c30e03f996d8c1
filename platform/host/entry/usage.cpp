/*
 * Looks for --help and --version among the arguments and prints the answer to stdout, so that the
 * caller can end before any setup. The program's own name, cut from argv[0], picks its row in a
 * fixed table; the options text comes from that row, the list of environment variables is shared
 * by the programs. Nothing is kept between calls.
 */
#include "usage.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ProgramUsage {
    const char* fileName;
    const char* summary;
    const char* options;
};

// Rows are found by fileName without regard to case. The options text is printed as it stands, so
// each one brings its own indentation and final newline.
const ProgramUsage PROGRAM_USAGES[] = {
    {"Tarvel.exe", "the finger-friendly program launcher",
     "  -office, -multimedia, -applications, -connections, -system\n"
     "                 open that category (the first of this list found anywhere in the line)\n"
     "  -add           the add action of the open page\n"
     "  A second start hands its command line to the running launcher and ends with code 16.\n"},
    {"Settings.exe", "the launcher's settings", "  (no options; a running launcher is closed)\n"},
};

const char VARIABLES[] =
    "Variables:\n"
    "  TARVEL_DEVICE    host folder that is the device's \\ (default $XDG_DATA_HOME/tarvel/device)\n"
    "  TARVEL_SCREEN    auto (the default: fits the display) or a screen size WxH\n"
    "  TARVEL_VIDEO     headless, sdl or sdl-renderer (default sdl)\n"
    "  TARVEL_SCRIPT    file of scripted input; the clock is then virtual\n"
    "  TARVEL_CODEPAGE  code page of language files not in UTF-8/16 (default 1252)\n"
    "  TARVEL_STATE     registry or host: where the status values come from\n";

}  // namespace

bool HostAnswerInfoOption(int argc, char** argv) {
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (!help && !version) return false;
    std::string name = argc > 0 ? argv[0] : "";
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind('/') + 1);
    const ProgramUsage* usage = nullptr;
    // A program without a row still gets the general help, just without its summary and options.
    for (const ProgramUsage& row : PROGRAM_USAGES)
        if (strcasecmp(row.fileName, name.c_str()) == 0) usage = &row;
    // The version wins when both options are given.
    if (version) {
        std::printf("%s %s\n", name.c_str(), TARVEL_VERSION);
        return true;
    }
    std::printf("usage: %s [OPTION...]\n", name.c_str());
    if (usage != nullptr) std::printf("  %s: %s\nOptions:\n%s", usage->fileName, usage->summary, usage->options);
    std::printf("  --help         this text\n  --version      the version\n%s", VARIABLES);
    return true;
}
