// Owner: files. The XDG applications folders, the one that decides a desktop-file ID first:
// $XDG_DATA_HOME (or ~/.local/share), then each of $XDG_DATA_DIRS (or /usr/local/share and
// /usr/share), each with /applications. Folders that are not absolute are passed over.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> HostApplicationFolders();
