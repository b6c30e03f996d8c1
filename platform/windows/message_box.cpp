// A scripted run has no person to answer a message box: the message goes to stderr as the host
// layer writes it, and the box is taken as answered with OK.
#define TARVEL_PLATFORM_CALLS
#include "win32.h"

#include <cstdio>
#include <string>

#include "platform/windows/run_setup.h"

int TarvelMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (TarvelEnvironment(L"TARVEL_SCRIPT").empty()) return ::MessageBoxW(owner, text, caption, type);
    // The platform's own box says "Error" when it is given no caption.
    std::fprintf(stderr, "%s: %s\n", TarvelUtf8(caption ? caption : L"Error").c_str(),
                 TarvelUtf8(text ? text : L"").c_str());
    std::fflush(stderr);
    return IDOK;
}
