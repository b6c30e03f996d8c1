// Owner: windowing. Writes 0x00RRGGBB pixels, top-down and width to a row, as an RGB PNG (screen
// captures; tests make their pictures with it too).
#pragma once
#include <cstdint>
#include <string>

bool HostWritePng(const std::string& path, const uint32_t* pixels, int width, int height);
