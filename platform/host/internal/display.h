// Owner: display. The device screen's size, one record for every module (GetSystemMetrics,
// GetDeviceCaps, the host bars, the presenters, captures and scripts).
#pragma once

// TARVEL_SCREEN's rule: "WxH" (digits, x or X), each side 64 to 8192 and the shorter at least
// 120, so that the programs' display scale is at least 1. False for anything else.
bool HostParseScreen(const char* text, int* width, int* height);
// The size: what HostSetScreenSize set, else TARVEL_SCREEN, read at the first call (one that
// breaks the rule is reported on standard error once and the default used), else 240x320.
void HostScreenSize(int* width, int* height);
int HostScreenWidth();
int HostScreenHeight();
// Sets the size (tests, benchmarks); sides below 1 are ignored.
void HostSetScreenSize(int width, int height);
// The programs' display scale: the shorter side over 240, rounded to the nearest, at least 1.
int HostDisplayUnit();
