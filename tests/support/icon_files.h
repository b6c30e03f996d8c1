// Small pictures for the icon tests: PNG files of given RGBA pixels, and SVG text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a width x height PNG of 0xAARRGGBB pixels (row by row) with alpha, its folders made;
// false when it fails.
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// A side x side picture of one colour in an inset square, transparent around it.
std::vector<uint32_t> InsetSquare(int side, int inset, uint32_t argb);
