// tarvel-device DIR [--import-desktop]: lays out the device folder DIR, creating what is missing
// and never overwriting a user's files.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_tool.h"
#include "platform/host/internal/device.h"

namespace {

// Checks the command line, then points the host layer at the chosen folder through TARVEL_DEVICE
// and has LayOutDevice fill it. The titles and counts handed to LayOutDevice go on to
// ImportDesktopApps when the import is asked for, so that call comes second. Exit code 2 means a
// wrong command line, 1 an unusable folder or a failed item, and 0 success or a printed help or
// version text.
const char USAGE[] =
    "usage: tarvel-device DIR [--import-desktop]\n"
    "       tarvel-device --help | --version\n"
    "  Lays out a device in DIR: the Start menu's five category folders, links to the installed\n"
    "  programs in \\Program Files\\Tarvel, skins, language files and sample shortcuts. Only what\n"
    "  is missing is created; a user's files are never overwritten.\n"
    "  --import-desktop  also adds a shortcut for every application of this machine.\n"
    "  TARVEL_ASSETS     the folder of the skins and language files to add (default: found\n"
    "                    beside this tool).\n";

int Usage() {
    fputs(USAGE, stderr);
    return 2;
}

// Resolves the running program's own link, so the result does not depend on the current folder:
// /opt/t/tarvel-device gives /opt/t. If that fails, the current folder stands in.
std::string ToolFolder() {
    char exe[PATH_MAX];
    if (realpath("/proc/self/exe", exe) == nullptr) return ".";
    std::string path = exe;
    return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool importDesktop = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--import-desktop") {
            importDesktop = true;
        } else if (argument == "-h" || argument == "--help") {
            fputs(USAGE, stdout);
            return 0;
        } else if (argument == "--version") {
            printf("tarvel-device %s\n", TARVEL_VERSION);
            return 0;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" has size 1, so it is taken as a folder name and not as an option.
            fprintf(stderr, "tarvel-device: unknown option %s\n", argument.c_str());
            return Usage();
        } else if (folder.empty()) {
            folder = argument;
        } else {
            fprintf(stderr, "tarvel-device: more than one folder given\n");
            return Usage();
        }
    }
    if (folder.empty()) return Usage();

    struct stat info;
    // A path that does not exist yet passes: only an existing non-folder is refused here.
    if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "tarvel-device: %s is not a folder\n", folder.c_str());
        return 1;
    }
    // The variable must be set before the reset and the lookup, so that the root is worked out
    // from this folder.
    setenv("TARVEL_DEVICE", folder.c_str(), 1);
    HostResetDeviceRoot();
    const std::string& root = HostDeviceRoot();
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(root.c_str(), W_OK) != 0) {
        fprintf(stderr, "tarvel-device: cannot create or write %s\n", folder.c_str());
        return 1;
    }

    LayoutCounts counts;
    CategoryTitles titles;
    LayOutDevice(ToolFolder(), &titles, &counts);
    if (importDesktop) ImportDesktopApps(titles, &counts);
    printf("tarvel-device: %s: %d created, %d updated, %d kept%s\n", root.c_str(), counts.created, counts.updated,
           counts.kept, counts.failed > 0 ? " (with errors)" : "");
    return counts.failed > 0 ? 1 : 0;
}
