// The process entry of every program: sets the host up from the environment, then calls the
// program's wWinMain with the arguments joined into one command line, as the platform passes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/api/kernel.h"
#include "platform/host/entry/usage.h"
#include "platform/host/api/user.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/utf.h"
#include "platform/host/script/script.h"
#include "platform/host/windowing/presenter.h"
#include "platform/host/windowing/remote.h"
#include "platform/host/windowing/window_state.h"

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

bool ParseScreen(const char* text, int* width, int* height) {
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long h = std::strtol(rest, &end, 10);
    if (end == rest || *end) return false;
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (HostAnswerInfoOption(argc, argv)) return 0;
    int width = 240, height = 320;
    if (const char* screen = std::getenv("TARVEL_SCREEN"); screen && *screen && !ParseScreen(screen, &width, &height)) {
        std::fprintf(stderr, "TARVEL_SCREEN=%s is no size like 240x320; using 240x320\n", screen);
    }
    HostConfigureScreen(width, height);

    const char* video = std::getenv("TARVEL_VIDEO");
    if (video && *video && !HostChoosePresenter(video)) {
        std::fprintf(stderr, "TARVEL_VIDEO=%s is unknown (%s); using sdl\n", video, HostPresenterNames().c_str());
        video = nullptr;
    }
    if (!video || !*video) HostChoosePresenter("sdl");

    if (const char* script = std::getenv("TARVEL_SCRIPT"); script && *script) {
        std::string error;
        if (!HostLoadScript(script, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        HostUseVirtualClock(1000);
    }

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
