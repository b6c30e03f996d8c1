// Owner: files. The XDG data folders in the order they are looked in: $XDG_DATA_HOME (or
// ~/.local/share), then each of $XDG_DATA_DIRS (or /usr/local/share and /usr/share). Folders
// that are not absolute are passed over; none ends in '/'.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> HostDataFolders();
// Each of them with /applications: the one that decides a desktop-file ID first comes first.
std::vector<std::string> HostApplicationFolders();
