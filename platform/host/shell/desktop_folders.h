// The XDG applications folders and the desktop entries in them, found by desktop-file ID.
#pragma once
#include <map>
#include <string>

#include "platform/host/internal/application_folders.h"

// Every *.desktop file below those folders by its desktop-file ID ("kde/app.desktop" is
// "kde-app.desktop"); for an ID that several hold, the file of the folder that decides first.
std::map<std::string, std::string> HostDesktopEntryFiles();
