/*
 * Builds the lists of host folders where shared data and application entries are looked for, read
 * from the XDG variables anew at each call. The user's folder comes first, then the system folders
 * in their listed order, so a caller that takes the first match prefers the user's. Relative
 * entries are dropped, and duplicates are kept.
 */
#include "platform/host/internal/application_folders.h"

#include <cstdlib>

std::vector<std::string> HostDataFolders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/') folders.push_back(dataHome);
    else if (home != nullptr && home[0] == '/') folders.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && dataDirs[0] != 0 ? dataDirs : "/usr/local/share:/usr/share";
    // The bound is inclusive and the last piece ends at size(), so start then becomes size() + 1
    // and the loop stops: "/a:/b" gives 0-2, 3-5, then start 6.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') folders.push_back(dir);
        start = end + 1;
    }
    // "/usr/share/" names the folder "/usr/share" does: one spelling, so paths below compare alike.
    for (std::string& folder : folders) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    }
    return folders;
}

std::vector<std::string> HostApplicationFolders() {
    std::vector<std::string> folders = HostDataFolders();
    for (std::string& folder : folders) folder += "/applications";
    return folders;
}
