// Two captures compared: pixels outside text must be equal; text may differ only in how its
// glyphs are drawn.
#pragma once
#include <string>
#include <vector>

#include "support/picture.h"

// Each difference that is not text drawn differently, in words; textGroups counts those that are.
std::vector<std::string> PictureDifferences(const Picture& a, const Picture& b, int* textGroups);
