// One line a display: "<key>\t<width>x<height>", the latest written last, at most MAX_DISPLAYS of them.
// A line that is not of this form is dropped; a file that cannot be read is as none.
#include "platform/host/windowing/screen_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host/internal/device.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/write_all.h"

namespace {

// The limit counts the line being written, so a write carries over at most 15 older ones.
const size_t MAX_DISPLAYS = 16;
const char* const FILE_NAME = "/screen-sizes";

struct Remembered {
    std::string key;
    std::string size;  // WxH
};

std::string FilePath() {
    std::string folder = HostDeviceRuntimeFolder("/tmp");
    // An empty path means there is nowhere to keep sizes; the recall then answers false and the
    // write does nothing.
    return folder.empty() ? "" : folder + FILE_NAME;
}

// Lines come back in file order, oldest first, which HostRememberScreenSize relies on when it
// decides which to drop.
std::vector<Remembered> ReadAll(const std::string& path) {
    std::vector<Remembered> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        int width, height;
        if (tab == std::string::npos || tab == 0) continue;
        std::string size = line.substr(tab + 1);
        if (!HostParseScreen(size.c_str(), &width, &height)) continue;
        lines.push_back({line.substr(0, tab), size});
    }
    return lines;
}

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string HostDisplayKey(int askedWidth, int askedHeight) {
    std::string x11 = Variable("DISPLAY"), wayland = Variable("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) return "";
    // With only DISPLAY set to ":0" and 800x600 asked, the key is "||:0|800x600". The asked size
    // is part of it, so two programs asking for different sizes on one display get separate lines.
    std::string key = std::string(Variable("SDL_VIDEODRIVER")) + "|" + wayland + "|" + x11 + "|" +
                      std::to_string(askedWidth) + "x" + std::to_string(askedHeight);
    // A tab ends the key and a newline ends the record in the file, so neither may stay in text
    // taken from the environment.
    for (char& c : key) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return key;
}

bool HostRecalledScreenSize(const std::string& key, int* width, int* height) {
    std::string path = FilePath();
    if (key.empty() || path.empty()) return false;
    for (const Remembered& line : ReadAll(path)) {
        if (line.key == key) return HostParseScreen(line.size.c_str(), width, height);
    }
    return false;
}

void HostRememberScreenSize(const std::string& key, int width, int height) {
    std::string path = FilePath();
    if (key.empty() || path.empty()) return;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<Remembered> lines = ReadAll(path);
    for (const Remembered& line : lines) {
        // An unchanged size leaves the file alone, so its line also keeps its place in the order.
        if (line.key == key && line.size == size) return;
    }
    std::string text;
    size_t kept = 0;
    // Walks from newest to oldest and inserts at the front, so the text stays oldest first and the
    // oldest lines fall out when there is no room.
    for (auto line = lines.rbegin(); line != lines.rend() && kept + 1 < MAX_DISPLAYS; ++line) {
        if (line->key == key) continue;
        text.insert(0, line->key + "\t" + line->size + "\n");
        ++kept;
    }
    text += key + "\t" + size + "\n";
    // Another start may write at the same moment: each writes a whole file of its own and renames it.
    std::string temporary = path + "." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool written = HostWriteAll(fd, text.data(), text.size());
    // close can report a write error that came late, so its failure also keeps the old file in
    // place.
    if (close(fd) != 0) written = false;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}
