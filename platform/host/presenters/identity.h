// What a display is told about the program behind a window beside its desktop entry's ID
// (HostDesktopId): the installed icon.
#pragma once

#include <cstdint>
#include <vector>

// The installed icon at size x size, as 0xAARRGGBB pixels, top-down; empty when it is not found.
std::vector<uint32_t> HostIconPixels(int size);
