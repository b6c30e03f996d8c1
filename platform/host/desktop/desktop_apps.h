// The host's installed applications, read from the XDG applications folders with GLib, ready to
// become shortcuts in the device's Start menu.
#pragma once
#include <string>
#include <vector>

struct DesktopApp {
    std::string id;        // the desktop file id, "org.example.Editor.desktop"
    std::string name;      // the localised Name
    std::string category;  // one of the five default category folder names
    std::string program;   // host absolute path of the program
    std::vector<std::string> arguments;  // the Exec arguments after the program, field codes dropped
    std::string icon;      // the Icon value: a theme icon name or an absolute file path
};

// Every application that is shown in menus (NoDisplay, Hidden, a failing TryExec or a program
// not found on PATH are left out), sorted by name.
std::vector<DesktopApp> ListDesktopApps();
// The application of one desktop entry's text, by the same rules; its id is empty.
bool ReadDesktopEntry(const std::string& text, DesktopApp* app);
// Splits an Exec value (already unescaped as a desktop-entry string) by the Desktop Entry rules:
// spaces separate, double quotes group with \" \` \$ \\ escaped inside; field codes (%f %U %i %c
// %k ...) are dropped, an argument that was only field codes with them, and %% is a %. False for
// an unterminated quote or an empty line.
bool SplitDesktopExec(const std::string& exec, std::vector<std::string>* arguments);
// The default category folder for a Categories value ("AudioVideo;Player;" gives "Multimedia"):
// the first listed category that names one decides; "Applications" when none does.
const char* DesktopCategoryFolder(const std::string& categories);
