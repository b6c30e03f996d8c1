#include "devices/sensor/accelerometer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const char* const AXES[3] = {"x", "y", "z"};

// A sysfs attribute's text, read whole from its start; false when it cannot be read. An attribute
// is a regular file: anything else (a FIFO would never answer) is not one.
bool ReadAttribute(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    char buffer[256];
    ssize_t n;
    do {
        n = read(fd, buffer, sizeof(buffer) - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return false;
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

// Accepts only a text that is one finite number, followed at most by spaces and newlines: "12\n"
// passes, "12 g" does not. On failure value keeps what it held, which lets FindAccelerometer
// preset 1.0.
bool ReadNumber(const std::string& path, double* value) {
    std::string text;
    if (!ReadAttribute(path, &text)) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success.
    errno = 0;
    double read = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno != 0 || !std::isfinite(read)) return false;
    while (*end == ' ' || *end == '\n') ++end;
    if (*end != '\0') return false;
    *value = read;
    return true;
}

// "x1, y1, z1; x2, y2, z2; x3, y3, z3": nine numbers, rows apart by ';'.
bool ParseMountMatrix(const std::string& text, double matrix[9]) {
    const char* at = text.c_str();
    for (int i = 0; i < 9; ++i) {
        char* end = nullptr;
        errno = 0;
        matrix[i] = std::strtod(at, &end);
        if (end == at || errno != 0 || !std::isfinite(matrix[i])) return false;
        while (*end == ' ' || (i == 8 && *end == '\n')) ++end;
        if (i == 8) return *end == '\0';
        // After the numbers at 2 and 5 a row ends and ';' must follow, after the others ','.
        if (*end != (i % 3 == 2 ? ';' : ',')) return false;
        at = end + 1;
    }
    return false;
}

bool IsReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

bool FindAccelerometer(const std::string& root, Accelerometer* found) {
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order, so sorting keeps the choice the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        Accelerometer candidate;
        candidate.folder = root + "/" + name;
        bool axes = true;
        for (const char* axis : AXES) axes = axes && IsReadable(candidate.folder + "/in_accel_" + axis + "_raw");
        if (!axes) continue;
        // One scale for all axes, else one each; without any the raw values serve, as only
        // their ratio counts.
        double common = 1.0;
        bool shared = ReadNumber(candidate.folder + "/in_accel_scale", &common);
        for (int i = 0; i < 3; ++i) {
            if (shared || !ReadNumber(candidate.folder + "/in_accel_" + AXES[i] + "_scale", &candidate.scale[i]))
                candidate.scale[i] = common;
        }
        std::string matrix;
        // A missing matrix leaves the identity in place; only one that is present but does not
        // parse rules the device out.
        if (ReadAttribute(candidate.folder + "/in_accel_mount_matrix", &matrix) &&
            !ParseMountMatrix(matrix, candidate.mount))
            continue;  // a device whose orientation is not known would tilt the wrong way
        *found = candidate;
        return true;
    }
    return false;
}

bool ReadPitch(const Accelerometer& accelerometer, long* degrees) {
    double raw[3];
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(accelerometer.folder + "/in_accel_" + AXES[i] + "_raw", &raw[i])) return false;
        raw[i] *= accelerometer.scale[i];
    }
    const double* m = accelerometer.mount;
    // Only the second and third rows matter, as pitch ignores the screen's x. Lying flat gives y =
    // 0 and z > 0, so 0 degrees; y equal to a positive z gives 45, and z = 0 with y > 0 gives 90.
    double y = m[3] * raw[0] + m[4] * raw[1] + m[5] * raw[2];
    double z = m[6] * raw[0] + m[7] * raw[1] + m[8] * raw[2];
    *degrees = std::lround(std::atan2(y, z) * 180.0 / 3.14159265358979323846);
    return true;
}
