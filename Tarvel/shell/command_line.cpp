/*
 * Turns start-up options into WM_COMMAND messages for a launcher window, which may belong to
 * another running copy; the messages carry plain numbers, so no memory is shared.
 */
#include "Tarvel/shell/commands.h"
#include "Tarvel/shell/navigation.h"

namespace {

struct CategoryOption {
    const WCHAR* text;
    WPARAM command;
};

// In this order: the first option of the table found anywhere in the text wins.
const CategoryOption CATEGORY_OPTIONS[] = {
    {TEXT("-office"), CMD_OFFICE},
    {TEXT("-multimedia"), CMD_MULTIMEDIA},
    {TEXT("-applications"), CMD_APPLICATIONS},
    {TEXT("-connections"), CMD_CONNECTIONS},
    {TEXT("-system"), CMD_SYSTEM},
};

}  // namespace

void HandleCommandLine(HWND window, LPCWSTR commandLine) {
    if (commandLine == nullptr || commandLine[0] == 0) return;
    for (const CategoryOption& option : CATEGORY_OPTIONS) {
        // A case-sensitive substring match: "-system -office" opens office, because table order
        // decides, not text order.
        if (wcsstr(commandLine, option.text) != nullptr) {
            PostMessageW(window, WM_COMMAND, option.command, 0);
            break;
        }
    }
    if (wcsstr(commandLine, TEXT("-add")) != nullptr) PostMessageW(window, WM_COMMAND, CMD_ADD, 0);
}
