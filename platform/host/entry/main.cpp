// The process entry of every program: sets the host up from the environment, then calls the
// program's wWinMain with the arguments joined into one command line, as the platform passes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/api/kernel.h"
#include "platform/host/api/user.h"
#include "platform/host/entry/usage.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/ipc.h"
#include "platform/host/internal/presenters.h"
#include "platform/host/internal/script.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/windowing.h"

namespace {

// The platform's quoting: an argument with blanks or quotes (or none at all) goes in quotes, a
// quote inside is \" and backslashes before a quote are doubled.
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

}  // namespace

int main(int argc, char** argv) {
    if (HostAnswerInfoOption(argc, argv)) return 0;
    // TARVEL_SCREEN is read (and a bad one reported) before anything else.
    HostScreenSize(nullptr, nullptr);

    const char* video = std::getenv("TARVEL_VIDEO");
    if (video && *video && !HostChoosePresenter(video)) {
        std::fprintf(stderr, "TARVEL_VIDEO=%s is unknown (%s); using auto\n", video, HostPresenterNames().c_str());
        video = nullptr;
    }
    if (!video || !*video) HostChoosePresenter("auto");

    const char* script = std::getenv("TARVEL_SCRIPT");
    bool scripted = script && *script;
    bool headless = video && std::strcmp(video, "headless") == 0;
    if (scripted) {
        std::string error;
        if (!HostLoadScript(script, &error, !HostScreenDecidedByDisplay(headless))) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        HostUseVirtualClock(1000);
    }
    const char* slash = std::strrchr(argv[0], '/');
    HostStartDisplay(slash ? slash + 1 : argv[0], scripted, headless);

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine.push_back(' ');
        commandLine += QuoteArgument(argv[i]);
    }
    std::u16string wide = HostFromUtf8(commandLine.c_str());
    HostStartMessaging();
    int result = wWinMain(reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr)), nullptr, wide.data(), SW_SHOW);
    HostStopMessaging();
    HostClosePresenter();
    return result;
}
