// What a display is told about the program behind a window: its desktop entry's ID (the window's
// class or app id) and the installed icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "org.tarvel.Tarvel" for Tarvel.exe, "org.tarvel.Settings" for Settings.exe: the program's file
// name without its suffix, under the project's prefix.
std::string HostDesktopId();
// The installed icon at size x size, as 0xAARRGGBB pixels, top-down; empty when it is not found.
std::vector<uint32_t> HostIconPixels(int size);
