// Between this folder's modules: the scripted run's set-up from the environment.
#pragma once

#include <string>

// Reads TARVEL_DEVICE once: the device's "\" becomes the current folder's drive root, its \Windows
// joins the search path, and CSIDL_PROGRAMS maps into it.
void TarvelSetUpDevice();
// A path from the environment or a script: a host path ("/...") names its Windows file under Wine;
// a relative one is taken from the folder the program was started in.
std::wstring TarvelHostPath(const std::wstring& path);
// The folder the program was started in (the device's root is the current folder afterwards).
std::wstring TarvelStartedIn();
// Where the programs it starts work when they are given no folder, as on the host: the user's
// home (HOME, a host path under Wine), else the profile folder, else the folder it started in.
std::wstring TarvelHomeFolder();
// Text from the environment as UTF-16; empty when the variable is unset.
std::wstring TarvelEnvironment(const WCHAR* name);
// UTF-16 text as UTF-8.
std::string TarvelUtf8(const std::wstring& text);

// Top-level windows of this thread that ask for no caption get none, as on the device.
void TarvelUseDeviceWindowLook();

// A top-level window of this program (not one the platform made for it).
bool TarvelIsOurWindow(HWND window);

// Writes 8-bit RGB rows (top row first) as a PNG of our own making.
bool TarvelWritePng(const std::wstring& path, const unsigned char* rgb, int width, int height);
// The program's windows composed on a screen-sized picture, as 8-bit RGB.
bool TarvelCaptureScreen(const std::wstring& path);
