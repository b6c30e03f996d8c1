// The screen size each display gave the last start, kept in the device's runtime folder: a start on
// the same display sizes its screen at once, while that display opens (display_opening.cpp).
#pragma once

#include <string>

// What names the display a start meets and the size it asks for ("" for no display named).
std::string HostDisplayKey(int askedWidth, int askedHeight);
// The size the last start with this key was given; false when none is known.
bool HostRecalledScreenSize(const std::string& key, int* width, int* height);
// Keeps the size given now for the next start; only a change is written.
void HostRememberScreenSize(const std::string& key, int width, int height);
