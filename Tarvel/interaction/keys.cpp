// The key and wheel handlers; their behaviour comes with the touch and key work.
#include "Tarvel/shell/message_map.h"

LRESULT CALLBACK OnKeyDown(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CALLBACK OnNavWheel(HWND, UINT, WPARAM, LPARAM) { return 0; }
