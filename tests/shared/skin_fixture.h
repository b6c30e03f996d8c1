// Pictures, contexts and a fresh host for the skin and status-strip tests.
#pragma once

#include <functional>
#include <string>

#include "win32.h"
#include "support/temp_device.h"

// Writes an RGB PNG whose pixel (x, y) is rgb(x, y) (0x00RRGGBB).
bool WritePatternPng(const std::string& path, int width, int height, const std::function<unsigned(int, int)>& rgb);

// A memory context with a bitmap of its own, filled with one colour.
struct TestCanvas {
    HDC dc = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ original = NULL;
    TestCanvas(int width, int height, COLORREF fill);
    ~TestCanvas();
};

// A host with a headless screen of the given size in a fresh device, displayScale set, and no
// skin loaded yet.
struct SkinHost {
    TempDevice device;
    SkinHost(int screenWidth, int screenHeight, int scale);
    // Writes the picture into the device's root and loads it as the skin.
    void LoadPattern(int width, int height, const std::function<unsigned(int, int)>& rgb);
    void LoadFile(const WCHAR* cePath);
};

// A COLORREF (0x00BBGGRR) as 0x00RRGGBB, for comparing with pattern colours.
unsigned Rgb(COLORREF colour);
