// The stylus handlers; their behaviour comes with the touch and key work.
#include "Tarvel/shell/message_map.h"

LRESULT CALLBACK OnLButtonDown(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CALLBACK OnMouseMove(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CALLBACK OnLButtonUp(HWND, UINT, WPARAM, LPARAM) { return 0; }
