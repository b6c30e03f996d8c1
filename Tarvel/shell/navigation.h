// The navigation stack, the category tabs and the two deferred-action flags.
#pragma once

#include "win32.h"
#include "Tarvel/catalogue/shortcut_item.h"

struct PageFrame {
    LONG category;   // index into categoryTable; -1 in the root frame once a category opened
    LONG scroll;     // content offset at the top edge of listRect
    LONG selection;  // -1 whenever the frame is made
    ShortcutItem item;  // the item the next deeper page was entered through
};

#define NAV_STACK_DEPTH 3

extern PageFrame navStack[NAV_STACK_DEPTH];
extern LONG navDepth;        // index of the page on screen: 1 or 2 once a category opened
extern LONG currentTab;      // initially 2
extern LONG highlightedTab;  // initially 2
extern BYTE multimediaStale;
// Categories whose folders changed since their page was loaded (bit n: category n), and the count
// of Start-menu changes last seen.
extern BYTE staleCategories;
extern DWORD startMenuChanges;
extern BYTE backOnDeactivate;

inline PageFrame* CurrentFrame() { return &navStack[navDepth]; }

// Posts the commands the command line names to the window.
void HandleCommandLine(HWND window, LPCWSTR commandLine);
// Reloads the current page without its cache and posts CMD_RELAYOUT.
void RefreshPage(HWND window);
