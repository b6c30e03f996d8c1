// The program's icon, installed beside its own file (share/icons of the installation, or of the
// build), for a display to show with its windows.
#include "platform/host/presenters/identity.h"

#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/host/internal/application_folders.h"

namespace {

// The folder of the program's own file, links followed: lib/tarvel/ installed, bin/ in a build.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, slash) : "";
}

bool ReadIcon(const std::string& path, int size, std::vector<uint32_t>* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    if (static_cast<int>(image.width) != size || static_cast<int>(image.height) != size) {
        png_image_free(&image);
        return false;
    }
    // Little-endian B, G, R, A bytes are the 0xAARRGGBB words a display wants.
    image.format = PNG_FORMAT_BGRA;
    pixels->assign(static_cast<size_t>(size) * size, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        pixels->clear();
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint32_t> HostIconPixels(int size) {
    std::string folder = ProgramFolder();
    std::string side = std::to_string(size) + "x" + std::to_string(size);
    std::vector<std::string> places;
    if (!folder.empty()) {
        for (const char* name : {"org.tarvel.Tarvel.png", "tarvel.png"})
            places.push_back(folder + "/../../share/icons/hicolor/" + side + "/apps/" + name);
        places.push_back(folder + "/../share/icons/" + side + "/tarvel.png");
    }
    for (const std::string& data : HostDataFolders()) {
        for (const char* name : {"org.tarvel.Tarvel.png", "tarvel.png"})
            places.push_back(data + "/icons/hicolor/" + side + "/apps/" + name);
    }
    std::vector<uint32_t> pixels;
    for (const std::string& place : places) {
        if (access(place.c_str(), R_OK) == 0 && ReadIcon(place, size, &pixels)) break;
    }
    return pixels;
}
