#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "device_tool.h"
#include "platform/common/shortcut.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/write_all.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string DeviceFolder(const std::u16string& cePath, LayoutCounts* counts) {
    std::u16string partial;
    std::string host;
    for (size_t i = 0; i <= cePath.size(); ++i) {
        if (i == cePath.size() || cePath[i] == u'\\') {
            if (!partial.empty() && HostMapDevicePath(partial.c_str(), &host) && !Exists(host)) {
                if (mkdir(host.c_str(), 0755) == 0) {
                    ++counts->created;
                } else {
                    fprintf(stderr, "tarvel-device: cannot create %s: %s\n", host.c_str(), strerror(errno));
                    ++counts->failed;
                }
            }
        }
        if (i < cePath.size()) partial += cePath[i];
    }
    HostMapDevicePath(cePath.c_str(), &host);
    return host;
}

bool WriteNewDeviceFile(const std::u16string& cePath, const std::string& content, bool executable, LayoutCounts* counts) {
    std::u16string folder = cePath.substr(0, cePath.rfind(u'\\'));
    if (!folder.empty()) DeviceFolder(folder, counts);
    std::string path;
    if (!HostMapDevicePath(cePath.c_str(), &path)) return false;
    if (Exists(path)) {
        ++counts->kept;
        return false;
    }
    // Written beside it and linked into place, which fails rather than replace a file that
    // appeared meanwhile; a half-written file is never seen under the final name.
    std::string temporary = path + ".tarvel-new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0755 : 0644);
    bool ok = fd >= 0 && HostWriteAll(fd, content.data(), content.size()) && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    ok = ok && link(temporary.c_str(), path.c_str()) == 0;
    int error = errno;
    unlink(temporary.c_str());
    if (!ok) {
        if (error == EEXIST) {
            ++counts->kept;
        } else {
            fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(error));
            ++counts->failed;
        }
        return false;
    }
    ++counts->created;
    return true;
}

std::string ShortcutText(const std::string& target, const std::string& arguments) {
    ShortcutParts parts;
    parts.target = HostFromUtf8(target.c_str());
    parts.arguments = HostFromUtf8(arguments.c_str());
    std::u16string text;
    return FormatShortcut(parts, &text) ? HostToUtf8(text.c_str()) : std::string();
}
