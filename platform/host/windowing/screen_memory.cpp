// One line a display: "<key>\t<width>x<height>", the latest written last, at most MAX_DISPLAYS of them.
// A line that is not of this form is dropped; a file that cannot be read (not a regular file, or
// past MAX_FILE_BYTES) is as none, and is replaced at the next change.
#include "platform/host/windowing/screen_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/write_all.h"

namespace {

const size_t MAX_DISPLAYS = 16;
// Sixteen lines of a key and a size: far less than this.
const size_t MAX_FILE_BYTES = 64 * 1024;
const char* const FILE_NAME = "/screen-sizes";
// A writer holds it for a read and a rename; another waits this long at most, then writes nothing.
const int LOCK_WAIT_MS = 2000;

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

std::vector<Remembered> ReadAll(const std::string& path) {
    std::vector<Remembered> lines;
    std::string bytes;
    if (HostReadRegularFile(path, MAX_FILE_BYTES, &bytes) != HostFileCheck::OPENED) return lines;
    std::istringstream in(bytes);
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

// The lock beside the file, taken exclusively; -1 when it cannot be had in time.
int TakeLock(const std::string& path) {
    int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= LOCK_WAIT_MS) {
            close(fd);
            return -1;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return fd;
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
    for (const Remembered& line : ReadAll(path)) {
        if (line.key == key && line.size == size) return;
    }
    // Starts that write at the same moment take turns: each reads the lines the one before left.
    int lock = TakeLock(path);
    if (lock < 0) return;
    std::vector<Remembered> lines = ReadAll(path);
    std::string text;
    size_t kept = 0;
    for (auto line = lines.rbegin(); line != lines.rend() && kept + 1 < MAX_DISPLAYS; ++line) {
        if (line->key == key) continue;
        text.insert(0, line->key + "\t" + line->size + "\n");
        ++kept;
    }
    text += key + "\t" + size + "\n";
    // Written whole under a name of its own, then renamed: a reader never sees a part of it.
    std::string temporary = path + "." + std::to_string(getpid());
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        bool written = HostWriteAll(fd, text.data(), text.size());
        if (close(fd) != 0) written = false;
        if (!written || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
    }
    close(lock);
}
