#include "Tarvel/shell/navigation.h"

PageFrame navStack[NAV_STACK_DEPTH] = {};
LONG navDepth = 0;
LONG currentTab = 2;
LONG highlightedTab = 2;
BYTE multimediaStale = 0;
BYTE staleCategories = 0;
DWORD startMenuChanges = 0;
BYTE backOnDeactivate = 0;
